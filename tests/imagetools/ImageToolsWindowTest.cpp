// The image window's tools driven with the mouse on real files of known pixel spacing: what each tool
// measures and shows in the status bar, the drawing records it leaves (on one frame or on every frame) and
// their chronology rows, the Simpson volume, contrast, magnifier and pan, and the records highlighted,
// deleted, cleared and saved with the picture.
#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/ui/uDrawingChronology.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

using namespace kxtest;

namespace {

// The mouse over an image window's drawing layer. Presses, releases and moves with a button held are
// QTest's; a move with no button held is sent as the platform would send it (QTest only moves the cursor
// then).
class Mouse {
public:
    explicit Mouse(TDicomImage* image) : m_layer(image->findChild<ImageControl*>("ImageDrawing")) {}

    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(m_layer, button, keys, p);
        m_held |= button;
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(m_layer, button, {}, p);
        m_held &= ~Qt::MouseButtons(button);
    }
    void move(QPoint p)
    {
        if (m_held != Qt::NoButton) {
            QTest::mouseMove(m_layer, p);
            return;
        }
        QMouseEvent event(QEvent::MouseMove, QPointF(p), m_layer->mapToGlobal(QPointF(p)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_layer, &event);
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        press(p, button, keys);
        release(p, button);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        press(from, button);
        move(to);
        release(to, button);
    }
    // Through every point, the button held from the first to the last.
    void stroke(const std::vector<QPoint>& points)
    {
        press(points.front());
        for (QPoint p : points)
            move(p);
        release(points.back());
    }
    ImageControl* layer() const { return m_layer; }

private:
    ImageControl* m_layer;
    Qt::MouseButtons m_held;
};

class ImageTools : public testing::Test {
protected:
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
    TDrawingChronology chronology; // the program's chronology: the image windows keep it up to date

    const std::string spacing05 = fixture("imagetools/spacing05.dcm");         // 16 bits, 0.5 x 0.5 mm
    const std::string spacing05x8 = fixture("imagetools/spacing05_8bit.dcm"); // 8 bits, 0.5 x 0.5 mm
    const std::string aniso = fixture("imagetools/aniso.dcm");                 // columns 0.5, rows 0.25 mm apart
    const std::string frames5 = fixture("imagetools/frames5.dcm");             // 5 frames, 0.5 x 0.5 mm

    static QRgb layerPixel(TDicomImage* image, QPoint p)
    {
        return image->findChild<ImageControl*>("ImageDrawing")->picture().pixel(p);
    }
    static std::vector<int> framesOf(TDicomImage* image)
    {
        std::vector<int> frames;
        for (const auto& r : image->DrawList)
            frames.push_back(r->Frame);
        return frames;
    }
    static std::vector<int> kindsOf(TDicomImage* image)
    {
        std::vector<int> kinds;
        for (const auto& r : image->DrawList)
            kinds.push_back(r->Kind);
        return kinds;
    }
    size_t sent(WindowMessage msg) const { return std::count(hub.received.begin(), hub.received.end(), msg); }
};

constexpr QRgb kOpaqueWhite = 0xFFFFFFFF;

} // namespace

TEST_F(ImageTools, DistanceLineMeasuresInMillimetresAtEveryZoom)
{
    // 30 x 40 image pixels of 0.5 mm: 15 and 20 mm, a length of 25 mm; at zoom 200 the pointer moves twice as far.
    for (int zoom : {100, 200}) {
        TDicomImage* image = host.open(spacing05);
        image->setDCMzoomPct(zoom);
        Mouse mouse(image);
        image->SelectLineTool();
        const int f = zoom / 100;
        // The extents shown are the finished line's (not the step before), in millimetres.
        mouse.stroke({{10 * f, 10 * f}, {30 * f, 30 * f}, {40 * f, 50 * f}});
        EXPECT_DOUBLE_EQ(image->DCMlineMM(), 25) << zoom;
        EXPECT_EQ(statusText(image, 5), "L: 25.00 mm") << zoom;
        EXPECT_EQ(statusText(image, 7), "hor: 15.00 mm") << zoom;
        EXPECT_EQ(statusText(image, 8), "ver: 20.00 mm") << zoom;
        ASSERT_EQ(image->GetDrawObjectCount(), 1) << zoom;
        const TDrawObject& record = *image->DrawList[0];
        EXPECT_EQ(record.Kind, itLine);
        EXPECT_EQ(record.Frame, 1);
        EXPECT_EQ(record.Line, (DrawRect{40, 50, 10, 10})) << zoom; // image pixels, the end point first
        EXPECT_DOUBLE_EQ(record.Value, 25);
        EXPECT_EQ(record.Color, 0xFFFFFF);
        EXPECT_EQ(image->SelectedDraw, 0);
        // The line is on the layer, through its middle (25, 30); the layer is clear elsewhere.
        EXPECT_EQ(layerPixel(image, {25 * f, 30 * f}), kOpaqueWhite) << zoom;
        EXPECT_EQ(qAlpha(layerPixel(image, {100, 20})), 0) << zoom;
        MdiHost::frameOf(image)->close();
    }
    // Each drawing is a row of the chronology, the newest at the top.
    ASSERT_EQ(chronology.RowCount(), 3);
    EXPECT_EQ(chronology.CellText(1, 1), QString::fromStdString(ConfFile->LangText(810)));
    EXPECT_EQ(chronology.CellText(3, 1), "25.00 mm") << "listed with its unit";
}

