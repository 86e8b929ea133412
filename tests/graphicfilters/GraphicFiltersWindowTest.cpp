// The image-operation window on real image windows (5 grey frames, 2 RGB frames): operations applied and
// recorded per frame, the list, its copy, paste, delete and empty, the sliders, the histograms, and replays.
#include "frame/core/uFunctions.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/PictureImage.h"
#include "imageview/ui/uGraphicFilters.h"
#include "tests/graphicfilters/HeldOperations.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace kxtest;

namespace {

const std::string kRgb2Frames = "/usr/lib/python3/dist-packages/pydicom/data/test_files/SC_rgb_rle_2frame.dcm";

QImage shown(TDicomImage* image)
{
    return image->findChild<ImageControl*>("Image")->picture().copy();
}

struct Codes {
    std::vector<int> codes;
    std::vector<int> frames;
};
Codes recordsOf(TDicomImage* image)
{
    Codes c;
    for (const auto& r : image->FilterList) {
        c.codes.push_back(r->Code);
        c.frames.push_back(r->Frame);
    }
    return c;
}

class GraphicFilters : public testing::Test {
protected:
    void SetUp() override { OpenImageCount = 1; }
    void TearDown() override
    {
        delete filters;
        OpenImageCount = 0;
        GraphicFiltersOpen = false;
    }
    TGraphicFilters* make(TDicomImage* image)
    {
        filters = new TGraphicFilters(host.messages, image);
        filters->show();
        return filters;
    }
    void click(const char* name) { filters->findChild<QToolButton*>(name)->click(); }
    void chooseFrame(int frame)
    {
        auto* combo = filters->findChild<QComboBox*>("cmbChrono");
        combo->setCurrentIndex(frame - 1);
        emit combo->activated(frame - 1);
    }
    QSlider* slider(const char* name) { return filters->findChild<QSlider*>(name); }
    QString label(const char* name) { return filters->findChild<QLabel*>(name)->text(); }
    void focus(QWidget* w, bool in)
    {
        QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut);
        QApplication::sendEvent(w, &e);
    }
    // The list's rows below the header: number and text, top first.
    std::vector<std::pair<QString, QString>> listed()
    {
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 1; r < filters->RowCount(); ++r)
            rows.emplace_back(filters->CellText(0, r), filters->CellText(1, r));
        return rows;
    }
    QString name(int code) { return QString::fromStdString(ConfFile->LangText(7000 + code)); }

    ProgramSettings program;
    MdiHost host;
    TGraphicFilters* filters = nullptr;
    const std::string frames5 = fixture("imagetools/frames5.dcm");
};

} // namespace

TEST_F(GraphicFilters, TheWindowComesWithItsTextsAndTheFramesOfItsImage)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    EXPECT_TRUE(GraphicFiltersOpen);
    EXPECT_EQ(filters->windowTitle(), QString::fromStdString(ConfFile->LangText(7000)));
    auto* pages = filters->findChild<QTabWidget*>("Pages");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(1), QString::fromStdString(ConfFile->LangText(7202)));
    EXPECT_EQ(filters->findChild<QToolButton*>("btnGlow")->text(), name(14));
    EXPECT_EQ(filters->findChild<QToolButton*>("btnInvertColor")->text(), QString::fromStdString(ConfFile->LangText(7212)));
    EXPECT_EQ(filters->findChild<QToolButton*>("btnChronoPaste")->toolTip(), QString::fromStdString(ConfFile->LangText(7217)));
    EXPECT_EQ(filters->CellText(1, 0), QString::fromStdString(ConfFile->LangText(7200)));
    auto* combo = filters->findChild<QComboBox*>("cmbChrono");
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(4), "5");
    EXPECT_EQ(filters->ChosenFrame(), 1);
    EXPECT_EQ(filters->Get_dicomImage(), image);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filters->HistogramImage(i).size(), QSize(258, 160));
    // While no image window is open the pages cannot be used.
    OpenImageCount = 0;
    filters->Set_dicomImage(nullptr);
    EXPECT_FALSE(pages->isEnabled());
    filters->Set_dicomImage(image);
    EXPECT_TRUE(pages->isEnabled());
}

