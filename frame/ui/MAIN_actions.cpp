// The commands of the main window: one row per command (name, shortcut, caption and hint text ids, tool-bar
// picture, manual page, handler), then the handlers. Each handler names, in one line, the window that does
// the work. A command whose window is not part of the program yet does nothing until that window is wired
// at its place here (see MakeToolWindow in MAIN_docking.cpp for the tool windows).
#include "archive/ui/uDicomEditor.h"
#include "platform/UiText.h"
#include "archive/ui/uMediaBurnForm.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/ui/MAIN.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/DrawnIcon.h"
#include "imageview/qt/PathString.h"
#include "frame/ui/MAIN_rules.h"
#include "imageview/qt/WaitCursor.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"

#include "platform/MessageSink.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

#include <filesystem>

// One row of kActions. CreateActions makes a QAction from each row and initLanguageControls later
// gives it its texts, so both loops read the same table and every name must be unique for act to
// find its action.
struct TMainForm::ActionRow {
    const char* name;
    const char* shortcut;
    int caption;       // text id of the caption; 0: `fixed`, or the hint's text for tool-bar commands
    const char* fixed; // a caption that is the same in every language
    int hint;          // text id of the hint; 0: none
    const char* help;  // the manual's page that describes the command (its section is the command's name)
    bool checkable;
    // Connected through connectGuarded in CreateActions, so a row's handler runs each time its
    // action is triggered.
    void (TMainForm::*handler)();
    const char* picture; // DrawnIcon
};

