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
// The rulers (TGraphicRuler) along the top and the left edge show the division the scale button steps through,
// or the calibration: Calibration, the image's ultrasound-region or manual calibration (a new one has no
// region: units "px", no origin), shown on the drawing layer, the rulers and the status bar by ShowCalibration
// (uDicomImage_calibration.cpp).
// Where the later parts plug in:
//   - the tool windows: the echocardiography window drives the tools through DCMtool, DCMline2Draw and the
//     measurement properties and reads DCMvolumeSimpson with its discs; the image-operation window works on
//     the imaging copy (PictureToImaging, ImagingToPicture, CalculateHistogram, FilterList).
//
// The tools (uDicomImage_tools.cpp): each tool command sets DCMtool and the layer's cursor; the mouse over the
// picture draws on the transparent drawing layer and measures, in control pixels (the zoomed picture), with
// image pixel = control pixel × 100 div DCMzoomPct. A finished drawing becomes a TDrawObject of DrawList and a
// row of the drawing chronology (uDicomImage_drawings.cpp), on the frame shown or, with the all-frames layer,
// on every frame. The tools edit their current objects (polygon, freehand curve, two-point line, angle, text);
// after HighlightDrawObject a current object is the highlighted record's own one, so that editing it changes
// the record.
#include "frame/core/uMessages.h"
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/EchoSteps.h"
#include "imageview/engine/ImageTools.h"
#include "imageview/engine/ZoomCounter.h"
#include "imageview/engine/uCalibration.h"
#include "imageview/engine/uDrawingObject.h"
#include "imageview/engine/uFiltersObject.h"
#include "imageview/qt/ImageControl.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class PanelStatusBar;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;
class TGraphicRuler;

// The DCM members of the names EchoImage declares are its implementation for the echocardiography steps.
class TDicomImage final : public QWidget, public EchoImage, private EngineHost, private ImageMouseHandler {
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
    void setDCMwinCenter(double centre);
    double DCMwinWidth() const { return m_engine.DCMwinWidth; }
    void setDCMwinWidth(double width);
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
    // The tool code; a new tool forgets the magnifier's area and the line being drawn, and the polygon, freehand,
    // two-point line and angle tools start with an empty object of their kind.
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
    // The last measured length, in the units of DCMmmWid and DCMmmHt.
    double DCMlineMM() const { return m_engine.DCMlineMM; }
    // The signed area of the polygon (tool 6) or of the freehand curve (tool 7); 0 for other tools.
    double DCMarea() const;
    // X and Y of the current polygon's (tool 6) or freehand curve's (tool 7) topmost, bottommost, leftmost and
    // rightmost point, in image pixels; 0 for other tools and while the object has no point.
    int DCMxMin() const;
    int DCMyMin() const;
    int DCMxMax() const;
    int DCMyMax() const;
    int DCMxMostLeft() const;
    int DCMyMostLeft() const;
    int DCMxMostRight() const;
    int DCMyMostRight() const;
    // X and Y of that object's first and last point; -1 while it has no point, 0 for other tools.
    double DCMxFirstPoint() const;
    double DCMyFirstPoint() const;
    double DCMxLastPoint() const;
    double DCMyLastPoint() const;
    // The midpoint between the freehand curve's first and last point; -1 while it has no point.
    int DCMxBetween() const;
    int DCMyBetween() const;
    // The two-point line's end points as added; -1 for an end point it does not have yet.
    int DCMline2x1() const;
    int DCMline2y1() const;
    int DCMline2x2() const;
    int DCMline2y2() const;
    // The Simpson volume of the freehand contour along the two-point line (the long axis), in cubic units of
    // the pixel size; 0 without an axis. Reading it computes the discs (and draws them with DCMshowSimpson).
    double DCMvolumeSimpson();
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
    // The clean picture back, the current objects empty, the layer cleared and every drawing record dropped.
    void DCMClear();
    // Measures the segment between two pointer positions and draws it on the layer (nothing without a picture).
    void DCMlineDraw(int x1, int y1, int x2, int y2);
    // The two-point line tool with a line between two pointer positions: measured, drawn and recorded.
    void DCMline2Draw(int x1, int y1, int x2, int y2);
    // With the freehand tool, X or Y of the curve's point farthest from (x, y) (image pixels); else 0, and 0
    // while the curve has no point.
    int DCMxMoreDistant(int x, int y) const;
    int DCMyMoreDistant(int x, int y) const;
    // Disc i (0 .. 19) of the last Simpson volume: its radius, and its chord's start and end point (Y when `y`
    // is set, else X, in image pixels); -1 for another i.
    double DCMsegSimpson(int i) const;
    int DCMsegSimpson1(int i, bool y) const;
    int DCMsegSimpson2(int i, bool y) const;
    // The clean picture back (the frame as last built, in the window set now, without image operations), and
    // the imaging copy made from it.
    void DCMReset();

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
    // Tool commands (uDicomImage_tools.cpp): the tool, the layer's cursor and, for the drawing tools, a drawing
    // pending (the next finished drawing is recorded).
    void SelectNoTool();
    void SelectContrastTool();
    void SelectPanTool();
    void SelectMagnifyTool();
    void SelectLineTool();
    void SelectLineVerTool();
    void SelectLineHorTool();
    void SelectLine2Tool();
    void SelectPolygonTool();
    void SelectFreehandTool();
    void SelectAngleTool();
    void SelectMaskTool();
    // Text annotations: a click shows the edit where the text goes, Enter records it; a text is dragged along.
    void SelectTextTool();
    // The M-mode command: the vertical M-mode axis tool, then the axes reset.
    void SelectMModeTool();
    // No fixed axis positions (DCMxAxis, DCMyAxis) any more, and tool 0.
    void ResetMModeAxes();
    // The user chooses the drawing colour (DCMColor).
    void ChooseMaskColor();
    void ClearDrawings();
    // Whether new drawings go onto every frame.
    void SetLayers(bool allFrames);