TEST_F(ImageTools, PointerPositionIsReadInImagePixels)
{
    TDicomImage* image = host.open(spacing05);
    image->setDCMzoomPct(200);
    Mouse(image).move({41, 61}); // image pixel (20, 30) of 0.5 mm
    EXPECT_EQ(statusText(image, 3), "x: 10.00 mm");
    EXPECT_EQ(statusText(image, 4), "y: 15.00 mm");
    EXPECT_EQ(image->DCMgetX(), 41);
    EXPECT_EQ(image->DCMgetY(), 61);
}

TEST_F(ImageTools, EveryReadingShowsItsUnitWholeInItsPanel)
{
    // A whole-body scout of 256 columns by 1024 rows of 2.26 mm: lengths of metres, areas of square metres.
    TDicomImage* image = host.open(fixture("dicom/pydicom/JPEG2000.dcm"));
    ASSERT_EQ(image->DCMimageHt(), 1024);
    Mouse mouse(image);
    auto* bar = image->findChild<PanelStatusBar*>("StatusBar");
    ASSERT_NE(bar, nullptr);
    const QPoint corners[] = {{2, 2}, {250, 2}, {250, 1000}, {2, 1000}};
    struct Step {
        const char* what;
        std::function<void()> draw;
        std::vector<std::pair<int, QString>> readings; // panel, the unit its text ends with
    };
    for (const Step& s : std::initializer_list<Step>{
             {"the pointer", [&] { mouse.move(corners[2]); }, {{3, " mm"}, {4, " mm"}}},
             {"a distance line", [&] { image->SelectLineTool(); mouse.drag(corners[0], corners[2]); },
              {{5, " mm"}, {7, " mm"}, {8, " mm"}}},
             {"a freehand curve", [&] { image->SelectFreehandTool(); mouse.stroke({std::begin(corners), std::end(corners)}); },
              {{6, " mm²"}}},
             {"an angle", [&] {
                  image->SelectAngleTool();
                  for (int i : {0, 1, 2})
                      mouse.click(corners[i]);
                  mouse.press(corners[2], Qt::RightButton); // its second leg dragged along
                  mouse.move(corners[3]);
                  mouse.release(corners[3], Qt::RightButton);
              }, {{5, "°"}}}}) {
        s.draw();
        for (const auto& [panel, unit] : s.readings) {
            const QString text = statusText(image, panel);
            EXPECT_TRUE(text.endsWith(unit)) << s.what << ": " << text.toStdString();
            EXPECT_TRUE(bar->showsWhole(panel)) << s.what << ": \"" << text.toStdString() << "\" is cut";
        }
    }
}

TEST_F(ImageTools, VerticalAndHorizontalLinesMeasureOneDirectionInItsPixelSize)
{
    TDicomImage* image = host.open(aniso); // columns 0.5 mm apart, rows 0.25 mm
    Mouse mouse(image);
    struct Case {
        void (TDicomImage::*select)();
        int axis; // DCMyAxis for the vertical line, DCMxAxis for the horizontal one; -1 none
        QPoint from, to;
        DrawRect recorded;
        double length;
    };
    for (const Case& c : std::initializer_list<Case>{
             {&TDicomImage::SelectLineVerTool, -1, {10, 10}, {25, 50}, {25, 50, 10, 10}, 10}, // 40 rows
             {&TDicomImage::SelectLineVerTool, 30, {70, 20}, {90, 60}, {30, 60, 70, 20}, 10}, // at x = 30
             {&TDicomImage::SelectLineHorTool, -1, {20, 70}, {60, 90}, {60, 90, 20, 70}, 20}, // 40 columns
             {&TDicomImage::SelectLineHorTool, 40, {20, 70}, {60, 90}, {60, 40, 20, 70}, 20}}) { // at y = 40
        (image->*c.select)();
        if (c.select == &TDicomImage::SelectLineVerTool)
            image->setDCMyAxis(c.axis);
        else
            image->setDCMxAxis(c.axis);
        mouse.drag(c.from, c.to);
        const TDrawObject& record = *image->DrawList.back();
        const DrawRect* rect = record.KindRect();
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(*rect, c.recorded) << c.axis;
        EXPECT_DOUBLE_EQ(image->DCMlineMM(), c.length) << c.axis;
        EXPECT_DOUBLE_EQ(record.Value, c.length) << c.axis;
    }
    EXPECT_EQ(kindsOf(image), (std::vector<int>{itLineVer, itLineVer, itLineHor, itLineHor}));
    // The vertical line at x = 30 runs from y = 20 to 60 with yellow ticks across its ends.
    image->RedrawDrawingLayer();
    EXPECT_EQ(layerPixel(image, {30, 40}), kOpaqueWhite);
    EXPECT_EQ(layerPixel(image, {32, 60}), qRgb(255, 255, 0));
}