// clang-format off
const TMainForm::ActionRow TMainForm::kActions[] = {
    // File and view
    {"FileOpen1",                 "Ctrl+O", 34,   nullptr,               203,  "file", false, &TMainForm::FileOpen1Execute,                 "p 1 4 6 4 7 6 15 6 15 13 1 13"},
    {"FileExit1",                 "",       0,    "E&xit",               0,    "file", false, &TMainForm::FileExit1Execute,                 ""},
    {"actMenuRebuildDicomdir",    "",       130,  nullptr,               130,  "file", false, &TMainForm::actMenuRebuildDicomdirExecute,    "r 2 2 12 12; t D+"},
    {"actOrganizeFiles",          "",       139,  nullptr,               0,    "file", false, &TMainForm::actOrganizeFilesExecute,          ""},
    {"actBatchConverter",         "",       0,    "&Batch Converter...", 0,    "file", false, &TMainForm::actBatchConverterExecute,         ""},
    {"actMenuOpenDicomdirLocal",  "",       111,  nullptr,               127,  "file", false, &TMainForm::actMenuOpenDicomdirLocalExecute,  "p 1 4 6 4 7 6 15 6 15 13 1 13; t D"},
    {"actMenuOpenDicomEditor",    "",       128,  nullptr,               128,  "file", false, &TMainForm::actMenuOpenDicomEditorExecute,    "r 3 1 10 14; t H"},
    {"menuFilePreference",        "",       1001, nullptr,               0,    "file", false, &TMainForm::menuFilePreferenceClick,          ""},
    {"actMenuViewPreview",        "",       0,    "Preview",             125,  "view", true,  &TMainForm::actMenuViewPreviewExecute,        "p 2 5 14 5 12 14 4 14; l 5 5 8 1 11 5"},
    {"actMenuViewDataDictionary", "",       0,    "Data Dictionary",     0,    "view", false, &TMainForm::actMenuViewDataDictionaryExecute, ""},
    {"actMenuViewDatabase",       "",       126,  nullptr,               126,  "view", true,  &TMainForm::actMenuViewDatabaseExecute,       "e 8 3 6 2; l 2 3 2 13 14 13 14 3; l 2 8 14 8"},
    {"actMenuViewNetDicom",       "",       1600, nullptr,               1600, "view", true,  &TMainForm::actMenuViewNetDicomExecute,       "r 1 2 6 5; r 9 9 6 5; l 4 7 4 11 9 11"},
    {"actMenuToolsMediaBurn",     "",       0,    "CD/DVD &Authoring",   129,  "view", false, &TMainForm::actMenuToolsMediaBurnExecute,     "e 8 8 7 7; e 8 8 2 2"},
    {"actMenuViewVideoEditor",    "",       400,  nullptr,               400,  "view", true,  &TMainForm::actMenuViewVideoEditorExecute,    "r 1 3 14 10; f 6 5 11 8 6 11"},
    // Windows
    {"WindowCascade1",            "",       36,   nullptr,               31,   "windows", false, &TMainForm::WindowCascade1Execute,       "r 1 1 9 7; r 4 4 9 7; r 7 7 8 7"},
    {"WindowTileHorizontal1",     "",       37,   nullptr,               32,   "windows", false, &TMainForm::WindowTileHorizontal1Execute, "r 1 1 14 6; r 1 9 14 6"},
    {"WindowTileVertical1",       "",       38,   nullptr,               33,   "windows", false, &TMainForm::WindowTileVertical1Execute,  "r 1 1 6 14; r 9 1 6 14"},
    {"WindowMinimizeAll1",        "",       39,   nullptr,               0,    "windows", false, &TMainForm::WindowMinimizeAll1Execute,   ""},
    {"WindowArrange1",            "",       9539, nullptr,               0,    "windows", false, &TMainForm::WindowArrange1Execute,       ""},
    // Help (what's this is the platform's own command, made beside these)
    {"HelpManual",                "",       4008, nullptr,               0,    "help", false, &TMainForm::HelpManualExecute,               ""},
    {"HelpAbout1",                "",       4005, nullptr,               0,    "help", false, &TMainForm::HelpAbout1Execute,               ""},
    // Player
    {"actPlayerStart",            "Ctrl+T", 0,    nullptr,               408,  "player", false, &TMainForm::actPlayerStartExecute,          "l 3 3 3 13; f 13 3 5 8 13 13"},
    {"actPlayerPrevious",         "Ctrl+R", 0,    nullptr,               401,  "player", false, &TMainForm::actPlayerPreviousExecute,       "f 11 3 5 8 11 13"},
    {"actPlayerStop",             "Ctrl+S", 0,    nullptr,               410,  "player", false, &TMainForm::actPlayerStopExecute,           "f 4 4 12 4 12 12 4 12"},
    {"actPlayerPause",            "Ctrl+A", 0,    nullptr,               411,  "player", false, &TMainForm::actPlayerPauseExecute,          "f 4 3 7 3 7 13 4 13; f 9 3 12 3 12 13 9 13"},
    {"actPlayerPlay",             "Ctrl+P", 0,    nullptr,               412,  "player", false, &TMainForm::actPlayerPlayExecute,           "f 4 3 13 8 4 13"},
    {"actPlayerNext",             "Ctrl+N", 0,    nullptr,               402,  "player", false, &TMainForm::actPlayerNextExecute,           "f 5 3 11 8 5 13"},
    {"actPlayerEnd",              "",       0,    nullptr,               414,  "player", false, &TMainForm::actPlayerEndExecute,            "f 3 3 11 8 3 13; l 13 3 13 13"},
    // Image tools
    {"actToolsZoomIn",            "",       0,    nullptr,               208,  "tools", false, &TMainForm::actToolsZoomInExecute,           "e 6 6 4 4; l 9 9 14 14; l 4 6 8 6; l 6 4 6 8"},
    {"actToolsZoomReset",         "",       0,    nullptr,               210,  "tools", false, &TMainForm::actToolsZoomResetExecute,        "e 6 6 4 4; l 9 9 14 14; l 4 5 8 5; l 4 7 8 7"},
    {"actToolsZoomOut",           "",       0,    nullptr,               209,  "tools", false, &TMainForm::actToolsZoomOutExecute,          "e 6 6 4 4; l 9 9 14 14; l 4 6 8 6"},
    {"actToolsResizeWindow",      "",       0,    nullptr,               213,  "tools", false, &TMainForm::actToolsResizeWindowExecute,     "r 1 1 14 14; l 4 4 12 12; l 4 7 4 4 7 4; l 12 9 12 12 9 12"},
    {"actToolsEditor",            "",       0,    nullptr,               211,  "tools", false, &TMainForm::actToolsEditorExecute,           "r 3 1 10 14; t H"},
    {"actToolsVideo",             "",       0,    nullptr,               212,  "tools", false, &TMainForm::actToolsVideoExecute,            "r 1 3 14 10; f 6 5 11 8 6 11"},
    {"actToolsInsDB",             "",       0,    nullptr,               204,  "tools", false, &TMainForm::actToolsInsDBExecute,            "e 8 3 6 2; l 2 3 2 13 14 13 14 3; c #008000; l 8 6 8 12; l 5 9 11 9"},
    {"actToolsDelDB",             "",       0,    nullptr,               205,  "tools", false, &TMainForm::actToolsDelDBExecute,            "e 8 3 6 2; l 2 3 2 13 14 13 14 3; c #c00000; l 5 9 11 9"},
    {"actToolsInfo",              "",       0,    nullptr,               132,  "tools", false, &TMainForm::actToolsInfoExecute,             "e 8 8 7 7; l 8 7 8 12; E 8 4 1 1"},
    {"actToolsRuler",             "",       0,    nullptr,               133,  "tools", false, &TMainForm::actToolsRulerExecute,            "r 1 5 14 6; l 3 5 3 8; l 5 5 5 7; l 7 5 7 8; l 9 5 9 7; l 11 5 11 8; l 13 5 13 7"},
    {"actToolsCalibration",       "",       0,    nullptr,               254,  "tools", true,  &TMainForm::actToolsCalibrationExecute,      "l 1 13 15 13; l 1 11 1 15; l 15 11 15 15; t mm"},
    {"actToolsEchocardiographic", "",       0,    nullptr,               2405, "tools", false, &TMainForm::actToolsEchocardiographicExecute, "l 8 2 2 13; l 8 2 14 13; l 2 13 5 15 11 15 14 13"},
    {"actToolsGraphicFilters",    "",       0,    nullptr,               7000, "tools", true,  &TMainForm::actToolsGraphicFiltersExecute,   "f 2 14 2 10 4 10 4 14; f 5 14 5 5 7 5 7 14; f 8 14 8 8 10 8 10 14; f 11 14 11 3 13 3 13 14"},
    // Drawing tools: the first twelve are one group of check buttons
    {"actToolsStandardNoTool",    "",       0,    nullptr,               216,  "drawing", true,  &TMainForm::actToolsStandardNoToolExecute,   "f 3 1 3 13 6 10 9 15 11 14 8 9 12 9"},
    {"actToolsStandardContrast",  "",       0,    nullptr,               218,  "drawing", true,  &TMainForm::actToolsStandardContrastExecute, "e 8 8 6 6; f 8 2 11 3 13 5 14 8 13 11 11 13 8 14"},
    {"actToolsStandardMagnify",   "",       0,    nullptr,               220,  "drawing", true,  &TMainForm::actToolsStandardMagnifyExecute,  "e 7 7 5 5; l 11 11 15 15; E 7 7 2 2"},
    {"actToolsStandardPanHand",   "",       0,    nullptr,               221,  "drawing", true,  &TMainForm::actToolsStandardPanHandExecute,  "l 8 1 8 15; l 1 8 15 8; l 6 3 8 1 10 3; l 6 13 8 15 10 13; l 3 6 1 8 3 10; l 13 6 15 8 13 10"},
    {"actToolsStandardLine2",     "",       0,    nullptr,               223,  "drawing", true,  &TMainForm::actToolsStandardLine2Execute,    "l 3 13 13 3; E 3 13 1.5 1.5; E 13 3 1.5 1.5"},
    {"actToolsStandardLine",      "",       0,    nullptr,               224,  "drawing", true,  &TMainForm::actToolsStandardLineExecute,     "l 2 14 14 2"},
    {"actToolsStandardLineVer",   "",       0,    nullptr,               225,  "drawing", true,  &TMainForm::actToolsStandardLineVerExecute,  "l 8 1 8 15; l 6 1 10 1; l 6 15 10 15"},
    {"actToolsStandardLineHor",   "",       0,    nullptr,               226,  "drawing", true,  &TMainForm::actToolsStandardLineHorExecute,  "l 1 8 15 8; l 1 6 1 10; l 15 6 15 10"},
    {"actToolsStandardPoligon",   "",       0,    nullptr,               227,  "drawing", true,  &TMainForm::actToolsStandardPoligonExecute,  "p 2 6 8 1 14 6 12 14 4 14"},
    {"actToolsStandardFreehand",  "",       0,    nullptr,               228,  "drawing", true,  &TMainForm::actToolsStandardFreehandExecute, "l 1 10 3 6 5 8 7 4 9 9 11 6 13 10 15 5"},
    {"actToolsStandardMask",      "",       0,    nullptr,               250,  "drawing", true,  &TMainForm::actToolsStandardMaskExecute,     "r 2 2 12 12; f 5 5 11 5 11 11 5 11"},
    {"actToolsStandardAngle",     "",       0,    nullptr,               261,  "drawing", true,  &TMainForm::actToolsStandardAngleExecute,    "l 14 14 2 14 12 4"},
    {"actToolsStandardClear",     "",       0,    nullptr,               222,  "drawing", false, &TMainForm::actToolsStandardClearExecute,    "l 3 3 13 13; l 13 3 3 13"},
    {"actToolsStandardReset",     "",       0,    nullptr,               232,  "drawing", false, &TMainForm::actToolsStandardResetExecute,    "l 13 5 11 3 8 2 5 3 3 5 2 8 3 11 5 13 8 14 11 13 13 11; l 13 2 13 5 10 5"},
    {"actToolsStandardDrawingChronology", "", 0,  nullptr,               259,  "drawing", true,  &TMainForm::actToolsStandardDrawingChronologyExecute, "e 8 8 6 6; l 8 4 8 8 11 10"},
    {"actToolsStandardLayers",    "",       0,    nullptr,               260,  "drawing", true,  &TMainForm::actToolsStandardLayersExecute,   "p 8 2 15 6 8 10 1 6; l 1 9 8 13 15 9"},
    {"actToolsStandardMaskColor", "",       0,    nullptr,               251,  "drawing", false, &TMainForm::actToolsStandardMaskColorExecute, "r 2 2 12 12; c #c00000; f 4 4 12 4 12 12 4 12"},
    // Ultrasound regions (the region drop-down itself is a button of its menu)
    {"actUSRegionCalibrationNext",     "",  0,    nullptr,               1098, "regions", false, &TMainForm::actUSRegionCalibrationNextExecute,     "f 5 3 11 8 5 13; l 2 15 14 15"},
    {"actUSRegionCalibrationPrevious", "",  0,    nullptr,               1099, "regions", false, &TMainForm::actUSRegionCalibrationPreviousExecute, "f 11 3 5 8 11 13; l 2 15 14 15"},
    {"actUSRegionCalibrationInfo",     "",  0,    nullptr,               1100, "regions", false, &TMainForm::actUSRegionCalibrationInfoExecute,     "e 8 8 7 7; l 8 7 8 12; E 8 4 1 1"},
    {"actUSRegionCalibrationCopy",     "",  0,    nullptr,               1107, "regions", false, &TMainForm::actUSRegionCalibrationCopyExecute,     "r 1 1 9 11; r 6 4 9 11"},
    // Print queue
    {"actPrintQueueAdd",          "",       0,    nullptr,               1451, "print", false, &TMainForm::actPrintQueueAddExecute,           "r 4 1 8 4; r 1 5 14 6; r 4 11 8 4; c #008000; l 8 6 8 10; l 6 8 10 8"},
    {"actPrintQueueDel",          "",       0,    nullptr,               1452, "print", false, &TMainForm::actPrintQueueDelExecute,           "r 4 1 8 4; r 1 5 14 6; r 4 11 8 4; c #c00000; l 6 8 10 8"},
    {"actPrintQueueOpenInPreview","",       0,    nullptr,               1453, "print", false, &TMainForm::actPrintQueueOpenInPreviewExecute, "p 2 5 14 5 12 14 4 14; l 5 5 8 1 11 5"},
    {"actPrintQueuePrint",        "",       0,    nullptr,               1454, "print", false, &TMainForm::actPrintQueuePrintExecute,         "r 4 1 8 4; r 1 5 14 6; r 4 11 8 4"},
};
// clang-format on

