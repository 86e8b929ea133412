/*
 * The previewer's main window: a black form whose bottom strip holds glyph buttons, the window
 * width and centre sliders and digit displays, over a TkaDicom image control that fills the rest.
 * Files come from the start argument, the open dialog, or by stepping through FilesList, the
 * listing of CurrentFolder. Walks through a folder load quietly (DCMerrorRead set) and stop at the
 * first file the control shows. Each shown load goes through imageOpened, which sets the zoom
 * display, the frame counters and the slider ranges from the control. The cine timer drives
 * CinePlayer, whose ticks advance the control's frame with wrap-around.
 */
#include "preview/ui/uMainForm.h"

#include "imageview/qt/CineTimer.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/DrawnIcon.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/WaitCursor.h"
#include "platform/Numbers.h"
#include "preview/core/ControlRules.h"
#include "preview/core/FolderListing.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The client size the strip was laid out for; FormResize centres the inner panel against this
// width.
constexpr int kClientWidth = 783;
constexpr int kClientHeight = 607;
// Height of the bottom strip; the image control gets the form's height minus this.
constexpr int kStripHeight = 51;
// FormResize places Panel at 57 + (width - 783) / 2, so a form 983 wide puts it at 157 and one 683
// wide at 7.
constexpr int kPanelLeft = 57; // the inner panel's place at the designed width; it keeps its centre
// Block colours in the control's 0x00BBGGRR form, so 0x00FFFF is full red and green, which is
// yellow.
constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kYellow = 0x00FFFF;
constexpr ColorValue kBlack = 0x000000;

// The glyphs, on DrawnIcon's 16 x 16 grid, in light grey on the black buttons.
constexpr const char* kGlyphOpen = "c #c8c8c8;p 1 4 6 4 7 6 15 6 15 13 1 13";
constexpr const char* kGlyphOpenPrevious = "c #c8c8c8;p 3 6 8 6 9 8 14 8 14 14 3 14;f 8 1 4 4 8 7";
constexpr const char* kGlyphOpenNext = "c #c8c8c8;p 2 6 7 6 8 8 13 8 13 14 2 14;f 9 1 13 4 9 7";
constexpr const char* kGlyphZoomIn = "c #c8c8c8;e 7 7 5 5;l 11 11 15 15;l 4 7 10 7;l 7 4 7 10";
constexpr const char* kGlyphZoomNo = "c #c8c8c8;e 7 7 5 5;l 11 11 15 15;l 5 5 9 9;l 9 5 5 9";
constexpr const char* kGlyphZoomOut = "c #c8c8c8;e 7 7 5 5;l 11 11 15 15;l 4 7 10 7";
constexpr const char* kGlyphInformation = "c #c8c8c8;e 8 8 7 7;f 7 7 9 7 9 13 7 13;E 8 4 1 1";
constexpr const char* kGlyphInformationPosition = "c #c8c8c8;r 1 1 14 14;f 2 2 6 2 6 6 2 6;f 10 10 14 10 14 14 10 14";
constexpr const char* kGlyphReset = "c #c8c8c8;l 12 4 9 2 5 3 3 6 3 10 5 13 9 14 12 12 13 9;f 10 1 14 4 10 6";
constexpr const char* kGlyphFirstFrame = "c #c8c8c8;f 3 3 5 3 5 13 3 13;f 13 3 6 8 13 13";
constexpr const char* kGlyphPreviousFrame = "c #c8c8c8;f 12 3 4 8 12 13";
constexpr const char* kGlyphPause = "c #c8c8c8;f 4 3 7 3 7 13 4 13;f 9 3 12 3 12 13 9 13";
constexpr const char* kGlyphPlay = "c #c8c8c8;f 4 2 13 8 4 14";
constexpr const char* kGlyphNextFrame = "c #c8c8c8;f 4 3 12 8 4 13";
constexpr const char* kGlyphLastFrame = "c #c8c8c8;f 3 3 10 8 3 13;f 11 3 13 3 13 13 11 13";
constexpr const char* kGlyphWindow = "c #208040;r 1 1 14 14;f 3 12 8 4 13 12";

// Takes the palette by value and returns it with a black Window role; with auto-fill on, the
// widget paints black.
QPalette blackPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::black);
    return palette;
}