TEST_F(ImageTools, PolygonOfFourClicksLeavesOneRecordOfItsFinalArea)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectPolygonTool();
    for (QPoint p : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60), QPoint(20, 60)})
        mouse.click(p);
    // A square of 40 x 40 pixels of 0.5 mm.
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->DrawList[0]->Kind, itPolygon);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 400);
    EXPECT_EQ(image->DrawList[0]->Polygon->GetPointCount(), 5);
    EXPECT_DOUBLE_EQ(image->DCMarea(), 400);
    ASSERT_EQ(chronology.RowCount(), 2);
    EXPECT_EQ(chronology.CellText(3, 1), "400.00 mm²");

    // The right button takes the nearest vertex along: (60, 60) to (80, 60) makes a trapezoid of 2000 pixels.
    mouse.press({62, 62}, Qt::RightButton);
    mouse.move({80, 60});
    EXPECT_EQ(statusText(image, 6), "A: 500.00 mm²");
    mouse.release({80, 60}, Qt::RightButton);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 500);
    EXPECT_EQ(chronology.RowCount(), 2);
    EXPECT_EQ(chronology.CellText(3, 1), "500.00 mm²") << "the changed value keeps its unit";
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_DOWN), 0u); // drawing tools say nothing on a press

    // Delete takes the dragged vertex away: the triangle left has half the square.
    QTest::keyClick(mouse.layer(), Qt::Key_Delete);
    EXPECT_DOUBLE_EQ(image->DCMarea(), 200);
    // With Ctrl a click puts a vertex before the one picked: (60, 60) before (20, 60) makes the square again.
    mouse.click({20, 60}, Qt::RightButton);
    mouse.click({60, 60}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    const auto polygon = image->DrawList[0]->Polygon;
    ASSERT_EQ(polygon->GetPointCount(), 5);
    EXPECT_EQ(QPoint(polygon->GetPoint(2)->GetX(), polygon->GetPoint(2)->GetY()), QPoint(60, 60));
    EXPECT_EQ(QPoint(polygon->GetPoint(3)->GetX(), polygon->GetPoint(3)->GetY()), QPoint(20, 60));
}

TEST_F(ImageTools, FreehandCurveMeasuresItsAreaAndItsExtremePoints)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectFreehandTool();
    mouse.stroke({{20, 20}, {60, 20}, {60, 60}, {20, 60}});
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->DrawList[0]->Kind, itFreehand);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 400);
    EXPECT_EQ(statusText(image, 6), "A: 400.00 mm²");
    EXPECT_DOUBLE_EQ(image->DCMarea(), 400);
    // Topmost, bottommost, leftmost and rightmost points (the first of equals), the ends and their midpoint.
    EXPECT_EQ(image->DCMxMin(), 20);
    EXPECT_EQ(image->DCMyMin(), 20);
    EXPECT_EQ(image->DCMxMax(), 60);
    EXPECT_EQ(image->DCMyMax(), 60);
    EXPECT_EQ(image->DCMxMostLeft(), 20);
    EXPECT_EQ(image->DCMxMostRight(), 60);
    EXPECT_EQ(image->DCMyMostRight(), 20);
    EXPECT_EQ(image->DCMxFirstPoint(), 20);
    EXPECT_EQ(image->DCMyLastPoint(), 60);
    EXPECT_EQ(image->DCMxBetween(), 20);
    EXPECT_EQ(image->DCMyBetween(), 40);
    EXPECT_EQ(image->DCMxMoreDistant(20, 40), 60); // (60, 20) and (60, 60) are as far: the first
    EXPECT_EQ(image->DCMyMoreDistant(20, 40), 20);
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_UP), 1u);

    // Another tool reads no curve.
    image->SelectLineTool();
    EXPECT_EQ(image->DCMarea(), 0);
    EXPECT_EQ(image->DCMxMin(), 0);
    EXPECT_EQ(image->DCMxFirstPoint(), 0);
    EXPECT_EQ(image->DCMxMoreDistant(20, 40), 0);
    // A new curve starts empty.
    image->SelectFreehandTool();
    EXPECT_EQ(image->DCMxFirstPoint(), -1);
    EXPECT_EQ(image->DCMxBetween(), -1);
    EXPECT_EQ(image->DrawList[0]->Freehand->GetPointCount(), 5);
}