    // ---- Drawings (uDicomImage_drawings.cpp) ----------------------------------------------------------------
    // A new layer of the picture control's size, transparent.
    void ClearDrawingLayer();
    // Draws the records of the slice shown onto the drawing layer.
    void DrawObjects();
    // Draws the records of a frame onto a picture of the picture control's size, as saved pictures show them.
    void DrawObjectsOnBitmap(QImage& bitmap, int frame) const;
    // Clears the layer and draws the records of the slice shown.
    void RedrawDrawingLayer();
    // Records the drawing of the current tool when one is pending (or `force`), on the frame shown and, with
    // the all-frames layer, on every other frame; then the selected record takes the new measurement.
    void AddDrawObject(bool force);
    // Shows a record's frame with its drawings and selects the record: its tool becomes the current one and
    // its object the tool's current object. An index outside DrawList only clears the layer.
    void HighlightDrawObject(int index);
    // Removes a record; nothing for an index outside DrawList.
    void DeleteDrawObject(int index);
    int GetDrawObjectCount() const;
    int CountDrawObjectsOfFrame(int frame) const;
    // A rectangle of control pixels in image pixels at the zoom.
    DrawRect ScreenRectToImage(const PictureRect& r) const;

    // ---- Imaging copy (the image-operation window) ---------------------------------------------------------
    const ImagingImage& ImagingCopy() const { return m_engine.ImagingCopy; }
    ImagingImage& ImagingCopy() { return m_engine.ImagingCopy; }
    const PictureHistograms& Histograms() const { return m_engine.Histograms; }
    // The picture shown becomes the imaging copy.
    void PictureToImaging();
    // The imaging copy becomes the picture shown; a 16-bit grey image's copy then turns 16-bit grey.
    void ImagingToPicture();
    // PictureToImaging and, with DCMCalculateHistogram, the histograms of the copy.
    void CalculateHistogram();
    void ClearFilterObjects();

    // Enter in the annotation edit records its text as a text drawing where the edit stands.
    void AnnotationEditKeyDown(int key);

