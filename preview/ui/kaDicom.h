#pragma once
// TkaDicom: KX_Preview's image control. It hosts a display engine of its own and shows one image file or
// picture in a scroll box, with window centre and width, colour schemes, zoom, frames, mosaics and the patient
// and study block; it joins the single-frame files of the loaded file's folder into one series when asked.
//
// The picture is drawn on itself: the block, and the drawings of the tools, go onto the picture that the
// picture control shows; the engine's clean copy (CleanPicture) and LayerBackup keep it without them.
// A redraw of the picture holds the control's painting until the picture is whole.
// A quiet try (DCMerrorRead set before a load) says nothing at all: not even the readers' and decoders' messages.
// The mouse handlers of the picture are there for a host that connects them (ConnectImageMouse); KX_Preview
// connects none. They draw on the picture itself: the line tools, the polygon and the freehand curve in white,
// the mask in DCMshapeColor, the lengths in DCMoverlayColor. Messages go to the sink given at creation.
// GUI thread only.
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/qt/ImageControl.h"
#include "preview/core/InfoBlock.h"
#include "preview/core/SeriesJoin.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <random>

class QPainter;
class QScrollArea;
class TiFreehand;
class TiLine;
class TiPoint;
class TiPolygon;

class TkaDicom final : public QWidget, private EngineHost {
    Q_OBJECT
public:
    explicit TkaDicom(MessageSink& messages, QWidget* parent = nullptr);
    ~TkaDicom() override;

    QScrollArea* ScrollBox = nullptr;
    ImageControl* Image = nullptr;