TEST_F(GraphicFilters, AButtonAppliesItsOperationToTheFrameAndListsItOnTop)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    const QImage raw = shown(image);
    click("btnInvertColor");
    const QImage inverted = shown(image);
    EXPECT_EQ(inverted.pixel(10, 20) & 0xFFFFFF, ~raw.pixel(10, 20) & 0xFFFFFF);
    click("btnFlip");
    EXPECT_EQ(shown(image).pixel(10, 127 - 20), inverted.pixel(10, 20));
    click("btnClock90");
    EXPECT_EQ(shown(image).size(), QSize(128, 128));
    EXPECT_EQ(recordsOf(image).codes, (std::vector<int>{32, 27, 21}));
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QString>>{{"3", name(21)}, {"2", name(27)}, {"1", name(32)}}));
    EXPECT_EQ(image->FilterList[0]->Text, ConfFile->LangText(7032));
    EXPECT_TRUE(host.messages.messages.empty());
}

TEST_F(GraphicFilters, TheContrastSliderPreviewsAndRecordsOneOperationWhenLeft)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    const QImage raw = shown(image);
    QSlider* bar = slider("TrackBarContrast");
    focus(bar, true);
    bar->setValue(20);
    bar->setValue(40);
    EXPECT_EQ(label("TrackBarContrastLabel"), "40");
    EXPECT_TRUE(image->FilterList.empty()); // previews are not recorded
    const QImage preview = shown(image);
    EXPECT_NE(preview, raw);
    focus(bar, false);
    ASSERT_EQ(image->FilterList.size(), 1u);
    const TFilterObject& r = *image->FilterList[0];
    EXPECT_EQ(r.Code, 36);
    EXPECT_EQ(r.Value, 40);
    EXPECT_EQ(r.Channel, 0);
    EXPECT_EQ(r.Text, ConfFile->LangText(7036));
    EXPECT_EQ(listed().front(), (std::pair<QString, QString>{"1", name(36)}));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(label("TrackBarContrastLabel"), "0");
    // The recorded value is applied once, to the picture the slider found: what the preview showed.
    EXPECT_EQ(shown(image), preview);

    // Back to 0 before leaving: the picture as the slider found it, nothing recorded.
    focus(bar, true);
    bar->setValue(-30);
    EXPECT_NE(shown(image), preview);
    bar->setValue(0);
    EXPECT_EQ(shown(image), preview);
    focus(bar, false);
    EXPECT_EQ(image->FilterList.size(), 1u);
}

TEST_F(GraphicFilters, TheGammaSliderRecordsNothingAtItsRestAndATenthOfItsPositionElsewhere)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    QSlider* bar = slider("TrackBarGamma");
    focus(bar, true);
    bar->setValue(30);
    bar->setValue(10);
    focus(bar, false);
    EXPECT_TRUE(image->FilterList.empty());
    focus(bar, true);
    bar->setValue(25);
    EXPECT_EQ(label("TrackBarGammaLabel"), "2.5");
    focus(bar, false);
    ASSERT_EQ(image->FilterList.size(), 1u);
    EXPECT_EQ(image->FilterList[0]->Code, 34);
    EXPECT_EQ(image->FilterList[0]->Value, 2.5f);
    EXPECT_EQ(label("TrackBarGammaLabel"), "1.0");
    EXPECT_EQ(bar->value(), 10);
    focus(bar, true);
    bar->setValue(5);
    focus(bar, false);
    EXPECT_EQ(image->FilterList.back()->Code, 35);
    // The brightness slider below zero.
    QSlider* brightness = slider("TrackBarBrightness");
    focus(brightness, true);
    brightness->setValue(-20);
    focus(brightness, false);
    EXPECT_EQ(image->FilterList.back()->Code, 39);
    EXPECT_EQ(image->FilterList.back()->Value, -20);
}

