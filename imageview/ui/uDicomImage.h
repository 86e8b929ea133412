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
//     measurement properties and reads DCMvolumeSimpson with its discs; the image-operation window works through
//     the window's operation list (Operations(): FilterList and the imaging copy).
//
// The tools: the window hands the mouse over the picture and the Delete key to its tool controller
// (ToolController), which decides everything a tool does, and paints on the transparent drawing layer what the
// controller draws. Pointer positions are picture-control pixels, the layer's pixels; the tools keep image
// pixels (control pixel x 100 / DCMzoomPct, rounded). A finished drawing becomes a TDrawObject of DrawList and
// a row of the drawing chronology, on the frame shown or, with the all-frames layer, on every frame.
#include "frame/core/uMessages.h"
#include "imageview/engine/DisplayEngine.h"
#include "imageview/engine/EchoSteps.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/engine/OperationList.h"
#include "imageview/engine/ZoomCounter.h"
#include "imageview/engine/uCalibration.h"
#include "imageview/engine/uDrawingObject.h"
#include "imageview/engine/uFiltersObject.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/qt/ImageHostWidget.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CinePlayer;
class OperationProgressDialog;
class PanelStatusBar;
class QAction;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QScrollArea;
class QSlider;
class QTimer;
class QToolButton;
class TGraphicRuler;

// The DCM members of the names EchoImage declares (most of them those of ImageHostProperties) are its
// implementation for the echocardiography steps.
class TDicomImage final : public ImageHostWidget<EchoImage> {
    Q_OBJECT
public:
    // Messages of the engine and of saving go to `messages`.
    explicit TDicomImage(MessageSink& messages, QWidget* parent = nullptr);
    ~TDicomImage() override;

    // ---- Published properties (the ones that only read or store: ImageHostProperties) ----------------------
    // Writing the file name loads the file and fits the window to it.
    QString DCMfilename() const;
    void setDCMfilename(const QString& name);
    // After a quiet try (DCMerrorRead set) that failed: what the readers and decoders said of the cause, for the
    // caller to tell in its own message; empty otherwise.
    const std::string& LoadRefusalCause() const { return m_engine.RefusalCause; }
    // Writing the slice shows it; a value above the count is ignored, one below 1 shows 1.
    void setDCMslice(int slice) override;
    // Writing the window redraws the picture.
    void setDCMwinCenter(double centre);
    void setDCMwinWidth(double width);
    void setDCMuseRecommendedContrast(bool on);
    // The pixel width and height (the measurements' units per pixel; the tools' current polygon and freehand
    // curve take them too).
    void setDCMmmWid(double mm);
    void setDCMmmHt(double mm);
    void setDCMzoomPct(int percent);
    void setDCMbestFitZoom(bool on) { m_engine.SetBestFitZoom(on); }
    void setDCMsmoothOn(bool on) { m_engine.SetSmoothOn(on); }
    void setDCMcolorScheme(int scheme);
    void setDCMoverlayOn(bool on);
    void setDCMoverlayColor(int colour);
    // Only the columns redisplay.
    void setDCMmosaicCols(int cols);
    // Drawing and mask colours (0x00BBGGRR, white at load); a negative value lets the user choose one.
    ColorValue DCMColor() const { return m_tools.DCMColor; }
    void setDCMColor(ColorValue colour);
    void setDCMshapeColor(ColorValue colour);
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
    void DCMSaveImage() override;
    // A fresh drawing layer: the drawings of the frame shown alone.
    void DCMrestoreImage() override;
    // The picture without drawings (the frame's clean picture with its operations), the current objects
    // empty, the layer cleared, every drawing record dropped and no measured line.
    void DCMClear() override;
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
    // Speed 0 (slowest) to 100: the timer's interval becomes 101 - speed milliseconds, 16 at least.
    void SetPlayerSpeed(int speed);
    // Whether the player plays (from Play to Pause or Stop, held while an image operation runs).
    bool Playing() const;
    // The main window's Pause command: its keys reach the player also while an image operation's progress box
    // holds every other command back.
    void SetPauseAction(QAction* pause);
    // The zoom steps by 10 from 10 to 500 percent.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // Fits the window to the image (FittedWindowSize, within the MDI area); a maximised or minimised window is
    // fitted when it is restored.
    void ResizeWindow();
    void ToggleRulers();
    void ToggleControlsPanel();
    // The window width and centre the file loaded with.
    void ResetWindowLevel();
    // Tool commands (ToolController): the tool, the layer's cursor and, for the drawing tools, a drawing
    // pending (the next finished drawing is recorded).
    void SelectNoTool() { m_tools.SelectNoTool(); }
    void SelectContrastTool() { m_tools.SelectContrastTool(); }
    void SelectPanTool() { m_tools.SelectPanTool(); }
    void SelectMagnifyTool() { m_tools.SelectMagnifyTool(); }
    void SelectLineTool() { m_tools.SelectLineTool(); }
    void SelectLineVerTool() { m_tools.SelectLineVerTool(); }
    void SelectLineHorTool() { m_tools.SelectLineHorTool(); }
    void SelectLine2Tool() { m_tools.SelectLine2Tool(); }
    void SelectPolygonTool() { m_tools.SelectPolygonTool(); }
    void SelectFreehandTool() override { m_tools.SelectFreehandTool(); }
    void SelectAngleTool() { m_tools.SelectAngleTool(); }
    void SelectMaskTool() { m_tools.SelectMaskTool(); }
    // Text annotations: a click shows the edit where the text goes, Enter records it; a text is dragged along.
    void SelectTextTool() { m_tools.SelectTextTool(); }
    // The M-mode command: the vertical M-mode axis tool, then the axes reset.
    void SelectMModeTool() { m_tools.SelectMModeTool(); }
    // No fixed axis positions (DCMxAxis, DCMyAxis) any more, and tool 0.
    void ResetMModeAxes() override { m_tools.ResetMModeAxes(); }
    // The user chooses the drawing colour (DCMColor).
    void ChooseMaskColor() { setDCMColor(-1); }
    void ClearDrawings() { DCMClear(); }
    // Whether new drawings go onto every frame.
    void SetLayers(bool allFrames) { m_tools.AllFramesLayer = allFrames; }