TEST_F(ImageTools, AngleOfThreeClicksAndItsDraggedLeg)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectAngleTool();
    // Vertex (50, 50); the first leg points up, the second right: 90 degrees from the second to the first.
    for (QPoint p : {QPoint(50, 30), QPoint(50, 50), QPoint(70, 50)})
        mouse.click(p);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->DrawList[0]->Kind, itAngle);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 90);
    // The second leg dragged to point down: 180 degrees.
    mouse.press({70, 50}, Qt::RightButton);
    mouse.move({50, 70});
    EXPECT_EQ(statusText(image, 5), "V: 180.00°");
    mouse.release({50, 70}, Qt::RightButton);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 180);
    EXPECT_EQ(chronology.RowCount(), 2);
    EXPECT_EQ(chronology.CellText(1, 1), QString::fromStdString(ConfFile->LangText(819)));
}

TEST_F(ImageTools, TwoPointLineIsRecordedOnceAndMeasuredAsItsEndMoves)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    EXPECT_EQ(image->DCMline2x1(), -1);
    image->SelectLine2Tool();
    mouse.click({10, 10});
    EXPECT_EQ(image->GetDrawObjectCount(), 0); // one point is no line yet
    EXPECT_EQ(image->DCMline2x2(), -1);
    mouse.click({40, 50});
    EXPECT_DOUBLE_EQ(image->DCMlineMM(), 25);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->DrawList[0]->Kind, itLine2);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 25);
    EXPECT_EQ(image->DrawList[0]->Line2->GetX2(), 40);
    EXPECT_EQ((std::vector<int>{image->DCMline2x1(), image->DCMline2y1(), image->DCMline2x2(), image->DCMline2y2()}),
              (std::vector<int>{10, 10, 40, 50}));
    // The end (40, 50) dragged to (40, 10): 30 pixels across, 15 mm.
    mouse.press({41, 49}, Qt::RightButton);
    mouse.move({40, 10});
    EXPECT_EQ(statusText(image, 5), "L: 15.00 mm");
    mouse.release({40, 10}, Qt::RightButton);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_DOUBLE_EQ(image->DrawList[0]->Value, 15);
    EXPECT_EQ(chronology.CellText(3, 1), "15.00 mm");
}

TEST_F(ImageTools, MaskRecordsItsRectangleAndFillsIt)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectMaskTool();
    mouse.drag({10, 10}, {30, 40});
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->DrawList[0]->Kind, itShape);
    EXPECT_EQ(image->DrawList[0]->Shape, (DrawRect{30, 40, 10, 10}));
    EXPECT_EQ(image->DrawList[0]->Value, 0);
    EXPECT_EQ(chronology.CellText(3, 1), "0.00");
    EXPECT_EQ(layerPixel(image, {20, 25}), kOpaqueWhite);
    EXPECT_EQ(qAlpha(layerPixel(image, {35, 25})), 0);
}

TEST_F(ImageTools, MModeAxesFollowThePointerAcrossThePicture)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectLineTool(); // a drawing pending
    image->setDCMtool(itLineVerAxis);
    mouse.move({33, 70});
    int grey = 0; // a dotted grey line down the picture
    for (int y = 0; y < 128; ++y)
        grey += layerPixel(image, {33, y}) == qRgb(128, 128, 128);
    EXPECT_GT(grey, 30);
    mouse.click({33, 70});
    image->setDCMtool(itLineHorAxis);
    mouse.move({20, 45});
    mouse.click({20, 45});
    EXPECT_EQ(kindsOf(image), (std::vector<int>{itLineVerAxis, itLineHorAxis}));
    EXPECT_EQ(image->DrawList[0]->LineVerAxis, (DrawRect{33, 0, 33, 128}));
    EXPECT_EQ(image->DrawList[1]->LineHorAxis, (DrawRect{0, 45, 128, 45}));

    // The M-mode command leaves no tool and no fixed axis.
    image->setDCMyAxis(30);
    image->SelectMModeTool();
    EXPECT_EQ(image->DCMtool(), 0);
    EXPECT_EQ(image->DCMyAxis(), -1);
}