// Panels get fixed geometry; of all of them, FormResize later moves only PanelMain and Panel.
QWidget* blackPanel(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setGeometry(x, y, w, h);
    panel->setPalette(blackPalette(panel->palette()));
    panel->setAutoFillBackground(true);
    return panel;
}

// Grey text in Tahoma of 8 points (the system's font, condensed, where there is no Tahoma).
QLabel* greyLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setFamily("Tahoma");
    font.setPointSize(8);
    // Condensed only when Tahoma is absent, so the substitute font keeps to the room the labels
    // were placed for.
    if (!QFontDatabase::hasFamily("Tahoma")) // the wider stand-in keeps to Tahoma's room
        font.setStretch(QFont::Condensed);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    label->setPalette(palette);
    // adjustSize comes after the font and palette so the label's size fits the final font.
    label->adjustSize();
    label->move(x, y);
    return label;
}

DigitDisplay* digits(QWidget* parent, const char* name, int value, Qt::Alignment alignment, int x, int y, int width)
{
    auto* display = new DigitDisplay(value, alignment, parent);
    display->setObjectName(name);
    // Every digit display is 12 pixels high; only the width and alignment differ.
    display->setGeometry(x, y, width, 12);
    return display;
}

// The absolute folder of a file's path, by its bytes.
std::string folderOf(const std::string& path)
{
    std::error_code ec;
    // The path is made absolute against the current folder and normalised, so "." and ".." parts
    // do not skew the parent.
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    // If making the path absolute fails, the parent of the path as given is used, which is empty
    // for a bare name.
    return (ec ? fs::path(path) : absolute).parent_path().native();
}

} // namespace

TMainForm::TMainForm(MessageSink& messages, const QString& argument, QWidget* parent)
    : QWidget(parent), m_messages(messages)
{
    // buildForm must run first: FormCreate's load calls imageOpened, which writes to the labels
    // and sliders built there.
    buildForm();
    FormCreate(argument);
}

TMainForm::~TMainForm()
{
    // Stops the cine timer so no further tick reaches TimerTimer while the form and its player are
    // torn down.
    Timer->stop();
}

QIcon TMainForm::ProgramIcon()
{
    return DrawnIcon(kGlyphWindow);
}