    // ---- Drawings (the records are the tool controller's) ----------------------------------------------------
    // A new layer of the picture control's size, transparent.
    void ClearDrawingLayer();
    // Draws the records of the slice shown onto the drawing layer.
    void DrawObjects() { m_tools.DrawObjects(); }
    // Draws the records of a frame onto a picture of the picture control's size, as saved pictures show them.
    void DrawObjectsOnBitmap(QImage& bitmap, int frame) const;
    // Clears the layer and draws the records of the slice shown.
    void RedrawDrawingLayer();
    void AddDrawObject(bool force) { m_tools.AddDrawObject(force); }
    void HighlightDrawObject(int index) { m_tools.HighlightDrawObject(index); }
    void DeleteDrawObject(int index) { m_tools.DeleteDrawObject(index); }
    int GetDrawObjectCount() const { return m_tools.GetDrawObjectCount(); }
    int CountDrawObjectsOfFrame(int frame) const { return m_tools.CountDrawObjectsOfFrame(frame); }
    // A rectangle of control pixels in image pixels at the zoom.
    DrawRect ScreenRectToImage(const PictureRect& r) const { return ::ScreenRectToImage(r, DCMzoomPct()); }

    // The whole picture as the control shows it, overlay included (what is saved and copied); null, after a
    // message, when it is too large to make at once.
    QImage WholeShownPicture();

    // ---- Image operations and the imaging copy (the image-operation window) ---------------------------------
    OperationList& Operations() { return m_operations; }
    const ImagingImage& ImagingCopy() const { return m_engine.ImagingCopy; }
    ImagingImage& ImagingCopy() { return m_engine.ImagingCopy; }
    const PictureHistograms& Histograms() const { return m_engine.Histograms; }
    // The picture shown becomes the imaging copy.
    void PictureToImaging() { m_operations.PictureToImaging(); }
    // The imaging copy becomes the picture shown; a 16-bit grey image's copy then turns 16-bit grey.
    void ImagingToPicture() { m_operations.ImagingToPicture(); }
    // PictureToImaging and, with DCMCalculateHistogram, the histograms of the copy.
    void CalculateHistogram() { m_operations.CalculateHistogram(); }
    void ClearFilterObjects() { m_operations.Records.clear(); }

    // Enter in the annotation edit records its text as a text drawing where the edit stands.
    void AnnotationEditKeyDown(int key);

    // The player's timer tick: the next slice, the first after the last.
    void TimerTimer();

signals:
    // Another frame is shown (the player, the frame commands, the wheel, a drawing's frame).
    void FrameShown(int frame);

public:

