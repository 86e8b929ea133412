/*
 * Builds the image window's Qt form in code and wires its sliders, edits, scroll bars, ruler
 * button and cine timer through connectGuarded, which takes the message sink and a command name
 * for each connection. It follows the QMdiSubWindow and QMdiArea it sits in, so it can send the
 * main window its activation, deactivation and closing messages. The display engine calls
 * pictureChanged. The window then sizes the scroll content and renders only the part in view,
 * remaking the drawing layer when the layer's part or zoom no longer matches. Property setters
 * store into the engine or tool controller, then redisplay or refresh the controls.
 */
#include "imageview/ui/uDicomImage.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/CineTimer.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/ToolMouse.h"
#include "imageview/ui/CustomRuler.h"
#include "imageview/ui/OperationProgressDialog.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/ui/PanelStatusBar.h"
#include "imageview/qt/PictureImage.h"
#include "imageview/qt/QPainterCanvas.h"
#include "platform/Numbers.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kStatusBarHeight = 19;

// Turns engine text into a QString with QString::fromStdString.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TDicomImage::TDicomImage(MessageSink& messages, QWidget* parent)
    : ImageHostWidget(messages, ToolStyle{.records = true}, parent), m_messages(messages)
{
    // The mouse handler must exist before buildForm, because both picture controls there are built
    // on *m_mouse.
    auto mouse = std::make_unique<ToolMouse>(m_tools, [this](QPoint p) { return pointerAt(p); });
    mouse->OnEnter = [] { SendMessageToMain(WM_IMAGE_MOUSE_ENTER); };
    mouse->OnLeave = [] { SendMessageToMain(WM_IMAGE_MOUSE_LEAVE); };
    mouse->OnDoubleClick = [this](QPoint p) { mouseDoubleClicked(p); };
    m_mouse = std::move(mouse);
    buildForm();
    // The progress dialog takes the player, which buildForm creates, so this must follow
    // buildForm.
    m_waiter = std::make_unique<OperationProgressDialog>(this, m_player.get());
    m_operations.SetWaiter(m_waiter.get());
    // FormCreate runs last because it uses the status bar, the rulers, the annotation edit and the
    // drawing layer built above.
    FormCreate();
}

TDicomImage::~TDicomImage()
{
    // The picture controls call back into this window: they go while it is still whole.
    m_player->Pause();
    // Members are destroyed after this body and child widgets only in ~QWidget, later still.
    // Deleting the scroll content here removes both picture controls while m_mouse, which they
    // hold by reference, still exists.
    delete ImageArea;
}