TEST_F(ImageTools, TextIsTypedWhereClickedAndDraggedAlong)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    auto* edit = image->findChild<QLineEdit*>("AnnotationEdit");
    image->SelectTextTool();
    mouse.click({20, 30});
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->pos(), QPoint(20, 30));
    QTest::keyClicks(edit, "Apex");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    const TDrawObject& record = *image->DrawList[0];
    EXPECT_EQ(record.Kind, itText);
    EXPECT_EQ(record.Annotation->GetText(), "Apex");
    EXPECT_EQ(QPoint(record.Annotation->GetX(), record.Annotation->GetY()), QPoint(20, 30));
    EXPECT_EQ(record.Annotation->GetFont().Color, 0x00FFFF); // yellow
    EXPECT_EQ(chronology.CellText(3, 1), "Apex");
    int yellow = 0; // the text on the layer, its edges smoothed
    for (int y = 30; y < 50; ++y)
        for (int x = 20; x < 60; ++x) {
            const QRgb p = layerPixel(image, {x, y});
            yellow += qAlpha(p) > 0 && qRed(p) > 0 && qRed(p) == qGreen(p) && qBlue(p) == 0;
        }
    EXPECT_GT(yellow, 10);

    // Grabbed 2 pixels into the text and let go 30 further right and down.
    hub.received.clear();
    mouse.press({22, 32});
    mouse.move({40, 50});
    mouse.move({52, 62});
    mouse.release({52, 62});
    EXPECT_EQ(QPoint(record.Annotation->GetX(), record.Annotation->GetY()), QPoint(50, 60));
    EXPECT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_UP), 0u);
}

TEST_F(ImageTools, AllFramesLayerPutsEachDrawingOnEveryFrameOnce)
{
    TDicomImage* image = host.open(frames5);
    Mouse mouse(image);
    image->GotoSlice(2);
    image->SetLayers(true);
    image->SelectLineTool();
    mouse.drag({10, 10}, {40, 50});
    EXPECT_EQ(framesOf(image), (std::vector<int>{2, 1, 3, 4, 5}));
    for (const auto& r : image->DrawList) {
        EXPECT_EQ(r->Line, (DrawRect{40, 50, 10, 10}));
        EXPECT_DOUBLE_EQ(r->Value, 25);
    }
    EXPECT_EQ(image->SelectedDraw, 0); // the record of the frame shown

    // A polygon and an angle grow click by click: each click replaces the five records of the one before.
    image->SelectPolygonTool();
    for (QPoint p : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)})
        mouse.click(p);
    image->SelectAngleTool();
    for (QPoint p : {QPoint(50, 30), QPoint(50, 50), QPoint(70, 50)})
        mouse.click(p);
    ASSERT_EQ(image->GetDrawObjectCount(), 15);
    EXPECT_EQ(chronology.RowCount(), 16);
    for (int i = 5; i < 15; ++i) {
        const TDrawObject& r = *image->DrawList[i];
        EXPECT_EQ(r.Frame, (std::vector<int>{2, 1, 3, 4, 5})[i % 5]) << i;
        if (i < 10) {
            EXPECT_EQ(r.Kind, itPolygon) << i;
            EXPECT_EQ(r.Polygon->GetPointCount(), 4) << i; // three vertices and the closing entry
            EXPECT_DOUBLE_EQ(r.Value, 200) << i;           // half of 40 x 40 pixels of 0.25 mm²
        } else {
            EXPECT_EQ(r.Kind, itAngle) << i;
            EXPECT_EQ(r.Angle->GetPointCount(), 3) << i;
            EXPECT_DOUBLE_EQ(r.Value, 90) << i;
        }
    }
    EXPECT_EQ(image->SelectedDraw, 10);

    // Another frame shows its own copies.
    image->PlayerNext();
    EXPECT_EQ(image->DCMslice(), 3);
    EXPECT_EQ(image->CountDrawObjectsOfFrame(3), 3);
    EXPECT_EQ(layerPixel(image, {25, 30}), kOpaqueWhite);
}