    // The player's timer tick: the next slice, the first after the last.
    void TimerTimer();

    // ---- Rulers and calibration (uDicomImage_calibration.cpp) -------------------------------------------------
    TGraphicRuler* RulerHor() const { return GraphicRulerHor; }
    TGraphicRuler* RulerVer() const { return GraphicRulerVer; }
    // The scale button: both rulers step to their next division (pixels, inches, centimetres, picas and, while
    // the calibration's delta X is not 0, the calibration), from the last back to pixels; leaving picas they
    // take the calibration's deltas. Status panel 0 shows the division.
    void btnRulerScaleClick();
    // Clears the drawings and shows the calibration: without a region the rulers count pixels from 0 and the
    // units become "px"; with one its rectangle is drawn on the drawing layer, the rulers count its physical
    // units from its corner and the status bar shows the last line's extent in its units.
    void ShowCalibration();
    // The calibration stored in the archive for the image's SOP Instance UID, when there is one: its names, and
    // for each axis it has, the delta as the pixel size and the unit; status panel 9 shows its data type.
    // Nothing for an empty UID. Throws SqliteError when the archive cannot be read.
    void LoadStoredCalibration(const std::string& sopInstanceUid);
    // The text of a status panel (0 to 9).
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    // ---- The echocardiography steps' view of the window (uDicomImage_echo.cpp) ------------------------------
    std::string EchoFileName() const override;
    std::string CalibrationUnitsX() const override;
    std::string CalibrationUnitsY() const override;
    // Whether the wheel turns the frames (on at creation); off, the wheel scrolls the picture.
    void SetWheelPaging(bool on) override { m_wheelPaging = on; }
    bool WheelPaging() const { return m_wheelPaging; }
    void BringToFront() override;
    // --- end of the echocardiography steps' view ----------------------------------------------------------------

    TCalibration Calibration;
    DrawObjectList DrawList;  // drawing records of all frames, in creation order
    int SelectedDraw = -1;    // index into DrawList; -1 none
    FilterObjectList FilterList; // the image operations applied

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Delete removes the polygon's selected vertex.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // EngineHost
    PictureSize clientSize() const override;
    void pictureChanged(const Picture& picture, PictureSize control) override;
    void setCaption(const std::string& fileName) override;
    void prepareTools() override;
    bool keepsImagingCopy() const override { return true; }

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
    // The width and centre controls: an edit with its bar, the engine's setter and the bar's message.
    struct WindowEdit {
        QLineEdit* edit;
        QSlider* bar;
        void (DisplayEngine::*store)(double);
        WindowMessage message;
    };
    WindowEdit windowEditOf(const QLineEdit* edit) const;
    void trackBarMoved(const WindowEdit& e);
    void editTyped(const WindowEdit& e);
    void editFinished(const WindowEdit& e);
    void applyEditValue(const WindowEdit& e, int value);
    // The bars and edits show the window in force; `typing`, an edit the user is typing in, keeps its text.
    void showWindowValues(const QLineEdit* typing = nullptr);
    // Status panels 7 and 8: the last measured line's horizontal and vertical extent with their unit.
    void showLineExtents();
    // The picture as shown (overlay included) with the drawings of the slice shown.
    QImage pictureWithDrawings() const;
    ColorValue chooseColor(ColorValue current);

    // The drawing layer's cursors: the sight, the contrast drag, the pan, a text and a text being dragged.
    static constexpr Qt::CursorShape kSightCursor = Qt::CrossCursor;
    static constexpr Qt::CursorShape kContrastCursor = Qt::SizeAllCursor;
    static constexpr Qt::CursorShape kPanCursor = Qt::PointingHandCursor;
    static constexpr Qt::CursorShape kTextCursor = Qt::IBeamCursor;
    static constexpr Qt::CursorShape kTextDragCursor = Qt::DragMoveCursor;

