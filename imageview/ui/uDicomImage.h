#pragma once
// TDicomImage: the MDI image window that shows one image file. It hosts a display engine and offers the image
// to the rest of the program through its DCM properties and commands; it tells the main window about itself
// with the window messages of uMessages (activated, deactivated, closed, wheel paging, track bars, mouse).
//
// It is the content widget of a QMdiSubWindow (QMdiArea::addSubWindow); its window title is the subwindow's
// caption (the file's path). It tells its activation once the area has made it the active subwindow, so the
// main window finds it active, and its closing before its subwindow goes.
// The form, top to bottom: the control panel (window width and centre track bars and edits), a 2 x 2 grid
// whose first row and column hold the rulers and their scale button and whose other cell holds the scroll box
// with the picture and the transparent drawing layer, and a status bar of ten panels:
//   0 the rulers' division, 1 the zoom, 2 the slice shown "n/N", 3 and 4 the pointer "x: ", "y: ",
//   5 a length "L: " or angle "V: ", 6 an area "A: ", 7 and 8 the last line's extent "hor: ", "ver: ",
//   9 the stored calibration.
//
// Where the later parts plug in:
//   - the rulers: the two ruler slots of the grid (GraphicRulerHor, GraphicRulerVer) and the scale button
//     btnRulerScale; until the ruler controls exist the slots are empty and the division is pixels;
//   - the ultrasound calibration: Calibration, a calibration with no region (units "px", no origin);
//   - the tools: DCMtool, the mouse handlers ImageMouseDown/Move/Up, the drawing layer with DCMSaveImage,
//     ClearDrawingLayer and DrawObjects, and DrawList, the drawing records of all frames.
#include "frame/core/uMessages.h"
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/ZoomCounter.h"
#include "imageview/engine/uCalibration.h"
#include "imageview/engine/uDrawingObject.h"
#include "imageview/engine/uFiltersObject.h"
#include "imageview/ui/ImageControl.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class PanelStatusBar;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;

class TDicomImage final : public QWidget, private EngineHost, private ImageMouseHandler {
    Q_OBJECT
public:
    // Messages of the engine and of saving go to `messages`.
    explicit TDicomImage(MessageSink& messages, QWidget* parent = nullptr);
    ~TDicomImage() override;