void TMainForm::CreateActions()
{
    // Each action gets this form as parent and the row's name as object name; act and Action find
    // it by exactly that name among the form's direct children. So this must run before
    // initLanguageControls, PressNoToolButton or any other lookup by name.
    for (const ActionRow& row : kActions) {
        auto* a = new QAction(this);
        a->setObjectName(row.name);
        // An empty shortcut string gives an empty key sequence, so rows with "" get no shortcut.
        a->setShortcut(QKeySequence(row.shortcut));
        a->setCheckable(row.checkable);
        a->setIcon(DrawnIcon(row.picture));
        // The manual page is kept on the action as a dynamic property named helpPage rather than
        // in a field of the form.
        a->setProperty("helpPage", row.help);
        // What a command throws becomes a message naming it; the program goes on.
        connectGuarded(a, &QAction::triggered, this, a, row.handler);
    }
    // A QActionGroup is exclusive by default, so checking one of these twelve unchecks the others.
    // The names must match rows of kActions exactly, since each is looked up by object name.
    m_drawingTools = new QActionGroup(this);
    for (const char* name : {"actToolsStandardNoTool", "actToolsStandardContrast", "actToolsStandardMagnify",
             "actToolsStandardPanHand", "actToolsStandardLine2", "actToolsStandardLine", "actToolsStandardLineVer",
             "actToolsStandardLineHor", "actToolsStandardPoligon", "actToolsStandardFreehand",
             "actToolsStandardMask", "actToolsStandardAngle"})
        m_drawingTools->addAction(act(name));
    // setChecked changes only the check state and does not emit triggered, so the no-tool handler
    // does not run here and no image is touched.
    PressNoToolButton();
    // The disc-authoring command follows the preview basket, which starts absent.
    SetMediaBurnEnabled(false);
}