TEST_F(ImageTools, SimpsonVolumeOfADrawnCircleIsTheSphere)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    EXPECT_EQ(image->DCMvolumeSimpson(), 0); // no long axis yet

    // A circle of radius 40 pixels (20 mm) drawn round (64, 64), one degree at a time.
    image->SelectFreehandTool();
    std::vector<QPoint> circle;
    for (int a = 0; a <= 360; ++a)
        circle.emplace_back(static_cast<int>(std::lround(64 + 40 * std::cos(a * std::numbers::pi / 180))),
                            static_cast<int>(std::lround(64 + 40 * std::sin(a * std::numbers::pi / 180))));
    mouse.stroke(circle);
    // Its vertical diameter as the long axis, 80 pixels: 40 mm.
    image->SelectLine2Tool();
    mouse.click({64, 24});
    mouse.click({64, 104});
    EXPECT_DOUBLE_EQ(image->DCMlineMM(), 40);
    image->SelectLine2Tool(); // a new axis starts empty
    EXPECT_EQ(image->DCMvolumeSimpson(), 0);
    mouse.click({64, 24});
    mouse.click({64, 104});
    image->setDCMshowSimpson(true);
    const double sphere = 4.0 / 3 * std::numbers::pi * 20 * 20 * 20;
    EXPECT_NEAR(image->DCMvolumeSimpson(), sphere, 0.02 * sphere);
    // 20 discs 4 pixels apart from y = 28; the tenth is the diameter at y = 64, 20 mm from its centre.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(image->DCMsegSimpson1(i, true), i < 19 ? 28 + 4 * i : 0) << i;
    EXPECT_NEAR(image->DCMsegSimpson(9), 20, 0.5);
    EXPECT_NEAR(image->DCMsegSimpson1(9, false), 24, 1);
    EXPECT_NEAR(image->DCMsegSimpson2(9, false), 104, 1);
    EXPECT_EQ(image->DCMsegSimpson(20), -1);
    EXPECT_EQ(image->DCMsegSimpson1(-1, true), -1);
    EXPECT_EQ(image->DCMsegSimpson2(20, false), -1);
    // The discs are drawn: the diameter's chord crosses (40, 64).
    EXPECT_EQ(layerPixel(image, {40, 64}), kOpaqueWhite);
}

TEST_F(ImageTools, PanMovesThePictureAndTheRightButtonAloneDoesNothing)
{
    TDicomImage* image = host.open(spacing05);
    image->setDCMzoomPct(400); // 512 x 512: larger than the window
    Mouse mouse(image);
    auto* box = image->findChild<QScrollArea*>("ScrollBox");
    image->SelectPanTool();
    hub.received.clear();
    mouse.press({100, 100}, Qt::RightButton);
    mouse.move({80, 70});
    mouse.release({80, 70}, Qt::RightButton);
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_DOWN), 0u);
    EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);

    // Dragged with the left button 20 left and 30 up: the picture follows the pointer.
    mouse.drag({100, 100}, {80, 70});
    EXPECT_EQ(box->horizontalScrollBar()->value(), 20);
    EXPECT_EQ(box->verticalScrollBar()->value(), 30);
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_DOWN), 0u);
    EXPECT_EQ(sent(WM_IMAGE_MOUSE_UP), 2u); // each release tells the main window
}

TEST_F(ImageTools, MagnifierShowsWhileHeldAndGoesOnRelease)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    auto* picture = image->findChild<ImageControl*>("Image");
    const QImage before = picture->picture().copy();
    image->SelectMagnifyTool();
    mouse.press({64, 64});
    EXPECT_NE(picture->picture(), before);
    mouse.release({64, 64});
    EXPECT_EQ(picture->picture(), before);
}

TEST_F(ImageTools, HighlightedDrawingsAreEditedInPlaceAndDeleted)
{
    TDicomImage* image = host.open(frames5);
    Mouse mouse(image);
    image->GotoSlice(2);
    image->SelectLineTool();
    mouse.drag({10, 10}, {40, 50});
    image->GotoSlice(4);
    image->RedrawDrawingLayer();
    image->SelectPolygonTool();
    for (QPoint p : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60), QPoint(20, 60)})
        mouse.click(p);
    ASSERT_EQ(image->GetDrawObjectCount(), 2);

    image->HighlightDrawObject(0);
    EXPECT_EQ(image->DCMslice(), 2);
    EXPECT_EQ(image->DCMtool(), itLine);
    EXPECT_EQ(statusText(image, 2), "2/5");
    EXPECT_EQ(image->SelectedDraw, 0);
    EXPECT_EQ(layerPixel(image, {25, 30}), kOpaqueWhite);
    EXPECT_EQ(qAlpha(layerPixel(image, {40, 20})), 0); // the polygon is on frame 4

    // The highlighted polygon is edited with the mouse: the record itself changes.
    image->HighlightDrawObject(1);
    EXPECT_EQ(image->DCMslice(), 4);
    EXPECT_EQ(image->DCMtool(), itPolygon);
    mouse.press({60, 60}, Qt::RightButton);
    mouse.move({80, 60});
    mouse.release({80, 60}, Qt::RightButton);
    ASSERT_EQ(image->GetDrawObjectCount(), 2);
    const auto polygon = image->DrawList[1]->Polygon;
    EXPECT_EQ(polygon->GetPoint(2)->GetX(), 80);
    EXPECT_DOUBLE_EQ(image->DrawList[1]->Value, 500);
    // Choosing the tool again starts a new polygon and leaves the record's alone.
    image->SelectPolygonTool();
    mouse.click({100, 100});
    EXPECT_EQ(polygon->GetPointCount(), 5);
    EXPECT_EQ(image->GetDrawObjectCount(), 3);

    // Deleting keeps the selection on its record; an index outside the list only clears the layer.
    image->DeleteDrawObject(0);
    EXPECT_EQ(image->GetDrawObjectCount(), 2);
    EXPECT_EQ(image->SelectedDraw, 1);
    image->DeleteDrawObject(5);
    EXPECT_EQ(image->GetDrawObjectCount(), 2);
    image->HighlightDrawObject(7);
    EXPECT_EQ(qAlpha(layerPixel(image, {40, 20})), 0);
    EXPECT_EQ(image->CountDrawObjectsOfFrame(4), 2);
}