void TDicomImage::buildForm()
{
    setObjectName("DicomImage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PanelControls = new QWidget(this);
    PanelControls->setObjectName("PanelControls");
    PanelControls->setFixedHeight(kControlPanelHeight);
    auto* controls = new QHBoxLayout(PanelControls);
    controls->setContentsMargins(2, 1, 2, 1);
    // Bars start at 0 to 100; armTrackBars gives them the loaded frame's ranges.
    auto makeBar = [this](const char* name) {
        auto* bar = new QSlider(Qt::Horizontal, PanelControls);
        bar->setObjectName(name);
        bar->setRange(0, 100);
        return bar;
    };
    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit("0", PanelControls);
        edit->setObjectName(name);
        edit->setFixedWidth(60);
        return edit;
    };
    TrackBarWindow = makeBar("TrackBarWindow");
    EditWindow = makeEdit("EditWindow");
    TrackBarLevel = makeBar("TrackBarLevel");
    EditLevel = makeEdit("EditLevel");
    for (QWidget* w : {static_cast<QWidget*>(TrackBarWindow), static_cast<QWidget*>(EditWindow),
                       static_cast<QWidget*>(TrackBarLevel), static_cast<QWidget*>(EditLevel)})
        controls->addWidget(w);
    // Each edit finds its bar, setter and message through windowEditOf. The bar's moves, the
    // user's typing and the end of editing each reach their own handler with that WindowEdit.
    for (QLineEdit* edit : {EditWindow, EditLevel}) {
        const CommandName what = edit == EditWindow ? CommandName(9956, "Window width") : CommandName(9957, "Window level");
        connectGuarded(m_messages, windowEditOf(edit).bar, &QSlider::valueChanged, this, what,
                [this, edit] { trackBarMoved(windowEditOf(edit)); });
        connectGuarded(m_messages, edit, &QLineEdit::textEdited, this, what, [this, edit] { editTyped(windowEditOf(edit)); });
        connectGuarded(m_messages, edit, &QLineEdit::editingFinished, this, what,
                [this, edit] { editFinished(windowEditOf(edit)); });
    }
    column->addWidget(PanelControls);

    // The grid: the scale button and the rulers in the first row and column (hidden, they take no room), the
    // scroll box in the other cell.
    GridPanel = new QWidget(this);
    GridPanel->setObjectName("GridPanel");
    auto* grid = new QGridLayout(GridPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    btnRulerScale = new QToolButton(GridPanel);
    btnRulerScale->setObjectName("btnRulerScale");
    btnRulerScale->setFixedSize(kRulerColumnWidth, kRulerRowHeight);
    connectGuarded(m_messages, btnRulerScale, &QToolButton::clicked, this, btnRulerScale, &TDicomImage::btnRulerScaleClick);
    GraphicRulerHor = new TGraphicRuler(GridPanel);
    GraphicRulerHor->setObjectName("GraphicRulerHor");
    GraphicRulerHor->setFixedHeight(kRulerRowHeight);
    GraphicRulerVer = new TGraphicRuler(GridPanel);
    GraphicRulerVer->setObjectName("GraphicRulerVer");
    GraphicRulerVer->setFixedWidth(kRulerColumnWidth);
    GraphicRulerVer->setDirection(rdVertical);
    for (TGraphicRuler* ruler : {GraphicRulerHor, GraphicRulerVer})
        ruler->setBackColor(palette().color(QPalette::Button));
    ScrollBox = new QScrollArea(GridPanel);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setBackgroundRole(QPalette::Window);
    QPalette black = ScrollBox->palette();
    black.setColor(QPalette::Window, Qt::black);
    ScrollBox->setPalette(black);
    ScrollBox->viewport()->setAutoFillBackground(true);
    // The filter lets eventFilter take the viewport's wheel and resize events before the scroll
    // area handles them.
    ScrollBox->viewport()->installEventFilter(this);
    // Either scroll bar moving may bring an unrendered part of the picture into view.
    for (QScrollBar* bar : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        connectGuarded(m_messages, bar, &QScrollBar::valueChanged, this, bar, [this] { viewMoved(); });
    grid->addWidget(btnRulerScale, 0, 0);
    grid->addWidget(GraphicRulerHor, 0, 1);
    grid->addWidget(GraphicRulerVer, 1, 0);
    grid->addWidget(ScrollBox, 1, 1);
    // Only row 1 and column 1 stretch, so the scroll box takes all spare room and the hidden
    // rulers take none.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(GridPanel, 1);

    // The picture and, on top of it, the transparent drawing layer; both stretch their pictures.
    ImageArea = new QWidget;
    ImageArea->setObjectName("ImageArea");
    Image = new ImageControl(*m_mouse, ImageArea);
    Image->setObjectName("Image");
    // Made after Image, so as the later sibling it is painted on top of the picture.
    ImageDrawing = new ImageControl(*m_mouse, ImageArea);
    ImageDrawing->setObjectName("ImageDrawing");
    // Hidden until the text tool calls for it.
    AnnotationEdit = new QLineEdit(ImageArea);
    AnnotationEdit->setObjectName("AnnotationEdit");
    AnnotationEdit->hide();
    ScrollBox->setWidget(ImageArea);

    // Ten widths, one per status panel, 0 to 9.
    StatusBar = new PanelStatusBar({70, 50, 50, 60, 60, 60, 80, 100, 100, 50}, kStatusBarHeight, this);
    StatusBar->setObjectName("StatusBar");
    column->addWidget(StatusBar);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // The player drives the timer created just above; its ticks reach TimerTimer.
    m_player = std::make_unique<CinePlayer>(*Timer);
    connectGuarded(m_messages, Timer, &QTimer::timeout, this, {412, "Play"}, &TDicomImage::TimerTimer);
}

void TDicomImage::FormCreate()
{
    btnRulerScale->setToolTip(LangQText(137, "Change the rulers' unit"));
    m_zoomCounter.reset();
    m_cineInterval = kCineIntervalFloor;
    // Panel 0 shows the rulers' division and panel 1 the zoom counter's percent.
    StatusBar->setPanelText(0, GraphicRulerHor->GetDivisionsName());
    StatusBar->setPanelText(1, QString::number(m_zoomCounter.Percent) + "%");
    setDCMtool(0);
    setDCMYBRflag(true);
    // Rulers hidden: their column and row take no room.
    btnRulerScale->hide();
    GraphicRulerHor->hide();
    GraphicRulerVer->hide();
    ResetMModeAxes();
    // The tools keep a pointer to this window's Calibration member, valid as long as the window.
    m_tools.SetCalibration(&Calibration);
    m_engine.LayerBackup.emplace();
    // Unarmed until a loaded file that is not a plain image file arms the bars.
    TrackBarsArmed = false;
    AnnotationEdit->installEventFilter(this);
    ImageDrawing->setFocusPolicy(Qt::ClickFocus); // the Delete key reaches the window
    setToolCursor(ToolCursor::Sight);
}

// ---- The frame and its messages -------------------------------------------------------------------------

bool TDicomImage::event(QEvent* event)
{
    // Reparenting into a subwindow attaches to it; any other parent casts to null and only
    // detaches.
    if (event->type() == QEvent::ParentChange)
        attachToFrame(qobject_cast<QMdiSubWindow*>(parentWidget()));
    return QWidget::event(event);
}

void TDicomImage::attachToFrame(QMdiSubWindow* newFrame)
{
    if (m_frame == newFrame)
        return;
    // The old frame's connections and filter are dropped, so a frame left behind no longer reaches
    // this window.
    if (m_frame) {
        disconnect(m_frame, nullptr, this, nullptr);
        m_frame->removeEventFilter(this);
    }
    m_frame = newFrame;
    if (!newFrame)
        return;
    connectGuarded(m_messages, newFrame, &QMdiSubWindow::windowStateChanged, this, newFrame, &TDicomImage::frameStateChanged);
    // Filtering the frame lets eventFilter see its own reparenting into an area and presses on its
    // border or caption.
    newFrame->installEventFilter(this);
    attachToArea();
}

// Activation is told once the area has made this window its active one, so that the main window finds it
// active; by then the window that was active before has told its deactivation.
void TDicomImage::attachToArea()
{
    QMdiArea* area = frame() ? frame()->mdiArea() : nullptr;
    if (area == m_area)
        return;
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (area)
        connectGuarded(m_messages, area, &QMdiArea::subWindowActivated, this, frame(), [this](QMdiSubWindow* active) {
            // Only this window's own subwindow counts, and nothing is sent once closeEvent has
            // run.
            if (active && static_cast<QObject*>(active) == m_frame && !m_closed)
                SendMessageToMain(WM_IMAGE_ACTIVATED);
        });
}

void TDicomImage::frameStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    // Deactivation is sent only on the change from active to inactive. After closing it is
    // suppressed because closeEvent has already sent it.
    if (!m_closed && oldState.testFlag(Qt::WindowActive) && !newState.testFlag(Qt::WindowActive))
        SendMessageToMain(WM_IMAGE_DEACTIVATED);
    // The subwindow has its normal geometry back by now.
    if (m_fitOwed && !(newState & (Qt::WindowMaximized | Qt::WindowMinimized)))
        ResizeWindow();
}

bool TDicomImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame) {
        if (event->type() == QEvent::ParentChange)
            attachToArea();
        // A press on the frame or the caption counts as the user's activity; the frame then does its own.
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (press) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Left presses and double clicks count, but a right button only on its press, not its
            // double click.
            const bool button = mouse->button() == Qt::LeftButton ||
                                (mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress);
            // Presses in frame coordinates outside this widget's geometry fall on the frame's
            // border or caption.
            if (button && !geometry().contains(mouse->position().toPoint()))
                SendMessageToMain(WM_USER_ACTIVITY);
        }
    } else if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel && m_wheelPaging) {
        // Returning true keeps the scroll area from also scrolling the picture.
        wheelEvent(static_cast<QWheelEvent*>(event)); // the wheel pages frames instead of scrolling
        return true;
    } else if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) {
        // A larger viewport may show picture that is not yet rendered.
        runGuarded(&m_messages, {}, [this] { viewMoved(); });
    } else if (watched == AnnotationEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        AnnotationEditKeyDown(key);
        // Return and Enter are consumed once handled; every other key goes on to the edit.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return QWidget::eventFilter(watched, event);
}