TEST_F(GraphicFilters, EachFrameKeepsItsOwnOperationsAndGetsThemBack)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    chooseFrame(2);
    EXPECT_EQ(image->DCMslice(), 2);
    const QImage raw2 = shown(image);
    click("btnSharpen");
    click("btnTresholding");
    const QImage done2 = shown(image);
    chooseFrame(3);
    EXPECT_EQ(filters->RowCount(), 1);
    click("btnInvertColor");
    EXPECT_EQ(recordsOf(image).frames, (std::vector<int>{2, 2, 3}));
    // Back on frame 2: its records are applied again, in their order.
    chooseFrame(2);
    EXPECT_EQ(shown(image), done2);
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QString>>{{"2", name(33)}, {"1", name(3)}}));
    // The same frame again: nothing is applied again.
    click("btnInvertColor");
    const QImage inverted = shown(image);
    chooseFrame(2);
    EXPECT_EQ(shown(image), inverted);
    EXPECT_EQ(filters->RowCount(), 4);

    // Deleting the top row of frame 2 removes its newest record only, and the frame is made again from the rest.
    filters->SetCurrentRow(1);
    click("btnChronoDelRow");
    EXPECT_EQ(recordsOf(image).codes, (std::vector<int>{3, 33, 32}));
    EXPECT_EQ(recordsOf(image).frames, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(shown(image), done2);
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QString>>{{"2", name(33)}, {"1", name(3)}}));
    // Delete without a row does nothing.
    filters->SetCurrentRow(0);
    filters->findChild<QTableWidget*>("GridChrono")->setCurrentCell(-1, -1);
    click("btnChronoDelRow");
    EXPECT_EQ(image->FilterList.size(), 3u);

    // Empty: the unprocessed frame, and no record of any frame.
    click("btnChronoEmpty");
    EXPECT_TRUE(image->FilterList.empty());
    EXPECT_EQ(filters->RowCount(), 1);
    EXPECT_EQ(shown(image), raw2);
}

TEST_F(GraphicFilters, EmptyAfterAWindowChangeShowsTheFrameInThatWindow)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    image->setDCMwinWidth(60);
    const QImage windowed = shown(image);
    click("btnMirror");
    EXPECT_NE(shown(image), windowed);
    click("btnChronoEmpty");
    EXPECT_EQ(shown(image), windowed);
}

// A picture built again from the image (another window, zoom or frame) goes through the frame's records again,
// with or without this window, and exactly once: a reflection applied twice would hide itself.
TEST_F(GraphicFilters, AFrameBuiltAgainKeepsItsOperationsOnce)
{
    TDicomImage* image = host.open(frames5);
    TDicomImage* plain = host.open(frames5); // the same frames without operations
    make(image);
    chooseFrame(2);
    click("btnMirror");
    chooseFrame(1);
    click("btnMirror");
    // The operations work on the frame's picture at its own size, whatever the zoom it is shown at.
    const auto mirroredPlain = [&](int frame) {
        plain->setDCMslice(frame);
        plain->setDCMwinWidth(image->DCMwinWidth());
        plain->setDCMwinCenter(image->DCMwinCenter());
        plain->setDCMzoomPct(image->DCMzoomPct());
        return ToQImage(plain->Engine().picture()).mirrored(true, false);
    };
    const auto shown = [](TDicomImage* window) { return ToQImage(window->Engine().picture()); };
    EXPECT_EQ(shown(image), mirroredPlain(1));

    image->setDCMwinWidth(60);
    EXPECT_EQ(shown(image), mirroredPlain(1));
    image->setDCMwinCenter(image->DCMwinCenter() + 10);
    EXPECT_EQ(shown(image), mirroredPlain(1));
    image->setDCMzoomPct(200);
    EXPECT_EQ(shown(image), mirroredPlain(1));

    // Frame 2 shown by the main window, as the player does, while this window follows.
    image->setDCMslice(2);
    filters->SelectFrame(2);
    EXPECT_EQ(shown(image), mirroredPlain(2));
    chooseFrame(1);
    EXPECT_EQ(shown(image), mirroredPlain(1));

    // Without the operation window.
    delete filters;
    filters = nullptr;
    GraphicFiltersOpen = false;
    image->setDCMslice(2);
    EXPECT_EQ(shown(image), mirroredPlain(2));
    image->setDCMwinWidth(90);
    EXPECT_EQ(shown(image), mirroredPlain(2));
}