    // ---- Published properties ---------------------------------------------------------------------------
    // Writing the file name loads the file.
    QString DCMfilename() const;
    void setDCMfilename(const QString& name);
    // Set before loading for a quiet try: a file that cannot be shown then clears it instead of a message.
    bool DCMerrorRead() const { return m_engine.DCMerrorRead; }
    void setDCMerrorRead(bool on) { m_engine.DCMerrorRead = on; }
    int DCMimageWid() const { return m_engine.Header.XDim; }
    int DCMimageHt() const { return m_engine.Header.YDim; }
    // The file's frames when above 1, else the joined series' files when 2 or more, else 1.
    int DCMimageSlices() const { return m_engine.ImageSlices(); }
    // The frame shown, from 1. Writing shows that frame in the window shown; values outside 1 ..
    // DCMimageSlices, and any value while no image is read, are ignored.
    int DCMslice() const { return m_engine.DCMslice; }
    void setDCMslice(int slice);
    // Join the folder's series at the next load.
    bool DCMloadMultipleFiles() const { return m_engine.DCMloadMultipleFiles; }
    void setDCMloadMultipleFiles(bool on) { m_engine.DCMloadMultipleFiles = on; }
    double DCMmmWid() const { return m_engine.Header.XMm; }
    double DCMmmHt() const { return m_engine.Header.YMm; }
    double DCMmmSlices() const { return m_engine.Header.ZMm; }
    double DCMslope() const { return m_engine.Header.Slope; }
    double DCMintercept() const { return m_engine.Header.Intercept; }
    int DCMrecWinWidth() const { return m_engine.Header.WindowWidth; }
    int DCMrecWinCenter() const { return m_engine.Header.WindowCenter; }
    // Lowest and highest value of the frame shown (real values for 16-bit images).
    int DCMsliceMinBright() const { return m_engine.SliceMin; }
    int DCMsliceMaxBright() const { return m_engine.SliceMax; }
    // The window in real units; writing redraws.
    double DCMwinWidth() const { return m_engine.DCMwinWidth; }
    void setDCMwinWidth(double width);
    double DCMwinCenter() const { return m_engine.DCMwinCenter; }
    void setDCMwinCenter(double centre);
    // Writing redraws the frame, in the header's window while the flag is set.
    bool DCMuseRecommendedContrast() const { return m_engine.DCMuseRecommendedContrast; }
    void setDCMuseRecommendedContrast(bool on);
    // 1 grey, 2 colour ramp, negative reversed; writing rebuilds the palette and redraws.
    int DCMcolorScheme() const { return m_engine.DCMcolorScheme; }
    void setDCMcolorScheme(int scheme);
    int DCMzoomPct() const { return m_engine.DCMzoomPct; }
    void setDCMzoomPct(int percent);
    bool DCMbestFitZoom() const { return m_engine.DCMbestFitZoom; }
    void setDCMbestFitZoom(bool on);
    bool DCMsmoothOn() const { return m_engine.DCMsmoothOn; }
    void setDCMsmoothOn(bool on);
    int DCMhorzScrollPosition() const;
    int DCMvertScrollPosition() const;
    // Rows, first and last frame are stored only; writing the columns redraws.
    int DCMmosaicRows() const { return m_engine.DCMmosaicRows; }
    void setDCMmosaicRows(int rows) { m_engine.DCMmosaicRows = rows; }
    int DCMmosaicCols() const { return m_engine.DCMmosaicCols; }
    void setDCMmosaicCols(int cols);
    int DCMmosaicFirstSlice() const { return m_engine.DCMmosaicFirstSlice; }
    void setDCMmosaicFirstSlice(int slice) { m_engine.DCMmosaicFirstSlice = slice; }
    int DCMmosaicLastSlice() const { return m_engine.DCMmosaicLastSlice; }
    void setDCMmosaicLastSlice(int slice) { m_engine.DCMmosaicLastSlice = slice; }
    // The block goes onto every redraw while set; writing stores it only.
    bool DCMoverlayOn() const { return m_engine.DCMoverlayOn; }
    void setDCMoverlayOn(bool on) { m_engine.DCMoverlayOn = on; }
    // Colour (0x00BBGGRR) of the block and of the line tools' length labels; stored only.
    ColorValue DCMoverlayColor() const { return m_engine.DCMoverlayColor; }
    void setDCMoverlayColor(ColorValue colour) { m_engine.DCMoverlayColor = colour; }
    // YBR 4:2:2 data read as grey-compatible; stored only.
    bool DCMYBRflag() const { return m_engine.Header.YBRflag; }
    void setDCMYBRflag(bool on) { m_engine.Header.YBRflag = on; }
    QString DCMversionInfo() const { return QStringLiteral("kaDicom Component - Version 01.00.00"); }
    // Put the picture, or the header text, on the clipboard. The header text goes only when there is one (a
    // load builds none for DICOM files): false otherwise.
    bool DCMcopyImage2Clipboard();
    bool DCMcopyHeader2Clipboard();
    // The tool code (0 none, 1 contrast, 2 window from a rectangle, 3 magnifier, 4 pan, 5 line, 6 polygon,
    // 7 freehand, 8 and 9 vertical and horizontal line, 10 two-point line, 11 and 12 M-mode axes, 13 mask).
    // A new code forgets the magnifier's area and the line being drawn; 6, 7 and 10 empty their object.
    int DCMtool() const { return m_engine.DCMtool; }
    void setDCMtool(int tool);
    double DCMlineMM() const { return m_engine.DCMlineMM; }
    bool DCMshowSimpson() const { return m_showSimpson; }
    void setDCMshowSimpson(bool on) { m_showSimpson = on; }
    bool DCMsights() const { return m_sights; }
    void setDCMsights(bool on) { m_sights = on; }
    int DCMyAxis() const { return m_yAxis; }
    void setDCMyAxis(int x) { m_yAxis = x; }
    int DCMxAxis() const { return m_xAxis; }
    // The mask colour (0x00BBGGRR; a negative value is ignored) and shape (1 ellipse, 2 rectangle, 3 rounded
    // rectangle; other values are ignored). Black and rectangle after every load.
    ColorValue DCMshapeColor() const { return m_shapeColor; }
    void setDCMshapeColor(ColorValue colour);
    int DCMshapeType() const { return m_shapeType; }
    void setDCMshapeType(int shape);
    // The control's own click and double click (not the picture's).
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    // ---- The series -------------------------------------------------------------------------------------
    const std::vector<std::string>& SeriesFiles() const { return m_series.SeriesFiles; }
    int SeriesCandidates() const { return m_series.SeriesCandidates; }
    int SeriesCount() const { return m_series.SeriesCount; }
    const std::vector<SeriesRecord>& SeriesRecords() const { return m_series.SeriesRecords; }
    // Adds the loaded file's folder's candidates to SeriesFiles; LoadFiles joins them anew.
    void LoadFileList();
    void LoadFiles();

    // Corner of the patient and study block: 0 top left, 1 bottom left, 2 bottom right, 3 top right; any
    // other value puts it at (0, 0).
    int OverlayPosition = 0;