void TMainForm::initLanguageControls()
{
    // Turns a text id into the current language's text through the configuration file.
    auto text = [](int id) { return QString::fromStdString(ConfFile->LangText(id)); };
    for (const ActionRow& row : kActions) {
        QAction* a = act(row.name);
        // A hint id of 0 leaves the hint empty, which also makes the status tip empty.
        QString hint = row.hint ? text(row.hint) : QString();
        // The caption comes from its text id, else from the fixed caption, else from the hint.
        // FileExit1 (0, "E&xit", 0) gets "E&xit" and no hint; actPlayerStart (0, none, 408) gets
        // text 408 as both caption and hint.
        QString caption = row.caption ? text(row.caption) : row.fixed ? QString(row.fixed) : hint;
        // With no hint, the tip is the caption with every ampersand removed, so FileExit1's tip is
        // "Exit"; otherwise the tip is the hint itself.
        QString tip = hint.isEmpty() ? QString(caption).remove('&') : hint;
        a->setText(caption);
        a->setToolTip(tip);
        a->setStatusTip(hint);
        a->setWhatsThis(tip);
    }
    // The File menu keeps one fixed title, unlike the other menus whose titles are text ids.
    m_fileMenu->setTitle("&File");
    m_viewMenu->setTitle(text(115));
    m_windowMenu->setTitle(text(35));
    m_helpMenu->setTitle(text(4004));
    m_mruMenu->setTitle(text(41));
    m_whatsThis->setText(text(4009));
    m_speedBar->setToolTip(text(124));
    m_speedBar->setWhatsThis(text(124));
    m_exportButton->setToolTip(text(24));
    m_exportButton->setWhatsThis(text(24));
    m_regionButton->setToolTip(text(1097));
    m_regionButton->setWhatsThis(text(1097));
}