void TMainForm::buildForm()
{
    setObjectName("MainForm");
    setWindowTitle("Tavro Image Preview 1.2.1.0");
    setPalette(blackPalette(palette()));
    setAutoFillBackground(true);
    QFont font("Tahoma");
    font.setPointSize(8);
    setFont(font);
    resize(kClientWidth, kClientHeight);
    // Centres the window on the primary screen's available area; with no primary screen it stays
    // where it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // PanelMain spans the strip at the bottom; Panel, inside it, carries every button, slider and
    // display.
    PanelMain = blackPanel(this, "PanelMain", 0, kClientHeight - kStripHeight, kClientWidth, kStripHeight);
    Panel = blackPanel(PanelMain, "Panel", kPanelLeft, 0, 839, 50);

    PanelToolBar = blackPanel(Panel, "PanelToolBar", 0, 0, 213, 29);
    btnOpenFile = GlyphButton(PanelToolBar, "btnOpenFile", kGlyphOpen, "Open image", 1, 3);
    btnOpenPrevious = GlyphButton(PanelToolBar, "btnOpenPrevious", kGlyphOpenPrevious, "Open previous image", 26, 3);
    btnOpenNext = GlyphButton(PanelToolBar, "btnOpenNext", kGlyphOpenNext, "Open next image", 51, 3);
    btnZoomIn = GlyphButton(PanelToolBar, "btnZoomIn", kGlyphZoomIn, "Zoom in (+)", 80, 3);
    btnZoomNo = GlyphButton(PanelToolBar, "btnZoomNo", kGlyphZoomNo, "No zoom", 106, 3);
    btnZoomOut = GlyphButton(PanelToolBar, "btnZoomOut", kGlyphZoomOut, "Zoom out (-)", 132, 3);
    btnOverlay = GlyphButton(PanelToolBar, "btnOverlay", kGlyphInformation, "Information", 159, 3);
    btnOverlayPos = GlyphButton(PanelToolBar, "btnOverlayPos", kGlyphInformationPosition, "Information position", 184, 3);
    JvLabel3 = greyLabel(Panel, "JvLabel3", "zoom", 83, 30);
    lblZoom = digits(Panel, "lblZoom", 100, Qt::AlignLeft, 108, 28, 27);
    JvLabel4 = greyLabel(Panel, "JvLabel4", "%", 141, 30);

    PanelWindowWidth = blackPanel(Panel, "PanelWindowWidth", 220, 3, 250, 23);
    TrackBarWindowWidth = new TrackBar(PanelWindowWidth);
    TrackBarWindowWidth->setObjectName("TrackBarWindowWidth");
    TrackBarWindowWidth->setGeometry(0, 0, 250, 24);
    TrackBarWindowWidth->setToolTip("Window Width");
    PanelWindowCenter = blackPanel(Panel, "PanelWindowCenter", 220, 26, 250, 23);
    TrackBarWindowCenter = new TrackBar(PanelWindowCenter);
    TrackBarWindowCenter->setObjectName("TrackBarWindowCenter");
    TrackBarWindowCenter->setGeometry(0, 0, 250, 24);
    TrackBarWindowCenter->setToolTip("Window Center");

    PanelToolBar2 = blackPanel(Panel, "PanelToolBar2", 475, 0, 213, 29);
    btnReset = GlyphButton(PanelToolBar2, "btnReset", kGlyphReset, "Reset", 4, 3);
    btnFirstFrame = GlyphButton(PanelToolBar2, "btnFirstFrame", kGlyphFirstFrame, "First frame", 38, 3);
    btnPreviousFrame = GlyphButton(PanelToolBar2, "btnPreviousFrame", kGlyphPreviousFrame, "Previous frame", 64, 3);
    btnPause = GlyphButton(PanelToolBar2, "btnPause", kGlyphPause, "Video pause", 90, 3);
    btnPlay = GlyphButton(PanelToolBar2, "btnPlay", kGlyphPlay, "Video play", 116, 3);
    btnNextFrame = GlyphButton(PanelToolBar2, "btnNextFrame", kGlyphNextFrame, "Next frame", 142, 3);
    btnLastFrame = GlyphButton(PanelToolBar2, "btnLastFrame", kGlyphLastFrame, "Last frame", 168, 3);
    JvLabel1 = greyLabel(Panel, "JvLabel1", "frame", 541, 30);
    lblFrameNo = digits(Panel, "lblFrameNo", 0, Qt::AlignLeft, 572, 28, 27);
    JvLabel2 = greyLabel(Panel, "JvLabel2", "of", 605, 30);
    lblFrameCount = digits(Panel, "lblFrameCount", 0, Qt::AlignRight, 616, 28, 27);

    // The timer belongs to the form and the player holds it by reference, so the timer outlives
    // the player.
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    m_player = std::make_unique<CinePlayer>(*Timer);

    // Each button is paired with its handler; the loop below connects all of them the same way,
    // with the button given as the connection's name.
    const std::pair<QToolButton*, void (TMainForm::*)()> buttons[] = {
        {btnOpenFile, &TMainForm::btnOpenFileClick},         {btnOpenPrevious, &TMainForm::btnOpenPreviousClick},
        {btnOpenNext, &TMainForm::btnOpenNextClick},         {btnZoomIn, &TMainForm::btnZoomInClick},
        {btnZoomNo, &TMainForm::btnZoomNoClick},             {btnZoomOut, &TMainForm::btnZoomOutClick},
        {btnOverlay, &TMainForm::btnOverlayClick},           {btnOverlayPos, &TMainForm::btnOverlayPosClick},
        {btnReset, &TMainForm::btnResetClick},               {btnFirstFrame, &TMainForm::btnFirstFrameClick},
        {btnPreviousFrame, &TMainForm::btnPreviousFrameClick}, {btnPause, &TMainForm::btnPauseClick},
        {btnPlay, &TMainForm::btnPlayClick},                 {btnNextFrame, &TMainForm::btnNextFrameClick},
        {btnLastFrame, &TMainForm::btnLastFrameClick}};
    for (const auto& [button, handler] : buttons)
        connectGuarded(m_messages, button, &QToolButton::clicked, this, button, handler);
    // Slider moves reach the control at once; every change writes the window, which redraws.
    connectGuarded(m_messages, TrackBarWindowWidth, &TrackBar::changed, this, "Window Width",
            &TMainForm::TrackBarWindowWidthChange);
    connectGuarded(m_messages, TrackBarWindowCenter, &TrackBar::changed, this, "Window Center",
            &TMainForm::TrackBarWindowCenterChange);
    connectGuarded(m_messages, Timer, &QTimer::timeout, this, "Video play", &TMainForm::TimerTimer);

    // The file chooser is a replaceable function; btnOpenFileClick does nothing when it is empty
    // or returns an empty name. The filter lists every file.
    ChooseImageFile = [this](const QString& startFolder) {
        return QFileDialog::getOpenFileName(this, QString(), startFolder, "Dicom files (*)");
    };
}