TEST_F(ImageTools, ClearingDropsEveryDrawingAndItsRows)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectLineTool();
    mouse.drag({10, 10}, {40, 50});
    image->SelectMaskTool();
    mouse.drag({70, 70}, {90, 90});
    ASSERT_EQ(chronology.RowCount(), 3);
    image->ClearDrawings();
    EXPECT_EQ(image->GetDrawObjectCount(), 0);
    EXPECT_EQ(image->SelectedDraw, -1);
    EXPECT_EQ(chronology.RowCount(), 1);
    EXPECT_EQ(qAlpha(layerPixel(image, {25, 30})), 0);
    EXPECT_EQ(qAlpha(layerPixel(image, {80, 80})), 0);
}

TEST_F(ImageTools, SavedPictureShowsTheDrawingsOfItsFrame)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectMaskTool();
    mouse.drag({10, 10}, {30, 40});
    TempDir dir;
    image->Set_DCMsaveToFile(QString::fromStdString(dir.file("shot.bmp")));
    const QImage saved(QString::fromStdString(dir.file("shot.bmp")));
    ASSERT_EQ(saved.size(), QSize(128, 128));
    EXPECT_EQ(saved.pixel(20, 25), kOpaqueWhite);
    EXPECT_NE(saved.pixel(100, 100), kOpaqueWhite);
}

TEST_F(ImageTools, ContrastDragNarrowsTheWindowAndRaisesItsCentre)
{
    // 16 bits, samples 0 .. 3048 shown at 1524 / 3048: the drag starts at centre 512 of 1024 and angle 513
    // (45 degrees in steps of 0.0878). 100 right and 24 down: angle 613, centre 536, so the width becomes
    // trunc(3048 / tan(53.82 degrees)) = 2229 and the centre round(536 / 1024 × 3048) = 1595.
    TDicomImage* image = host.open(spacing05);
    ASSERT_EQ(image->DCMwinCenter(), 1524);
    ASSERT_EQ(image->DCMwinWidth(), 3048);
    image->SelectContrastTool();
    Mouse(image).drag({50, 50}, {150, 74});
    EXPECT_EQ(image->DCMwinWidth(), 2229);
    EXPECT_EQ(image->DCMwinCenter(), 1595);

    // 8 bits shown at 127 / 254: angle round(atan(255 / 254) / 0.352059 degrees) = 128, centre 127. 10 right and
    // 20 down: angle 138, centre 147; the palette's half width round(128 / tan(48.58 degrees)) = 113.
    TDicomImage* image8 = host.open(spacing05x8);
    ASSERT_EQ(image8->DCMwinCenter(), 127);
    ASSERT_EQ(image8->DCMwinWidth(), 254);
    image8->SelectContrastTool();
    Mouse(image8).drag({50, 50}, {60, 70});
    EXPECT_EQ(image8->DCMwinWidth(), 226);
    EXPECT_EQ(image8->DCMwinCenter(), 147);
}

TEST_F(ImageTools, TheEchocardiographyWindowsLinesAreMeasuredAndTheAxisRecorded)
{
    TDicomImage* image = host.open(spacing05);
    Mouse mouse(image);
    image->SelectFreehandTool();
    mouse.stroke({{20, 20}, {60, 20}, {60, 60}, {20, 60}});
    // The long axis from the contour's base midpoint (20, 40) to its farthest point (60, 20): 40 x 20 pixels.
    const int x1 = image->DCMxBetween(), y1 = image->DCMyBetween();
    const int x2 = image->DCMxMoreDistant(x1, y1), y2 = image->DCMyMoreDistant(x1, y1);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{20, 40, 60, 20}));
    image->DCMline2Draw(x1, y1, x2, y2);
    EXPECT_EQ(image->DCMtool(), itLine2);
    EXPECT_DOUBLE_EQ(image->DCMlineMM(), std::sqrt(2000.0) / 2);
    EXPECT_EQ(kindsOf(image), (std::vector<int>{itFreehand, itLine2}));
    EXPECT_DOUBLE_EQ(image->DrawList[1]->Value, std::sqrt(2000.0) / 2);
    EXPECT_EQ(image->DCMline2x2(), 60);
    EXPECT_GT(image->DCMvolumeSimpson(), 0);

    // A measured line only: no record.
    image->DCMlineDraw(0, 0, 30, 40);
    EXPECT_DOUBLE_EQ(image->DCMlineMM(), 25);
    EXPECT_EQ(image->GetDrawObjectCount(), 2);
    EXPECT_EQ(layerPixel(image, {15, 20}), kOpaqueWhite);
}