// Looks the name up as Latin-1 text; the result is null when no direct child action has that
// object name.
QAction* TMainForm::act(const char* name) const
{
    return Action(QString::fromLatin1(name));
}

QAction* TMainForm::Action(const QString& name) const
{
    // Only direct children are searched, so an action made with another parent is not found even
    // if it has the same name.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TMainForm::PressNoToolButton()
{
    // Checks only the button; the image is not told. SelectNoTool does both.
    act("actToolsStandardNoTool")->setChecked(true);
}

void TMainForm::SelectNoTool()
{
    PressNoToolButton();
    // With no active image only the button changes.
    if (TDicomImage* image = ActiveImage())
        image->SelectNoTool();
}

// ---- File ------------------------------------------------------------------------------------------------

// The file chosen in the main window's open dialog for `purpose`; empty when none was.
static QString askForFile(QWidget* parent, const char* purpose)
{
    // The filter lets every file be chosen; the purpose string goes to AskForFile with the parent
    // window.
    return AskForFile(parent, {"All files (*)"}, purpose);
}

void TMainForm::FileOpen1Execute()
{
    QString file = askForFile(this, "open-image");
    // An empty result means nothing was chosen, and then nothing is opened.
    if (!file.isEmpty())
        OpenImageFile(QStringToPath(file));
}

void TMainForm::FileExit1Execute() { close(); } // the shut-down steps run in closeEvent

void TMainForm::actMenuOpenDicomdirLocalExecute()
{
    QString file = askForFile(this, "open-dicomdir");
    if (file.isEmpty())
        return;
    const std::string path = QStringToPath(file);
    // The browser gets the file's path and also the folder that holds it, made absolute from the
    // current directory, with a trailing separator added by AddTrailingBackslash.
    OpenDicomdirBrowser(path, AddTrailingBackslash(std::filesystem::absolute(path).parent_path().native()));
}

void TMainForm::actMenuOpenDicomEditorExecute()
{
    QString file = askForFile(this, "open-in-editor");
    if (file.isEmpty())
        return;
    // When OpenHeaderEditor gives no editor, nothing is docked.
    if (TDicomEditor* editor = OpenHeaderEditor(QStringToPath(file)))
        ShowDocked(editor);
}

// actOrganizeFilesExecute and actBatchConverterExecute: MAIN_organize.cpp (TOrganize, TBatchConverter, modal)

// ---- View ------------------------------------------------------------------------------------------------

void TMainForm::actMenuViewPreviewExecute() { ToggleToolWindow(ToolWindow::Preview); }            // TPreview
void TMainForm::actMenuViewDatabaseExecute() { ToggleToolWindow(ToolWindow::Database); }          // TDatabase
void TMainForm::actMenuViewDataDictionaryExecute()
{
    // The wait cursor lasts until this handler returns, so it covers the whole making of the
    // dictionary window.
    WaitCursor wait;
    NewToolWindow(ToolWindow::DataDictionary); // TDicomDictionary, a new one at every use
}
void TMainForm::actMenuViewNetDicomExecute() { ToggleToolWindow(ToolWindow::NetDicom); }          // TNetDicomWindow
void TMainForm::actMenuViewVideoEditorExecute() { ToggleToolWindow(ToolWindow::VideoEditor); }    // TVideoEditor

void TMainForm::actMenuToolsMediaBurnExecute()
{
    const TPreview* basket = PreviewBasket();
    // A missing basket and an empty one get the same message, and no window is made.
    if (!basket || basket->IsEmpty()) {
        Messages().information(UiText(5039, "The preview basket is empty: add to it the images to write on the disc."));
        return;
    }
    // While a window exists (an automatic run) no second one opens.
    if (m_mediaBurn)
        return;
    {
        // The inner braces end the wait cursor before exec, so the modal window is not used under
        // a busy cursor.
        WaitCursor busy; // the recorder scans take their time
        m_mediaBurn = MakeMediaBurnWindow(basket);
    }
    // exec blocks until the disc-authoring window is closed.
    m_mediaBurn->exec();
}

// ---- Windows ---------------------------------------------------------------------------------------------

void TMainForm::WindowCascade1Execute() { m_mdi->cascadeSubWindows(); }

void TMainForm::WindowTileHorizontal1Execute()
{
    // Tiling is done by ArrangeTiled on the MDI area, not by QMdiArea's own tileSubWindows.
    ArrangeTiled(m_mdi, TileDirection::Horizontal);
}

void TMainForm::WindowTileVertical1Execute()
{
    ArrangeTiled(m_mdi, TileDirection::Vertical);
}

void TMainForm::WindowMinimizeAll1Execute()
{
    // Every sub-window is minimized, whatever its kind or state.
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        w->showMinimized();
}

// Placing minimized sub-windows is left to ArrangeMinimized.
void TMainForm::WindowArrange1Execute() { ArrangeMinimized(m_mdi); }

// ---- Help ------------------------------------------------------------------------------------------------

void TMainForm::HelpManualExecute() { OpenHelp(); }
// HelpAbout1Execute: MAIN_login.cpp.

// ---- Player: TDicomImage of the active image ---------------------------------------------------------------
// Afterwards the echocardiography window follows the frame (not after play); after previous and next the
// image-operation window follows the frame (PlayerFrameStep).

void TMainForm::actPlayerStartExecute() { ImageCommand(&TDicomImage::PlayerStart, true); EchoFollowFrame(); }
void TMainForm::actPlayerPreviousExecute() { PlayerFrameStep(&TDicomImage::PlayerPrevious); EchoFollowFrame(); }
void TMainForm::actPlayerStopExecute() { ImageCommand(&TDicomImage::PlayerStop); EchoFollowFrame(); }
void TMainForm::actPlayerPauseExecute() { ImageCommand(&TDicomImage::PlayerPause); EchoFollowFrame(); }
void TMainForm::actPlayerPlayExecute() { ImageCommand(&TDicomImage::PlayerPlay); }
void TMainForm::actPlayerNextExecute() { PlayerFrameStep(&TDicomImage::PlayerNext); EchoFollowFrame(); }
void TMainForm::actPlayerEndExecute() { ImageCommand(&TDicomImage::PlayerEnd, true); EchoFollowFrame(); }

// Runs one TDicomImage command on the active image; with no active image nothing happens, not even
// the tool reset. When noTool is set, the no-tool state is chosen in both the button and the image
// before the command runs, as Start and End ask.
void TMainForm::ImageCommand(void (TDicomImage::*command)(), bool noTool)
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    if (noTool)
        SelectNoTool();
    (image->*command)();
}