void TDicomImage::closeEvent(QCloseEvent* event)
{
    // m_closed makes a repeated close send nothing more. Deactivation is sent before the closed
    // message.
    if (!m_closed) {
        m_closed = true;
        m_player->Pause();
        SendMessageToMain(WM_IMAGE_DEACTIVATED);
        SendMessageToMain(WM_IMAGE_CLOSED);
    }
    event->accept();
}

QMdiSubWindow* TDicomImage::frame() const
{
    // Null when the frame has gone, since the QPointer then holds null, or when it is not a
    // subwindow.
    return qobject_cast<QMdiSubWindow*>(m_frame.data());
}

QWidget* TDicomImage::outerWindow()
{
    if (QMdiSubWindow* f = frame())
        return f;
    return this;
}

// ---- The engine's host ----------------------------------------------------------------------------------

void TDicomImage::pictureChanged(const Picture&, PictureSize control)
{
    // The content, picture and layer all take the control's size, so layer pixels line up with
    // picture pixels.
    const QSize size(control.width, control.height);
    ImageArea->resize(size);
    Image->resize(size);
    ImageDrawing->resize(size);
    showArea(areaToShow(control));
}

void TDicomImage::showArea(const QRect& area)
{
    // A null image, when the part could not be made, gets no overlay.
    QImage image = RenderedArea(*Image, area);
    if (!image.isNull()) // the labels go onto the picture itself, so they are part of saved and copied pictures
        drawOverlay(image, area.topLeft());
    Image->setPicture(std::move(image), area.topLeft());
    // The layer is remade for the new part, or when the zoom differs from the one it was made at.
    // It is then kept with DCMSaveImage so the tools restore from it.
    if (ImageDrawing->area() != Image->area() || m_layerZoom != m_engine.DCMzoomPct) {
        RedrawDrawingLayer();
        DCMSaveImage();
    }
}