    // ---- Published methods ------------------------------------------------------------------------------
    // Loads a file (as writing DCMfilename does); false only when the file does not exist.
    bool OpenDicom(const QString& fileName);
    // The next and the previous frame, wrapping around; both show one frame, not a mosaic.
    void NextFrame();
    void PreviousFrame();
    // A random mosaic of 2 to 4 rows and 2 to 3 columns from frame 1, or back to one frame.
    void MosaicShow();
    // Seeds MosaicShow's random source.
    void SeedMosaic(uint32_t seed) { m_random.seed(seed); }
    // Colour scheme 1 grey, 2 colour ramp, 3 reversed colour ramp; anything else grey.
    void Color(int kind);
    // Best fit off, then the zoom percent; false, with a message, when the picture would be too large to make
    // (the zoom stays as it was).
    bool Zoom(int percent);
    // The tool Code + 1; 1 when that is above 5.
    void Tool(int code);
    void Smooth();
    void Clip() { DCMcopyImage2Clipboard(); }
    // Draws the patient and study block (and a mosaic's frame labels) on the picture as it is now.
    void OverlayData();
    // The block's lines as OverlayData places them on the picture shown.
    std::vector<BlockLine> CurrentBlockLines() const;
    // Redraws the frame shown, in the window shown, even when nothing changed.
    void RedrawSlice();
    // Forgets the file and the series, and shows a 128 x 128 grey ramp.
    void UnloadImages();
    // Whether the last frame asked for could not be shown (its message was given): the picture, DCMslice and the
    // frame's values are still those of the frame shown before.
    bool SliceFailed() const { return m_engine.SliceFailed; }
    // Whether a file is loaded and shown (a medical image accepted, or a picture).
    bool ImageLoaded() const { return m_engine.HeaderOK && !(m_engine.IsMedicalImage && m_engine.NotLoaded); }
    // The name of the file shown, without folder (a mosaic leaves it as it was).
    const QString& Caption() const { return m_caption; }

    // The engine's routines, as the image window's.
    bool LoadData(const std::string& fileName, bool ForceAnalyze, bool ForceEcat, bool HeaderAlreadyRead);
    void DisplayImage(bool ResetContrast, int Slice, double Width, double Centre);
    void UpdatePalette(bool Refresh, int Width8);
    void RefreshZoom();
    void Scale16to8bit(double Centre, double Width);
    void DICOMImageRefreshAndSize();
    void DetermineZoom() { m_engine.DetermineZoom(); }
    void ShowMagnifier(int x, int y);
    void FreeBackupBitmap();
    void ReleaseDICOMmemory();
    void ColorScheme() { m_engine.ColorScheme(); }
    void RescaleClear() { m_engine.RescaleClear(); }
    void RescaleInit() { m_engine.RescaleInit(); }
    int32_t RescaleToBuffer(float value) const { return m_engine.RescaleToBuffer(value); }
    int32_t RescaleFromBuffer(int32_t stored) const { return m_engine.RescaleFromBuffer(stored); }
    int32_t VxlVal(int col, int row, bool channelOnly) const { return m_engine.VxlVal(col, row, channelOnly); }

    // The engine, for what the properties above do not reach (tests, the probe).
    const DisplayEngine& Engine() const { return m_engine; }
    // The picture as shown, block and drawings included.
    const QImage& ShownPicture() const;

    // The tools' objects of the loaded image, in picture pixels.
    TiPolygon& Polygon() const { return *m_polygon; }
    TiFreehand& Freehand() const { return *m_freehand; }
    TiLine& Line() const { return *m_line; }

    // Hands the picture's mouse events to the handlers below, or (the default, KX_Preview's way) to nothing.
    void ConnectImageMouse(bool on) { m_relay.target = on ? this : nullptr; }

    // ---- The picture's mouse handlers and the measurements ----------------------------------------------
    // Positions are in picture-control pixels; the tools work in the picture's own pixels and draw on it.
    void ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    // A mosaic shows the tile under the pointer alone; the next double click returns to the mosaic.
    void ImageDblClick(QPoint p);
    // The last pointer position over the picture, in picture-control pixels.
    int DCMgetX() const { return m_pointer.x(); }
    int DCMgetY() const { return m_pointer.y(); }
    // The signed area of the polygon (tool 6) or the freehand curve (tool 7); 0 for other tools.
    double DCMarea() const;
    // X and Y of that object's topmost, bottommost, leftmost and rightmost point (picture pixels); 0 for other
    // tools and while it has no point.
    int DCMxMin() const;
    int DCMyMin() const;
    int DCMxMax() const;
    int DCMyMax() const;
    int DCMxMostLeft() const;
    int DCMyMostLeft() const;
    int DCMxMostRight() const;
    int DCMyMostRight() const;
    // Its first and last point; -1 while it has no point, 0 for other tools.
    double DCMxFirstPoint() const;
    double DCMyFirstPoint() const;
    double DCMxLastPoint() const;
    double DCMyLastPoint() const;
    // The midpoint between the freehand curve's first and last point; -1 while it has no point.
    int DCMxBetween() const { return m_freehand->MidX(); }
    int DCMyBetween() const { return m_freehand->MidY(); }
    // The two-point line's end points; -1 for an end point it does not have yet.
    int DCMline2x1() const;
    int DCMline2y1() const;
    int DCMline2x2() const;
    int DCMline2y2() const;
    // The Simpson volume of the freehand contour along the two-point line (the long axis), drawn on the picture
    // with DCMshowSimpson; 0 without an axis.
    double DCMvolumeSimpson();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Delete removes the polygon's selected vertex.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hands the picture's mouse events to the control's handlers once connected; entering and leaving the
    // picture concern no one in KX_Preview.
    struct Relay final : ImageMouseHandler {
        TkaDicom* target = nullptr;
        void ImageMouseDown(Qt::MouseButton b, Qt::MouseButtons h, Qt::KeyboardModifiers k, QPoint p) override
        {
            if (target)
                target->ImageMouseDown(b, h, k, p);
        }
        void ImageMouseMove(Qt::MouseButtons h, Qt::KeyboardModifiers k, QPoint p) override
        {
            if (target)
                target->ImageMouseMove(h, k, p);
        }
        void ImageMouseUp(Qt::MouseButton b, Qt::MouseButtons h, Qt::KeyboardModifiers k, QPoint p) override
        {
            if (target)
                target->ImageMouseUp(b, h, k, p);
        }
        void ImageMouseEnter() override {}
        void ImageMouseLeave() override {}
        void ImageDblClick(QPoint p) override
        {
            if (target)
                target->ImageDblClick(p);
        }
    };