    // ---- Published properties ---------------------------------------------------------------------------
    // Writing the file name loads the file and fits the window to it.
    QString DCMfilename() const;
    void setDCMfilename(const QString& name);
    // Set before loading for a quiet try: a file that cannot be shown then clears it instead of a message.
    bool DCMerrorRead() const { return m_engine.DCMerrorRead; }
    void setDCMerrorRead(bool on) { m_engine.DCMerrorRead = on; }
    // The slice shown, from 1. Writing shows that slice; a value above the count is ignored, one below 1 shows 1.
    int DCMslice() const { return m_engine.DCMslice; }
    void setDCMslice(int slice);
    int DCMimageSlices() const;
    int DCMimageWid() const { return m_engine.Header.XDim; }
    int DCMimageHt() const { return m_engine.Header.YDim; }
    // The window in real units; writing redraws the picture.
    double DCMwinCenter() const { return m_engine.DCMwinCenter; }
    void setDCMwinCenter(double centre) { m_engine.SetWinCenter(centre); }
    double DCMwinWidth() const { return m_engine.DCMwinWidth; }
    void setDCMwinWidth(double width) { m_engine.SetWinWidth(width); }
    int DCMrecWinCenter() const { return m_engine.Header.WindowCenter; }
    int DCMrecWinWidth() const { return m_engine.Header.WindowWidth; }
    bool DCMuseRecommendedContrast() const { return m_engine.DCMuseRecommendedContrast; }
    void setDCMuseRecommendedContrast(bool on);
    int DCMsliceMinBright() const { return m_engine.SliceMin; }
    int DCMsliceMaxBright() const { return m_engine.SliceMax; }
    double DCMslope() const { return m_engine.Header.Slope; }
    double DCMintercept() const { return m_engine.Header.Intercept; }
    // The pixel width and height in millimetres (the measurements' units per pixel; the tools' current polygon
    // and freehand curve take them too).
    double DCMmmWid() const { return m_engine.Header.XMm; }
    void setDCMmmWid(double mm);
    double DCMmmHt() const { return m_engine.Header.YMm; }
    void setDCMmmHt(double mm);
    double DCMmmSlices() const { return m_engine.Header.ZMm; }
    int DCMzoomPct() const { return m_engine.DCMzoomPct; }
    void setDCMzoomPct(int percent);
    bool DCMbestFitZoom() const { return m_engine.DCMbestFitZoom; }
    void setDCMbestFitZoom(bool on) { m_engine.SetBestFitZoom(on); }
    bool DCMsmoothOn() const { return m_engine.DCMsmoothOn; }
    void setDCMsmoothOn(bool on) { m_engine.SetSmoothOn(on); }
    int DCMcolorScheme() const { return m_engine.DCMcolorScheme; }
    void setDCMcolorScheme(int scheme);
    bool DCMoverlayOn() const { return m_engine.DCMoverlayOn; }
    void setDCMoverlayOn(bool on);
    int DCMoverlayColor() const { return m_engine.DCMoverlayColor; }
    void setDCMoverlayColor(int colour);
    // Only the columns redisplay; rows, first and last slice are kept for the next display.
    int DCMmosaicRows() const { return m_engine.DCMmosaicRows; }
    void setDCMmosaicRows(int rows) { m_engine.DCMmosaicRows = rows; }
    int DCMmosaicCols() const { return m_engine.DCMmosaicCols; }
    void setDCMmosaicCols(int cols);
    int DCMmosaicFirstSlice() const { return m_engine.DCMmosaicFirstSlice; }
    void setDCMmosaicFirstSlice(int slice) { m_engine.DCMmosaicFirstSlice = slice; }
    int DCMmosaicLastSlice() const { return m_engine.DCMmosaicLastSlice; }
    void setDCMmosaicLastSlice(int slice) { m_engine.DCMmosaicLastSlice = slice; }
    // Kept only: the image window never joins files.
    bool DCMloadMultipleFiles() const { return m_engine.DCMloadMultipleFiles; }
    void setDCMloadMultipleFiles(bool on) { m_engine.DCMloadMultipleFiles = on; }
    // YBR 4:2:2 data read as grey-compatible (set at creation).
    bool DCMYBRflag() const { return m_engine.Header.YBRflag; }
    void setDCMYBRflag(bool on) { m_engine.Header.YBRflag = on; }
    // The tool code; a new tool forgets the magnifier's area and the line being drawn.
    int DCMtool() const { return m_engine.DCMtool; }
    void setDCMtool(int tool);
    // Drawing and mask colours (0x00BBGGRR, white at load); a negative value lets the user choose one.
    ColorValue DCMColor() const { return m_color; }
    void setDCMColor(ColorValue colour);
    ColorValue DCMshapeColor() const { return m_shapeColor; }
    void setDCMshapeColor(ColorValue colour);
    // Mask shape: 1 ellipse, 2 rectangle (at load), 3 rounded rectangle; other values are ignored.
    int DCMshapeType() const { return m_shapeType; }
    void setDCMshapeType(int shape);
    double DCMlineMM() const { return m_engine.DCMlineMM; }
    bool DCMshowSimpson() const { return m_showSimpson; }
    void setDCMshowSimpson(bool on) { m_showSimpson = on; }
    bool DCMsights() const { return m_sights; }
    void setDCMsights(bool on) { m_sights = on; }
    // The last pointer position over the picture, in control pixels.
    int DCMgetX() const { return m_pointer.x(); }
    int DCMgetY() const { return m_pointer.y(); }
    // Fixed positions of the axis tools.
    int DCMxAxis() const { return m_xAxis; }
    void setDCMxAxis(int x) { m_xAxis = x; }
    int DCMyAxis() const { return m_yAxis; }
    void setDCMyAxis(int y) { m_yAxis = y; }
    int DCMhorzScrollPosition() const;
    int DCMvertScrollPosition() const;
    // Puts the picture on the clipboard; true.
    bool DCMcopyImage2Clipboard();
    QString DCMversionInfo() const;
    bool DCMCalculateHistogram() const { return m_engine.DCMCalculateHistogram; }
    void setDCMCalculateHistogram(bool on) { m_engine.DCMCalculateHistogram = on; }
    // The outer window size that shows the whole image with the rulers.
    int WindowWidth() const;
    int WindowHeight() const;

    // ---- Published methods ------------------------------------------------------------------------------
    // Saves the picture as shown, by the name's extension: JPEG, JPEG 2000 or (any other) a Windows bitmap.
    void Set_DCMsaveToFile(const QString& fileName);
    // Writes the header listing of an image file to a text file, as one line.
    void Set_DCMwriteHeader2Text(const QString& imageFile, const QString& textFile);
    // Forgets the file and shows a grey ramp.
    void Set_DCMunloadImages();
    void Set_DCMmosaicX(int rows, int cols, int firstSlice, int lastSlice);
    // The drawing layer as it is now becomes the copy the tools restore from.
    void DCMSaveImage();
    // Clears the drawing layer.
    void DCMrestoreImage();
    // The layer copy becomes the clean picture.
    void DCMBlockImage();