TEST_F(ImageTools, TheImagingCopyFollowsThePictureAndGoesBackIntoIt)
{
    TDicomImage* image = host.open(spacing05);
    auto shown = [image] { return image->findChild<ImageControl*>("Image")->picture(); };
    const QImage loaded = shown().copy();
    // Every picture built is copied, its histograms counted while asked for.
    image->setDCMCalculateHistogram(true);
    image->setDCMwinWidth(1000);
    const Picture& copy = image->ImagingCopy().picture;
    ASSERT_EQ(copy.width, 128);
    for (QPoint p : {QPoint(0, 0), QPoint(40, 90), QPoint(127, 127)})
        EXPECT_EQ(0xFF000000u | copy.colourAt(p.x(), p.y()), shown().pixel(p)) << p.x() << "," << p.y();
    int32_t counted = 0;
    for (int32_t n : image->Histograms().counts[4])
        counted += n;
    EXPECT_EQ(counted, 128 * 128);

    // An operated copy is shown; a 16-bit image's copy then turns 16-bit grey.
    const QImage before = shown().copy();
    for (uint8_t& v : image->ImagingCopy().picture.pixels)
        v = static_cast<uint8_t>(255 - v);
    image->ImagingToPicture();
    EXPECT_NE(shown(), before);
    EXPECT_TRUE(image->ImagingCopy().isGrey16());
    // Reset shows the frame without the operation, in the window set now, and copies it.
    image->DCMReset();
    EXPECT_EQ(shown(), before);
    EXPECT_NE(shown(), loaded);
    EXPECT_FALSE(image->ImagingCopy().isGrey16());
    image->CalculateHistogram();
    counted = 0;
    for (int32_t n : image->Histograms().counts[0])
        counted += n;
    EXPECT_EQ(counted, 128 * 128);
    image->FilterList.push_back(std::make_shared<TFilterObject>());
    image->ClearFilterObjects();
    EXPECT_TRUE(image->FilterList.empty());
}

TEST(ImageToolsHub, TheChronologysSelectAndDeleteReachTheActiveImage)
{
    ProgramSettings program;
    RecordingMessageSink messages;
    auto form = std::make_unique<TMainForm>();
    form->SetMessageSink(&messages);
    form->show();
    QApplication::processEvents();
    ASSERT_EQ(form->OpenImageFile(fixture("imagetools/frames5.dcm")), 0);
    TDicomImage* image = form->ActiveImage();
    ASSERT_NE(image, nullptr);
    Mouse mouse(image);
    image->SelectLineTool();
    for (int frame : {1, 3}) {
        image->GotoSlice(frame);
        mouse.drag({10, 10}, {40, 50});
    }
    // The main window's chronology lists them; selecting the newest highlights it and presses its tool.
    auto* chronology = qobject_cast<TDrawingChronology*>(form->FindToolWindow(TMainForm::ToolWindow::DrawingChronology));
    ASSERT_NE(chronology, nullptr);
    EXPECT_EQ(chronology->RowCount(), 3);
    form->PressNoToolButton();
    SendMessageToMain(WM_CHRONOLOGY_SELECT, 1);
    EXPECT_EQ(image->SelectedDraw, 1);
    EXPECT_EQ(image->DCMslice(), 3);
    EXPECT_TRUE(form->Action("actToolsStandardLine")->isChecked());
    SendMessageToMain(WM_CHRONOLOGY_DELETE, 1);
    EXPECT_EQ(image->GetDrawObjectCount(), 1);
    EXPECT_EQ(image->SelectedDraw, 0); // the last drawing left is highlighted
    EXPECT_EQ(image->DCMslice(), 1);
    SendMessageToMain(WM_SELECT_NO_TOOL);
    EXPECT_EQ(image->DCMtool(), itNoTool);
    EXPECT_TRUE(form->Action("actToolsStandardNoTool")->isChecked());
    form->close();
    form.reset();
    LogFile::instance().stop();
}