    // EngineHost
    PictureSize clientSize() const override;
    void pictureChanged(const Picture& picture, PictureSize control) override;
    void setCaption(const std::string& fileName) override;
    void imageAccepted() override;
    void prepareTools() override;
    int seriesCount() const override { return m_series.SeriesCount; }
    SeriesFrame seriesFrame(int b) const override;
    ReaderSwitches readerSwitches() const override;
    // The walks through a folder pass over what they cannot show without a word.
    bool quietTriesAreSilent() const override { return true; }

    // The tools (kaDicom_tools.cpp).
    QPoint toPicture(QPoint control) const;
    void measureSegment(int x1, int y1, int x2, int y2);
    // Paints on the picture shown with a white pen and a clear brush.
    void paintPicture(const std::function<void(QPainter&)>& paint);
    // The picture back from LayerBackup (when it has the picture's size), and the picture into it.
    void restorePicture();
    void DCMSaveImage();
    // LayerBackup follows the engine's: made at a load, refreshed by a frame change, gone with it.
    void followBackup(bool refresh);
    void drawPolygon();
    void drawLine2();
    void drawLive(int kind, const PictureRect& r);
    void lengthLabel(int x, int y);
    void toggleFocusRect(const QRect& r);
    void drawingMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void drawingMouseMove(Qt::MouseButtons held, QPoint q);
    void dragMouseMove(QPoint p);
    void windowFromRectangle();
    ToolObjects toolObjects() const;

    // Runs a rebuild of the picture with the control's painting held until it is done.
    void frozen(const std::function<void()>& rebuild);
    // Draws the block onto `image`, shown in a picture control of `control` pixels.
    void drawBlock(QImage& image, QSize control) const;
    // The block's lines on a picture `pictureWidth` wide, shown at `control`.
    std::vector<BlockLine> blockLines(int pictureWidth, QSize control) const;

    MessageSink& m_messages;
    DisplayEngine m_engine;
    Relay m_relay;
    SeriesList m_series;
    QString m_caption;
    bool m_accepted = false; // the load under way accepted its file as a medical image
    std::mt19937 m_random{std::random_device{}()};

    std::unique_ptr<TiPolygon> m_polygon;
    std::unique_ptr<TiFreehand> m_freehand;
    std::unique_ptr<TiLine> m_line;
    bool m_showSimpson = false;
    bool m_sights = false;
    int m_yAxis = 0;
    int m_xAxis = 0;
    ColorValue m_shapeColor = 0;
    int m_shapeType = 2;
    QRect m_polygonDamage; // where the polygon was drawn last; none when null
    double m_loadMmWid = 1.0; // the voxel size at load, for the line tools
    double m_loadMmHt = 1.0;
    std::optional<QImage> m_layerBackup; // the picture without what a tool is drawing
    bool m_dragActive = false;
    QPoint m_panStart{-1, -1};
    QPoint m_contrastStart;
    ContrastAngleCentre m_contrastFrom;
    QPoint m_freehandLast{-1, -1};
    QPoint m_rectStart;               // tool 2: where the rectangle began, picture pixels
    QRect m_focusRect;                // tool 2: the rectangle shown inverted, none when null
    PictureRect m_maskRect;
    QPoint m_pointer;
    SimpsonDiscs m_simpson;
};