TEST_F(GraphicFilters, PasteAppliesTheCopiedFramesRecordsToTheCurrentFrame)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    // Copy on a frame without operations: nothing to paste.
    click("btnChronoCopy");
    click("btnChronoPaste");
    EXPECT_TRUE(image->FilterList.empty());

    click("btnInvertColor");
    click("btnMirror");
    click("btnChronoCopy");
    chooseFrame(4);
    click("btnChronoPaste");
    EXPECT_EQ(recordsOf(image).codes, (std::vector<int>{32, 28, 32, 28}));
    EXPECT_EQ(recordsOf(image).frames, (std::vector<int>{1, 1, 4, 4}));
    EXPECT_EQ(filters->RowCount(), 3);
    // Pasting onto the source frame itself applies the two records once each.
    chooseFrame(1);
    click("btnChronoPaste");
    EXPECT_EQ(recordsOf(image).frames, (std::vector<int>{1, 1, 4, 4, 1, 1}));

    // From a window that has closed since: nothing.
    TDicomImage* other = host.open(frames5);
    filters->Set_dicomImage(other);
    host.frameOf(image)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    click("btnChronoPaste");
    EXPECT_TRUE(other->FilterList.empty());
}

TEST_F(GraphicFilters, ReplayListsEveryRecordButAppliesOnlyKnownCodesAndChannels)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    const QImage raw = shown(image);
    for (auto [code, channel] : {std::pair{99, 0}, {32, 0}, {42, 7}})
        image->FilterList.push_back(std::make_shared<TFilterObject>(TFilterObject{code, 1, "r" + std::to_string(code), 0, channel}));
    filters->ReplayFrameOperations(1);
    EXPECT_EQ(filters->RowCount(), 4);
    EXPECT_EQ(shown(image).pixel(3, 3) & 0xFFFFFF, ~raw.pixel(3, 3) & 0xFFFFFF);
    EXPECT_TRUE(host.messages.messages.empty());
    // A copy without a picture is refused with the error box; a recorded operation is listed all the same.
    image->ImagingCopy() = {};
    click("btnGaussianBlur");
    EXPECT_EQ(host.messages.texts(),
              std::vector<std::string>{"Image is in format that is not supported by TImagingCanvas."});
    EXPECT_EQ(image->FilterList.back()->Code, 1);
}

TEST_F(GraphicFilters, ChannelEqualizationWithGreenChangesTheGreenChannelOnly)
{
    TDicomImage* image = host.open(kRgb2Frames);
    make(image);
    const QImage raw = shown(image);
    filters->findChild<QComboBox*>("cbHistoColor")->setCurrentIndex(2);
    click("ToolButtonEqualizeColor");
    ASSERT_EQ(image->FilterList.size(), 1u);
    EXPECT_EQ(image->FilterList[0]->Channel, 2);
    const QImage done = shown(image);
    bool greenChanged = false;
    for (int y = 0; y < raw.height(); ++y)
        for (int x = 0; x < raw.width(); ++x) {
            ASSERT_EQ(qRed(done.pixel(x, y)), qRed(raw.pixel(x, y)));
            ASSERT_EQ(qBlue(done.pixel(x, y)), qBlue(raw.pixel(x, y)));
            greenChanged |= qGreen(done.pixel(x, y)) != qGreen(raw.pixel(x, y));
        }
    EXPECT_TRUE(greenChanged);
    // Frame 2 has none of it; frame 1 gets it back.
    chooseFrame(2);
    EXPECT_EQ(filters->RowCount(), 1);
    chooseFrame(1);
    EXPECT_EQ(shown(image), done);
}