// ---- Image tools: TDicomImage of the active image, unless said otherwise ------------------------------------

void TMainForm::actToolsZoomInExecute() { ImageCommand(&TDicomImage::ZoomIn); }
void TMainForm::actToolsZoomOutExecute() { ImageCommand(&TDicomImage::ZoomOut); }
void TMainForm::actToolsZoomResetExecute() { ImageCommand(&TDicomImage::ZoomReset); }

void TMainForm::actToolsResizeWindowExecute()
{
    QMdiSubWindow* frame = m_mdi->currentSubWindow();
    // Only a sub-window in its normal state is resized; a minimized or maximized one, or none,
    // leaves the command unrun.
    if (frame && !frame->isMinimized() && !frame->isMaximized())
        ImageCommand(&TDicomImage::ResizeWindow);
}

void TMainForm::actToolsEditorExecute()
{
    // Without an active image the command ends silently; the warning is only for an image whose
    // editor is missing.
    if (!ActiveImage())
        return;
    TDicomEditor* editor = GetActiveDicomEditor();
    if (!editor) {
        Messages().warning(UiText(138, "The image has no header editor."));
        return;
    }
    // The editor becomes the current header editor before it is docked and shown.
    HeaderEditors().SetCurrent(editor);
    ShowDocked(editor);
}