    // The tools' current objects, new and empty in the colours of a load.
    void newCurrentObjects();
    // A tool's command: the tool, a drawing pending, the layer kept, the sight cursor.
    void selectDrawingTool(int tool);
    // The status texts of a pointer position: "x: ", "y: ", "hor: ", "ver: ".
    void showPointerTexts(QPoint p);
    // Measures a segment between pointer positions into LastLineHor, LastLineVer and DCMlineMM.
    void measureSegment(int x1, int y1, int x2, int y2);
    // The same between the two-point line's end points.
    void measureCurrentLine();
    // The mouse handlers' work for the drawing tools (which tell the main window nothing on a press), the
    // text tool, and the drags of contrast, magnifier and pan.
    void drawingMouseDown(Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint p);
    void textMouseDown(Qt::MouseButton button, QPoint p);
    void contrastMouseDown(QPoint p);
    void drawingMouseMove(Qt::MouseButtons held, QPoint p);
    void textMouseMove(QPoint p);
    void dragMouseMove(QPoint p);
    // The annotation's text rectangle on the layer, corners included.
    bool onAnnotation(QPoint p) const;
    // A status text of the length, angle or area measured now.
    void showMeasuredText(int panel, const char* label, double value);
    // The tool and its current objects, as the measurement properties read them.
    ToolObjects toolObjects() const;

    // Draws a tool's current object on the layer.
    template <class Object>
    void drawOnLayer(Object& object);
    // Paints on the drawing layer, the pen in DCMColor, solid, and the brush clear.
    void paintOnLayer(const std::function<void(QPainter&)>& paint);
    // The layer as DCMSaveImage kept it (a clear one when that was of another size).
    void restoreLayer();
    // A record drawn as DrawObjects draws it: with the objects' own drawing on the layer, their off-screen
    // drawing on a bitmap.
    void drawRecord(QPainter& painter, const TDrawObject& record, bool offscreen) const;
    // The shape of a line tool or of the mask in control pixels, as the tool draws it while dragging.
    void drawLive(QPainter& painter, int kind, const PictureRect& r) const;
    void appendRecord(const std::shared_ptr<TDrawObject>& record);
    // Removes the records the last click of a growing polygon or angle added.
    void dropGrowingGroup();
    // The selected record takes the current tool's measurement.
    void updateSelectedValue();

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
    TGraphicRuler* GraphicRulerHor = nullptr;
    TGraphicRuler* GraphicRulerVer = nullptr;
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
    bool m_wheelPaging = true;
    bool m_sights = false;
    int m_xAxis = 0;
    int m_yAxis = 0;
    QPoint m_pointer;

    // ---- Measurement state of the tools ----
    double LastLineHor = 0; // the last measured line's horizontal and vertical extent
    double LastLineVer = 0;
    QPoint TextGrab;        // the pointer's offset from the dragged text's corner
    std::shared_ptr<TiAnnotation> CurrentAnnotation;
    std::shared_ptr<TiPolygon> CurrentPolygon;
    std::shared_ptr<TiAngle> CurrentAngle;
    std::shared_ptr<TiLine> CurrentLine;
    std::shared_ptr<TiFreehand> CurrentFreehand;
    PictureRect MaskRect;   // the mask being drawn; Left -666 while only its start (Right, Bottom) is known
    QPoint FreehandLast;    // the last point added to the freehand curve
    FontAttributes AnnotationFont;
    bool DrawPending = false;  // the next finished drawing is recorded
    bool PolygonFirst = false; // the polygon's first click makes its record; later clicks replace it
    bool AngleFirst = false;
    bool AllFramesLayer = false;
    SimpsonDiscs m_simpson;
    // The records the last click of a growing polygon or angle added: the next click replaces them.
    std::vector<std::weak_ptr<TDrawObject>> m_growingGroup;
    // Drags: the pan's last screen position (x -1: no pan), whether a drag runs, and where a contrast drag
    // started with its window in angle form.
    QPoint PanStart{-1, -1};
    bool DragActive = false;
    QPoint m_contrastStart;
    ContrastAngleCentre m_contrastFrom;
};