void TMainForm::FormCreate(const QString& argument)
{
    // The control is made after the strip and lowered, so PanelMain stays above it where they
    // overlap.
    kaDicom = new TkaDicom(m_messages, this);
    kaDicom->setObjectName("kaDicom");
    kaDicom->setDCMtool(0);
    kaDicom->setDCMYBRflag(true);
    kaDicom->setDCMoverlayOn(false);
    kaDicom->lower();
    kaDicom->show();
    // Now that the control exists, FormResize gives it the whole area above the strip.
    FormResize();
    CurrentFileName.clear();
    ZoomPercent = 100;
    m_dialogFolder = PathToQString(OpenDialogStartFolder(QStringToPath(QDir::currentPath()),
        QStringToPath(QCoreApplication::applicationDirPath())));
    const std::string arg = QStringToPath(argument);
    if (!arg.empty()) {
        std::error_code ec;
        // A folder argument opens its first loadable file; anything else is loaded with messages
        // on.
        if (fs::is_directory(arg, ec)) {
            GetFirstFile(arg);
        } else {
            const WaitCursor busy;
            CurrentFileName = arg;
            kaDicom->setDCMerrorRead(false);
            // imageOpened runs only when the file exists and the control accepted and shows it.
            if (kaDicom->OpenDicom(argument) && kaDicom->ImageLoaded())
                imageOpened();
            // A bare name counts from the current folder.
            CurrentFolder = folderOf(arg);
            // The folder is listed even when the load failed, so next and previous still step from
            // this file's place.
            GetFilesList(CurrentFolder);
        }
    }
    // Corner 0 matches the control's default OverlayPosition, top left.
    OverlayCorner = 0;
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    const int w = width(), h = height();
    if (kaDicom)
        kaDicom->setGeometry(0, 0, w, std::max(h - kStripHeight, 0));
    PanelMain->setGeometry(0, h - kStripHeight, w, kStripHeight);
    Panel->move(kPanelLeft + (w - kClientWidth) / 2, 0);
}

// ---- Folders -------------------------------------------------------------------------------------------

void TMainForm::GetFilesList(const std::string& folder)
{
    // FilesList replaces the old listing; its entries are names joined to the folder with "/".
    FilesList = ListFolderEntries(folder);
}

void TMainForm::GetFirstFile(const std::string& folder)
{
    CurrentFolder = folder;
    GetFilesList(folder);
    kaDicom->setDCMerrorRead(false);
    // Entries are tried in listing order and the walk stops at the first one shown; if none loads,
    // CurrentFileName is left at the last file tried.
    for (const std::string& entry : FilesList) {
        const std::string path = folder + "/" + entry;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) // folders and vanished entries pass quietly
            continue;
        const WaitCursor busy;
        CurrentFileName = path;
        if (tryQuietly(path)) {
            imageOpened();
            return;
        }
    }
}

bool TMainForm::tryQuietly(const std::string& path)
{
    // Failures say nothing in quiet mode; OpenDicom alone is false only for a missing file, so
    // ImageLoaded decides whether the file is shown.
    kaDicom->setDCMerrorRead(true);
    return kaDicom->OpenDicom(PathToQString(path)) && kaDicom->ImageLoaded();
}