TEST_F(GraphicFilters, TheHistogramPageDrawsTheFramesHistogramsAndTheirFigures)
{
    TDicomImage* image = host.open(kRgb2Frames);
    make(image);
    auto* pages = filters->findChild<QTabWidget*>("Pages");
    pages->setCurrentIndex(1);
    EXPECT_TRUE(image->DCMCalculateHistogram());
    const auto& counts = image->Histograms().counts;
    int64_t total = 0;
    for (int32_t c : counts[0])
        total += c;
    EXPECT_EQ(total, int64_t(image->DCMimageWid()) * image->DCMimageHt());
    // Each bin's bar stands at x = bin + 1 from the bottom, in the histogram's colour.
    const std::array<int32_t, 256> bars = HistogramBarHeights(counts[0], total, HistogramScale::Linear);
    const QImage& red = filters->HistogramImage(TGraphicFilters::hRed);
    for (int i = 0; i < 256; ++i) {
        const QRgb bottom = red.pixel(i + 1, 159), top = red.pixel(i + 1, 160 - std::max(bars[i], 1));
        EXPECT_EQ(bottom, bars[i] > 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 0)) << i;
        EXPECT_EQ(top, bars[i] > 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 0)) << i;
        if (bars[i] < 160) {
            EXPECT_EQ(red.pixel(i + 1, 159 - bars[i]), qRgb(0, 0, 0)) << i;
        }
    }
    EXPECT_EQ(red.pixel(0, 159), qRgb(0, 0, 0));
    const auto s = HistogramStatisticsOf(counts[0]);
    EXPECT_EQ(filters->MeanText(TGraphicFilters::hRed), QString::fromStdString(FormatHistogramFigure(s->mean)));
    EXPECT_EQ(filters->DeviationText(TGraphicFilters::hRed), QString::fromStdString(FormatHistogramFigure(s->deviation)));

    // The pointer over a bin tells its count; outside 1 .. 256 the label stays.
    auto* picture = filters->findChild<QLabel*>("histoRed");
    auto move = [&](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 50), picture->mapToGlobal(QPointF(x, 50)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &e);
    };
    move(256);
    const QString last = QString::fromStdString(ConfFile->LangText(7222)) + "(255): " + QString::number(counts[0][255]);
    EXPECT_EQ(filters->CountText(TGraphicFilters::hRed), last);
    move(0);
    move(257);
    EXPECT_EQ(filters->CountText(TGraphicFilters::hRed), last);
    move(1);
    EXPECT_EQ(filters->CountText(TGraphicFilters::hRed),
              QString::fromStdString(ConfFile->LangText(7222)) + "(0): " + QString::number(counts[0][0]));

    // The logarithmic scale, then back; the pressed button always names the scale.
    auto* log = filters->findChild<QToolButton*>("ToolButtonHistoLog");
    auto* linear = filters->findChild<QToolButton*>("ToolButtonHistoLinear");
    log->click();
    EXPECT_EQ(filters->Scale(), HistogramScale::Logarithmic);
    EXPECT_FALSE(linear->isChecked());
    log->click();
    EXPECT_EQ(filters->Scale(), HistogramScale::Linear);
    EXPECT_TRUE(linear->isChecked());

    // Stretch recomputes the histograms from the operated frame and draws them.
    click("ToolButtonStretchHisto");
    EXPECT_EQ(image->FilterList.back()->Code, 40);
    EXPECT_EQ(image->Histograms().counts[0], HistogramsOf(image->ImagingCopy().picture).counts[0]);

    pages->setCurrentIndex(0);
    EXPECT_FALSE(image->DCMCalculateHistogram());
}

TEST_F(GraphicFilters, ClosingTheWindowLetsGoOfTheHistogramsAndIsNotReopened)
{
    TDicomImage* image = host.open(frames5);
    make(image);
    ConfFile->SetLoadGraphicFilters(true);
    filters->findChild<QTabWidget*>("Pages")->setCurrentIndex(1);
    ASSERT_TRUE(image->DCMCalculateHistogram());
    QPointer<TGraphicFilters> window = filters;
    filters->close();
    filters = nullptr;
    EXPECT_FALSE(image->DCMCalculateHistogram());
    EXPECT_FALSE(GraphicFiltersOpen);
    EXPECT_FALSE(ConfFile->GetLoadGraphicFilters());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}


namespace {

// Waits (at most 20 s, against a player that never moves) for `done`, the event loop running.
template <typename Done>
bool waitFor(Done&& done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Runs `press` once, from inside the first event loop that runs within the test's own (an operation's progress
// box, or the replay of a frame's operations while the player shows it). The operations are held until then, so
// the press comes while one runs.
class PressWhileWaiting {
public:
    PressWhileWaiting(TDicomImage* image, std::function<void()> press)
        : m_press(std::move(press)), m_held(image->Operations())
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (!m_pressed && QThread::currentThread()->loopLevel() > 0) {
                m_pressed = true;
                m_press();
                m_held.release();
            }
        });
        m_poll.start(5);
    }
    bool pressed() const { return m_pressed; }

private:
    std::function<void()> m_press;
    HeldOperations m_held;
    QTimer m_poll;
    bool m_pressed = false;
};

bool samePicture(const Picture& a, const Picture& b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb && a.pixels == b.pixels;
}

} // namespace