void TDicomImage::drawOverlay(QImage& image, QPoint origin) const
{
    QPainter painter(&image);
    // Translating first, then scaling, maps an overlay point p to p × scale − origin. For example,
    // with scale 2 and origin (200,100), (150,80) lands at (100,60) in the part's image.
    painter.translate(-origin);
    const QPointF scale = SurfaceScale(m_engine.ControlSize(), m_engine.ZoomedPictureSize());
    painter.scale(scale.x(), scale.y());
    QPainterCanvas canvas(painter);
    m_engine.OverlayData(canvas);
}

void TDicomImage::viewMoved()
{
    // Nothing is rendered with no picture, or when the part shown already covers the view.
    if (!m_engine.picture().empty() && !showsTheView(Image->area()))
        showArea(areaToShow(m_engine.ControlSize()));
}

QImage TDicomImage::WholeShownPicture()
{
    // Origin (0,0): the whole control, with no shift.
    return WholeShown(*Image, [this](QImage& image) { drawOverlay(image, {}); });
}

// Clearing and the magnifier go back to the picture as built now; the frame keeps its operations.
void TDicomImage::pictureRebuilt()
{
    m_engine.KeepCleanCopies(false);
    m_operations.PictureRebuilt();
}

void TDicomImage::setCaption(const std::string& fileName)
{
    setWindowTitle(PathToQString(fileName));
}

// ---- Properties -----------------------------------------------------------------------------------------

QString TDicomImage::DCMfilename() const
{
    return PathToQString(m_engine.FileName);
}

void TDicomImage::setDCMfilename(const QString& name)
{
    const std::string path = QStringToPath(name);
    // The load's window width and centre are kept for ResetWindowLevel, and panel 2 starts at
    // slice 1 of the count.
    m_engine.LoadData(path);
    m_loadWidth = m_engine.DCMwinWidth;
    m_loadCenter = m_engine.DCMwinCenter;
    StatusBar->setPanelText(2, qs(SliceText(1, DCMimageSlices())));
    // Only files that are not plain image files get bar ranges from their values.
    if (!IsImageFile(path))
        armTrackBars();
    ResizeWindow();
    // The layer is cleared before DCMSaveImage, so the tools' restore copy is an empty layer.
    ClearDrawingLayer();
    DCMSaveImage();
}

// The bars span the loaded frame's values; showWindowValues widens them to hold the window shown.
void TDicomImage::armTrackBars()
{
    // The flag is false while setRange runs. A clamped value can emit valueChanged then, and it
    // comes while the bars count as unarmed.
    TrackBarsArmed = false;
    const SliderRange width = WidthBarRange(m_engine.SliceMin, m_engine.SliceMax);
    const SliderRange centre = CentreBarRange(m_engine.SliceMin, m_engine.SliceMax);
    TrackBarWindow->setRange(width.min, width.max);
    TrackBarLevel->setRange(centre.min, centre.max);
    TrackBarsArmed = true;
    showWindowValues();
}

void TDicomImage::setDCMwinCenter(double centre)
{
    m_engine.SetWinCenter(centre);
    showWindowValues();
}