void TMainForm::imageOpened()
{
    // The zoom display shows the control's zoom.
    ZoomPercent = kaDicom->DCMzoomPct();
    lblZoom->setValue(ZoomPercent);
    showFrameNo();
    lblFrameCount->setValue(kaDicom->DCMimageSlices());
    const int width = RoundToInt32(kaDicom->DCMwinWidth());
    // Slider ranges come from the frame's minimum and maximum brightness and the current window,
    // which is then put on the slider.
    const SliderRange widthRange = WidthSliderRange(kaDicom->DCMsliceMinBright(), kaDicom->DCMsliceMaxBright(), width);
    TrackBarWindowWidth->setMax(widthRange.max);
    TrackBarWindowWidth->setMin(widthRange.min);
    TrackBarWindowWidth->setPosition(width);
    // The window at opening is kept for btnResetClick.
    OpenWindowWidth = kaDicom->DCMwinWidth();
    const int centre = RoundToInt32(kaDicom->DCMwinCenter());
    const SliderRange centreRange =
        CenterSliderRange(kaDicom->DCMsliceMinBright(), kaDicom->DCMsliceMaxBright(), centre);
    TrackBarWindowCenter->setMax(centreRange.max);
    TrackBarWindowCenter->setMin(centreRange.min);
    TrackBarWindowCenter->setPosition(centre);
    OpenWindowCenter = kaDicom->DCMwinCenter();
}

void TMainForm::btnOpenFileClick()
{
    // A cancelled dialog returns an empty name and leaves the form as it was.
    const QString chosen = ChooseImageFile ? ChooseImageFile(m_dialogFolder) : QString();
    if (chosen.isEmpty())
        return;
    const WaitCursor busy;
    const QFileInfo file(chosen);
    // The next dialog starts in the chosen file's folder, whether or not the file loads.
    m_dialogFolder = file.absolutePath();
    CurrentFileName = QStringToPath(chosen);
    kaDicom->setDCMerrorRead(false);
    const bool loaded = kaDicom->OpenDicom(chosen) && kaDicom->ImageLoaded();
    CurrentFolder = folderOf(CurrentFileName);
    GetFilesList(CurrentFolder);
    if (loaded)
        imageOpened();
}

void TMainForm::openNeighbour(int step)
{
    // Starts one step from the current file's place in the listing and walks in that direction
    // without wrapping: from index 3 with step -1 it tries 2, 1 and 0, then stops.
    int i = IndexOfName(FilesList, fs::path(CurrentFileName).filename().string()) + step;
    for (; i >= 0 && i < static_cast<int>(FilesList.size()); i += step) {
        const WaitCursor busy;
        // CurrentFileName moves with each try, so after a walk that finds nothing the next step
        // starts from the last entry tried.
        CurrentFileName = CurrentFolder + "/" + FilesList[static_cast<size_t>(i)];
        std::error_code ec;
        if (!fs::is_regular_file(CurrentFileName, ec)) {
            kaDicom->setDCMerrorRead(false);
            continue;
        }
        if (tryQuietly(CurrentFileName)) {
            imageOpened();
            return;
        }
    }
}

void TMainForm::btnOpenNextClick()
{
    openNeighbour(+1);
}

void TMainForm::btnOpenPreviousClick()
{
    openNeighbour(-1);
}

// ---- Frames and cine -----------------------------------------------------------------------------------

void TMainForm::showFrameNo()
{
    // Shows the control's frame, which setDCMslice leaves unchanged for values out of range or
    // with no image read.
    lblFrameNo->setValue(kaDicom->DCMslice());
}

void TMainForm::btnFirstFrameClick()
{
    kaDicom->setDCMslice(1);
    showFrameNo();
}

void TMainForm::btnLastFrameClick()
{
    kaDicom->setDCMslice(kaDicom->DCMimageSlices());
    showFrameNo();
}

void TMainForm::btnNextFrameClick()
{
    // Stops at the last frame; unlike TkaDicom::NextFrame it does not wrap.
    if (kaDicom->DCMslice() < kaDicom->DCMimageSlices())
        kaDicom->setDCMslice(kaDicom->DCMslice() + 1);
    showFrameNo();
}

void TMainForm::btnPreviousFrameClick()
{
    // Stops at frame 1; unlike TkaDicom::PreviousFrame it does not wrap.
    if (kaDicom->DCMslice() >= 2)
        kaDicom->setDCMslice(kaDicom->DCMslice() - 1);
    showFrameNo();
}

void TMainForm::btnPlayClick()
{
    m_player->Play();
}

void TMainForm::btnPauseClick()
{
    m_player->Pause();
}

bool TMainForm::Playing() const
{
    return m_player->Playing();
}