    // ---- Commands of the main window --------------------------------------------------------------------
    void GotoSlice(int slice);
    void PlayerStart();
    void PlayerPrevious();
    void PlayerStop();
    void PlayerPause();
    void PlayerPlay();
    void PlayerNext();
    void PlayerEnd();
    // Speed 0 (slowest) to 100: the timer's interval becomes 101 - speed milliseconds.
    void SetPlayerSpeed(int speed);
    // The zoom steps by 10 from 10 to 500 percent.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    void ResizeWindow();
    void ToggleRulers();
    void ToggleControlsPanel();
    // The window width and centre the file loaded with.
    void ResetWindowLevel();

    // ---- The tools' part ---------------------------------------------------------------------------------
    // A new layer of the picture control's size, transparent.
    void ClearDrawingLayer();
    // Draws the records of the slice shown onto the drawing layer.
    void DrawObjects();
    // Draws the records of a frame onto a picture of the picture control's size.
    void DrawObjectsOnBitmap(QImage& bitmap, int frame) const;
    // Clears the layer and draws the records of the slice shown.
    void RedrawDrawingLayer();

    // The player's timer tick: the next slice, the first after the last.
    void TimerTimer();

    TCalibration Calibration;
    DrawObjectList DrawList;  // drawing records of all frames, in creation order
    int SelectedDraw = -1;    // index into DrawList; -1 none
    FilterObjectList FilterList; // the image operations applied

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // EngineHost
    PictureSize clientSize() const override;
    void pictureChanged(const Picture& picture, PictureSize control) override;
    void setCaption(const std::string& fileName) override;
    void prepareTools() override;

    // ImageMouseHandler
    void ImageMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseMove(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseUp(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p) override;
    void ImageMouseEnter() override;
    void ImageMouseLeave() override;
    void ImageDblClick(QPoint p) override;

    void FormCreate();
    void buildForm();
    void attachToFrame(QMdiSubWindow* newFrame);
    void attachToArea();
    void frameStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    QMdiSubWindow* frame() const;
    // The window the user sees: the MDI subwindow, or this widget when it stands alone.
    QWidget* outerWindow();
    void applyZoomCounter();
    void showSliceText();
    void wheelStep(int delta);
    void armTrackBars();
    void trackBarMoved(QSlider* bar, QLineEdit* edit, WindowMessage message);
    void editChanged(QLineEdit* edit, QSlider* bar, void (TDicomImage::*store)(double));
    // The picture as shown (overlay included) with the drawings of the slice shown.
    QImage pictureWithDrawings() const;
    ColorValue chooseColor(ColorValue current);

    MessageSink& m_messages;
    DisplayEngine m_engine;
    // Kept as plain objects: they are compared while they may be in the middle of going away.
    QPointer<QObject> m_frame; // the QMdiSubWindow
    QPointer<QObject> m_area;  // its QMdiArea
    bool m_closed = false;

    QWidget* PanelControls = nullptr;
    QSlider* TrackBarWindow = nullptr;
    QLineEdit* EditWindow = nullptr;
    QSlider* TrackBarLevel = nullptr;
    QLineEdit* EditLevel = nullptr;
    QWidget* GridPanel = nullptr;
    QToolButton* btnRulerScale = nullptr;
    QWidget* GraphicRulerHor = nullptr;
    QWidget* GraphicRulerVer = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* ImageArea = nullptr; // the scroll box's content: the picture with the layer on top
    ImageControl* Image = nullptr;
    ImageControl* ImageDrawing = nullptr;
    QLineEdit* AnnotationEdit = nullptr;
    PanelStatusBar* StatusBar = nullptr;
    QTimer* Timer = nullptr;

    bool TrackBarsArmed = false;
    double m_loadWidth = 0; // the window the file loaded with, for ResetWindowLevel
    double m_loadCenter = 0;
    ZoomCounter m_zoomCounter; // the zoom commands' own percent
    int m_cineInterval = 1;
    QImage m_layerBackup; // the drawing layer as DCMSaveImage kept it
    ColorValue m_color = 0xFFFFFF;
    ColorValue m_shapeColor = 0xFFFFFF;
    int m_shapeType = 2;
    bool m_showSimpson = false;
    bool m_sights = false;
    int m_xAxis = 0;
    int m_yAxis = 0;
    QPoint m_pointer;
};