// actToolsVideoExecute: MAIN_export.cpp
// actToolsInsDBExecute, actToolsDelDBExecute: MAIN_archive.cpp.
void TMainForm::actToolsInfoExecute() { ImageCommand(&TDicomImage::ToggleControlsPanel); }
// Each use flips the rulers of the active image on or off.
void TMainForm::actToolsRulerExecute() { ImageCommand(&TDicomImage::ToggleRulers); }
// actToolsCalibrationExecute: MAIN_calibration.cpp

// A new window every time, for the active image or none (MAIN_docking.cpp makes it).
void TMainForm::actToolsEchocardiographicExecute() { NewToolWindow(ToolWindow::Echocardiographic); }

void TMainForm::actToolsGraphicFiltersExecute()
{
    // Toggled::Absent means the window was neither shown nor hidden; then the stored setting is
    // kept. Otherwise the setting records whether the window is now shown.
    Toggled t = ToggleToolWindow(ToolWindow::GraphicFilters); // TGraphicFilters, made for the active image
    if (t != Toggled::Absent)
        ConfFile->SetLoadGraphicFilters(t == Toggled::Shown);
}

// ---- Drawing tools: the tool commands of TDicomImage (SelectNoTool ... SelectAngleTool, ClearDrawings,
// ChooseMaskColor, SetLayers) on the active image, unless said otherwise ----------------------------------------