// A tick that comes while the last one still runs or while any box is open is passed over. A frame that cannot be
// shown stops the player after its one message (CinePlayer); the display stays on the last frame shown. The
// player's timer asks for 16 ms, the pace of a window timer at the system tick.
void TMainForm::TimerTimer()
{
    // The flag stops a tick that arrives while a frame is still being shown, for instance when a
    // message box runs its own event loop.
    if (m_ticking || QApplication::activeModalWidget()) {
        m_player->PassOver();
        return;
    }
    m_ticking = true;
    // The guard clears the flag on every way out of the tick, an exception included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_ticking};
    m_player->Tick([this] {
        const int slice = kaDicom->DCMslice();
        // After the last frame the cine goes back to frame 1.
        kaDicom->setDCMslice(slice == kaDicom->DCMimageSlices() ? 1 : slice + 1);
        showFrameNo();
        // Returning false stops the player: only when an image is loaded and its frame failed;
        // with no image it keeps waiting.
        return !(kaDicom->ImageLoaded() && kaDicom->SliceFailed()); // with no image the player waits for one
    });
}

// ---- Window, zoom and block ----------------------------------------------------------------------------

void TMainForm::TrackBarWindowWidthChange()
{
    // The slider's whole-number position is used directly as the window in real units.
    kaDicom->setDCMwinWidth(TrackBarWindowWidth->Position());
}

void TMainForm::TrackBarWindowCenterChange()
{
    kaDicom->setDCMwinCenter(TrackBarWindowCenter->Position());
}

void TMainForm::btnResetClick()
{
    // Restores the window taken at opening, then puts the control's rounded values back on the
    // sliders.
    kaDicom->setDCMwinWidth(OpenWindowWidth);
    kaDicom->setDCMwinCenter(OpenWindowCenter);
    TrackBarWindowWidth->setPosition(RoundToInt32(kaDicom->DCMwinWidth()));
    TrackBarWindowCenter->setPosition(RoundToInt32(kaDicom->DCMwinCenter()));
}

void TMainForm::applyZoom()
{
    // Zoom turns best fit off, so a later load does not fit the picture until best fit is set
    // again.
    kaDicom->Zoom(ZoomPercent);
    lblZoom->setValue(ZoomPercent);
}

void TMainForm::btnZoomInClick()
{
    // Steps of 10 up to 500; from an off-step percent such as 73 taken after best fit, the steps
    // run 83, 93, and can end at 503.
    if (ZoomPercent < 500) {
        ZoomPercent += 10;
        applyZoom();
    }
}

void TMainForm::btnZoomOutClick()
{
    // Steps of 10 down to 10; from 100 that takes nine clicks.
    if (ZoomPercent > 10) {
        ZoomPercent -= 10;
        applyZoom();
    }
}

void TMainForm::btnZoomNoClick()
{
    ZoomPercent = 100;
    applyZoom();
}

void TMainForm::btnOverlayClick()
{
    // Information cycles through off, white, yellow and black, then off; each colour step draws
    // the block on the picture as it is now.
    switch (m_overlayTag) {
    case 0:
        kaDicom->setDCMoverlayOn(true);
        kaDicom->setDCMoverlayColor(kWhite);
        m_overlayTag = 1;
        kaDicom->OverlayData();
        break;
    case 1:
        kaDicom->setDCMoverlayColor(kYellow);
        m_overlayTag = 2;
        kaDicom->OverlayData();
        break;
    case 2:
        kaDicom->setDCMoverlayColor(kBlack);
        m_overlayTag = 3;
        kaDicom->OverlayData();
        break;
    default:
        // setDCMoverlayOn only stores the flag, so the frame is redrawn to take the block off the
        // picture.
        kaDicom->setDCMoverlayOn(false);
        m_overlayTag = 0;
        kaDicom->RedrawSlice();
        break;
    }
}

void TMainForm::btnOverlayPosClick()
{
    // The corner cycles 0, 1, 2, 3 and back to 0, the control's four positions.
    OverlayCorner = OverlayCorner >= 3 ? 0 : OverlayCorner + 1;
    // The block is turned off and the frame redrawn to clear the old corner, then it is drawn at
    // the new one; m_overlayTag is left as it was.
    kaDicom->setDCMoverlayOn(false);
    kaDicom->RedrawSlice();
    kaDicom->setDCMoverlayOn(true);
    kaDicom->OverlayPosition = OverlayCorner;
    kaDicom->OverlayData();
}