    // ---- Rulers and calibration (uDicomImage_calibration.cpp) -------------------------------------------------
    TGraphicRuler* RulerHor() const { return GraphicRulerHor; }
    TGraphicRuler* RulerVer() const { return GraphicRulerVer; }
    // The scale button: both rulers step to their next division (pixels, inches, centimetres, picas and, while
    // the calibration's delta X is not 0, the calibration), from the last back to pixels; leaving picas they
    // take the calibration's deltas. Status panel 0 shows the division.
    void btnRulerScaleClick();
    // Clears the drawings and shows the calibration: without a region the rulers count pixels from 0 and the
    // units become "px"; with one its rectangle is drawn on the drawing layer and the rulers count its physical
    // units from its corner. The last line's extents are gone with the drawings.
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
    DrawObjectList& DrawList = m_tools.DrawList;        // drawing records of all frames, in creation order
    int& SelectedDraw = m_tools.SelectedDraw;            // index into DrawList; -1 none
    FilterObjectList& FilterList = m_operations.Records; // the image operations applied

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // EngineHost
    void pictureChanged(const Picture& picture, PictureSize control) override;
    void setCaption(const std::string& fileName) override;
    bool keepsImagingCopy() const override { return true; }
    bool quietTriesKeepTheCause() const override { return true; }
    void pictureRebuilt() override;

    // ToolHost (uDicomImage_tools.cpp): the layer, the status bar, the chronology, the main window's messages.
    ImageControl* drawingSurface() const override { return ImageDrawing; }
    int32_t drawingZoom() const override { return m_engine.DCMzoomPct; }
    void keepDrawing() override { DCMSaveImage(); }
    void restoreDrawing() override;
    void clearDrawing() override { ClearDrawingLayer(); }
    PictureSize textExtent(const FontAttributes& font, const std::string& text) const override;
    void setToolCursor(ToolCursor cursor) override;
    void showStatus(int panel, const std::string& text) override;
    void notify(ToolNotice notice) override;
    void editTextAt(PixelPoint pointer) override;
    void showFrame(int32_t frame) override;
    void recordAdded(const std::shared_ptr<TDrawObject>& record) override;
    void topRecordRemoved() override;
    void selectedValueChanged(double value) override;
    void recordsCleared() override;
    void magnify(PixelPoint pointer) override;
    void endMagnifier() override;
    void changeWindow(const std::function<void()>& change) override;

    // Makes the part `area` of the picture control (the picture at the zoom, the overlay's labels on it) and, when
    // the layer covered another part, a layer of this part with the frame's drawings.
    void showArea(const QRect& area);
    // The scroll box's view moved or changed size: the part now in view is made when it is not yet.
    void viewMoved();
    // The overlay's labels drawn on an image of the part at `origin` of the picture control.
    void drawOverlay(QImage& image, QPoint origin) const;

    // The mouse over the picture and the layer: the tool controller's, and the main window hears of the pointer
    // coming and going.
    ToolPointer pointerAt(QPoint control) const;
    void mouseDoubleClicked(QPoint p);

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
    // The frame shown changed: the drawing layer shows its records (and the tools start again from them), and
    // those who follow the frame hear of it.
    void frameChanged();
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
    // The picture as shown (overlay included) with the drawings of the slice shown.
    QImage pictureWithDrawings();
    // The outline of the ultrasound region shown (ShowCalibration) on the drawing layer.
    void drawRegionOutline();
    ColorValue chooseColor(ColorValue current);

    MessageSink& m_messages;
    OperationList m_operations{m_engine, m_tools};
    std::unique_ptr<CinePlayer> m_player;
    std::unique_ptr<OperationProgressDialog> m_waiter;
    std::unique_ptr<ImageMouseHandler> m_mouse;
    // Kept as plain objects: they are compared while they may be in the middle of going away.
    QPointer<QObject> m_frame; // the QMdiSubWindow
    QPointer<QObject> m_area;  // its QMdiArea
    bool m_closed = false;
    bool m_fitOwed = false; // ResizeWindow came while the window was maximised or minimised

    QWidget* PanelControls = nullptr;
    QSlider* TrackBarWindow = nullptr;
    QLineEdit* EditWindow = nullptr;
    QSlider* TrackBarLevel = nullptr;
    QLineEdit* EditLevel = nullptr;
    QWidget* GridPanel = nullptr;
    QToolButton* btnRulerScale = nullptr;
    TGraphicRuler* GraphicRulerHor = nullptr;
    TGraphicRuler* GraphicRulerVer = nullptr;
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
    int m_cineInterval = kCineIntervalFloor;
    QImage m_layerBackup; // the drawing layer as DCMSaveImage kept it
    QPoint m_layerBackupOrigin; // where it lies in the picture control
    int m_layerZoom = 0;        // the zoom the drawing layer was made at
    std::optional<PictureRect> m_regionShown; // the bounds of the ultrasound region shown, image pixels
    bool m_wheelPaging = true;
};