void TMainForm::actToolsStandardNoToolExecute() { ImageCommand(&TDicomImage::SelectNoTool); }
// Each tool button sends its own Select call to the active image; the button's check state itself
// is kept by the drawing-tools group.
void TMainForm::actToolsStandardContrastExecute() { ImageCommand(&TDicomImage::SelectContrastTool); }
void TMainForm::actToolsStandardMagnifyExecute() { ImageCommand(&TDicomImage::SelectMagnifyTool); }
void TMainForm::actToolsStandardPanHandExecute() { ImageCommand(&TDicomImage::SelectPanTool); }
void TMainForm::actToolsStandardLine2Execute() { ImageCommand(&TDicomImage::SelectLine2Tool); }
void TMainForm::actToolsStandardLineExecute() { ImageCommand(&TDicomImage::SelectLineTool); }
void TMainForm::actToolsStandardLineVerExecute() { ImageCommand(&TDicomImage::SelectLineVerTool); }
void TMainForm::actToolsStandardLineHorExecute() { ImageCommand(&TDicomImage::SelectLineHorTool); }
void TMainForm::actToolsStandardPoligonExecute() { ImageCommand(&TDicomImage::SelectPolygonTool); }
void TMainForm::actToolsStandardFreehandExecute() { ImageCommand(&TDicomImage::SelectFreehandTool); }
void TMainForm::actToolsStandardMaskExecute() { ImageCommand(&TDicomImage::SelectMaskTool); }
void TMainForm::actToolsStandardAngleExecute() { ImageCommand(&TDicomImage::SelectAngleTool); }
// The reset button resets the image's window level, not its drawings.
void TMainForm::actToolsStandardResetExecute() { ImageCommand(&TDicomImage::ResetWindowLevel); }

// The drawings go, and the image is left with no tool.
void TMainForm::actToolsStandardClearExecute()
{
    // ImageCommand returns at once with no active image, but SelectNoTool below still presses the
    // no-tool button.
    ImageCommand(&TDicomImage::ClearDrawings);
    SelectNoTool();
}

// The mask takes the chosen colour; the drawings made with the old one go.
void TMainForm::actToolsStandardMaskColorExecute()
{
    TDicomImage* image = ActiveImage();
    if (!image)
        return;
    // The colour is chosen first, then copied from DCMColor into the shape colour, and only then
    // are the old drawings cleared and the tool reset.
    image->ChooseMaskColor();
    image->setDCMshapeColor(image->DCMColor());
    actToolsStandardClearExecute();
}

void TMainForm::actToolsStandardLayersExecute()
{
    // For a checkable action triggered comes after the check state flips, so isChecked gives the
    // new state. With no active image the button still flips but no image is told.
    if (TDicomImage* image = ActiveImage())
        image->SetLayers(act("actToolsStandardLayers")->isChecked());
}

void TMainForm::actToolsStandardDrawingChronologyExecute()
{
    // As for the graphic filters: Absent keeps the stored setting, otherwise it records whether
    // the window is now shown.
    Toggled t = ToggleToolWindow(ToolWindow::DrawingChronology); // TDrawingChronology
    if (t != Toggled::Absent)
        ConfFile->SetLoadDrawingChronology(t == Toggled::Shown);
}

// Ultrasound regions, the calibration of the active image: MAIN_calibration.cpp

// The preferences dialog: MAIN_preference.cpp. The print queue's commands: MAIN_print.cpp.