TEST_F(GraphicFilters, AnOperationChosenWhileTheCinePlaysBelongsToTheFrameShownWhenItWasChosen)
{
    // Six 1280 x 960 frames, each of its own brightness; an equalization of a frame's luminance, held longer than
    // the progress box waits, so the event loop runs while it works.
    TDicomImage* image = host.open(fixture("imagetools/loop1280.dcm"));
    make(image);
    std::vector<Picture> unprocessed;
    for (int frame = 1; frame <= 6; ++frame) {
        image->GotoSlice(frame);
        unprocessed.push_back(image->Engine().picture());
    }
    image->GotoSlice(1);
    image->SetPlayerSpeed(100);
    image->PlayerPlay();
    ASSERT_TRUE(waitFor([&] { return image->DCMslice() == 3; }));
    const int chosen = image->DCMslice();
    std::vector<int> shownMeanwhile;
    HeldOperations held(image->Operations()); // the operation runs on while the player would have shown ten frames
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        shownMeanwhile.push_back(image->DCMslice());
        if (shownMeanwhile.size() == 10)
            held.release();
    });
    watch.start(image->findChild<QTimer*>("Timer")->interval());
    filters->ApplyFilterOperation(foEqualizeLuminance, true, 0, 0);
    watch.stop();

    // The player waited for the operation on the frame chosen, and goes on after it.
    ASSERT_FALSE(shownMeanwhile.empty()) << "the operation ran no event loop";
    EXPECT_EQ(std::count(shownMeanwhile.begin(), shownMeanwhile.end(), chosen), std::ssize(shownMeanwhile));
    EXPECT_EQ(image->DCMslice(), chosen);
    EXPECT_TRUE(image->Playing());
    // Recorded on that frame, applied to it, and listed under it.
    ASSERT_EQ(recordsOf(image).frames, (std::vector<int>{chosen}));
    ImagingImage expected = ImagingFromPicture(unprocessed[size_t(chosen - 1)]);
    ApplyImageOperation(expected, foEqualizeLuminance, 0, 0);
    EXPECT_TRUE(samePicture(image->Engine().picture(), PictureFromImaging(expected)));
    EXPECT_EQ(filters->ChosenFrame(), chosen);
    EXPECT_EQ(listed(), (std::vector<std::pair<QString, QString>>{{"1", name(foEqualizeLuminance)}}));

    // The list follows the frames as they go by.
    ASSERT_TRUE(waitFor([&] { return image->DCMslice() != chosen; }));
    image->PlayerPause();
    EXPECT_EQ(filters->ChosenFrame(), image->DCMslice());
    EXPECT_TRUE(listed().empty());
    // Every other frame shows as it is; the chosen one with its operation.
    for (int frame = 1; frame <= 6; ++frame) {
        image->GotoSlice(frame);
        const Picture& picture = image->Engine().picture();
        if (frame == chosen)
            EXPECT_TRUE(samePicture(picture, PictureFromImaging(expected)));
        else
            EXPECT_TRUE(samePicture(picture, unprocessed[size_t(frame - 1)])) << "frame " << frame;
    }
    EXPECT_TRUE(host.messages.messages.empty());
}

TEST_F(GraphicFilters, PauseHoldsAtTheFirstPressDuringAnOperationAndWhileAFrameReplaysItsOperation)
{
    TDicomImage* image = host.open(fixture("imagetools/loop1280.dcm"));
    make(image);
    auto* timer = image->findChild<QTimer*>("Timer");
    image->SetPlayerSpeed(100);
    image->PlayerPlay();
    ASSERT_TRUE(waitFor([&] { return image->DCMslice() == 2; }));
    {
        PressWhileWaiting press(image, [image] { image->PlayerPause(); });
        filters->ApplyFilterOperation(foEqualizeLuminance, true, 0, 0);
        ASSERT_TRUE(press.pressed());
    }
    EXPECT_FALSE(image->Playing());
    EXPECT_FALSE(timer->isActive());
    ASSERT_EQ(image->FilterList.size(), 1u);

    // Played again, the player replays the operation whenever it shows its frame: a pause pressed meanwhile holds.
    image->PlayerPlay();
    {
        PressWhileWaiting press(image, [image] { image->PlayerPause(); });
        ASSERT_TRUE(waitFor([&] { return press.pressed(); }));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    EXPECT_FALSE(image->Playing());
    EXPECT_FALSE(timer->isActive());
    const int paused = image->DCMslice();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_EQ(image->DCMslice(), paused);
}