void TDicomImage::setDCMwinWidth(double width)
{
    m_engine.SetWinWidth(width);
    showWindowValues();
}

void TDicomImage::setDCMslice(int slice)
{
    const int shown = m_engine.DCMslice;
    // A refused slice leaves everything as it was.
    if (!m_engine.ShowSlice(slice))
        return;
    showSliceText();
    // The layer and listeners hear only of a real change. Asking for the slice already shown, even
    // after clamping, changes no frame.
    if (m_engine.DCMslice != shown)
        frameChanged();
}

// The records of another frame, and none of the frame shown before: what the tools drew there and kept (the
// layer they start again from) goes too.
void TDicomImage::frameChanged()
{
    // The old frame's kept layer must not be restored over the new frame; RedrawDrawingLayer and
    // DCMSaveImage make and keep a new one.
    m_layerBackup = {}; // kept again below: the layer is made anew in place
    RedrawDrawingLayer();
    DCMSaveImage();
    // Emitted after the layer shows the new frame's records.
    emit FrameShown(m_engine.DCMslice);
}

void TDicomImage::showSliceText()
{
    StatusBar->setPanelText(2, qs(SliceText(m_engine.DCMslice, DCMimageSlices())));
}

void TDicomImage::setDCMuseRecommendedContrast(bool on)
{
    m_engine.DCMuseRecommendedContrast = on;
    const int shown = m_engine.DCMslice;
    m_engine.DCMslice = 0;
    m_engine.DisplayImage(false, shown, -1, 0);
}

void TDicomImage::setDCMmmWid(double mm)
{
    m_engine.Header.XMm = mm;
    // The tools' current polygon and freehand curve measure with the same pixel width.
    m_tools.CurrentPolygon->SetSx(mm);
    m_tools.CurrentFreehand->SetSx(mm);
}

void TDicomImage::setDCMmmHt(double mm)
{
    m_engine.Header.YMm = mm;
    m_tools.CurrentPolygon->SetSy(mm);
    m_tools.CurrentFreehand->SetSy(mm);
}

// The layer follows with the picture (showArea).
void TDicomImage::setDCMzoomPct(int percent)
{
    m_engine.SetZoomPct(percent);
}

void TDicomImage::setDCMcolorScheme(int scheme)
{
    m_engine.DCMcolorScheme = scheme;
    // The scheme is rebuilt from the new value before the picture is redisplayed with it.
    m_engine.ColorScheme();
    m_engine.Redisplay();
}

void TDicomImage::setDCMoverlayOn(bool on)
{
    m_engine.DCMoverlayOn = on;
    m_engine.Redisplay();
}

void TDicomImage::setDCMoverlayColor(int colour)
{
    m_engine.DCMoverlayColor = colour;
    m_engine.Redisplay();
}

void TDicomImage::setDCMmosaicCols(int cols)
{
    m_engine.DCMmosaicCols = cols;
    m_engine.Redisplay();
}

void TDicomImage::Set_DCMmosaicX(int rows, int cols, int firstSlice, int lastSlice)
{
    m_engine.DCMmosaicRows = rows;
    m_engine.DCMmosaicCols = cols;
    m_engine.DCMmosaicFirstSlice = firstSlice;
    m_engine.DCMmosaicLastSlice = lastSlice;
    m_engine.Redisplay();
}

ColorValue TDicomImage::chooseColor(ColorValue current)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(current), this);
    // Packs the choice as 0x00BBGGRR: red (255,128,0) becomes 0x000080FF. A cancelled dialog gives
    // an invalid colour, and the current one is kept.
    return chosen.isValid() ? chosen.red() | chosen.green() << 8 | chosen.blue() << 16 : current;
}

void TDicomImage::setDCMColor(ColorValue colour)
{
    // A negative colour opens the chooser, starting from the current drawing colour.
    m_tools.DCMColor = colour < 0 ? chooseColor(m_tools.DCMColor) : colour;
}

void TDicomImage::setDCMshapeColor(ColorValue colour)
{
    m_tools.DCMshapeColor = colour < 0 ? chooseColor(m_tools.DCMshapeColor) : colour;
}

QString TDicomImage::DCMversionInfo() const
{
    return "kaDicom Component - Version 01.00.00";
}

int TDicomImage::WindowWidth() const
{
    return WindowWidthFor(DCMimageWid());
}

int TDicomImage::WindowHeight() const
{
    // The height counts the control panel only while it is shown.
    return WindowHeightFor(DCMimageHt(), !PanelControls->isHidden());
}
