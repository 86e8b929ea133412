/*
 * Starts the real main window in a MainProgram (a scratch program folder in pf, recorded messages
 * in messages, opened URLs in opened) and checks its commands and texts, its tool windows and
 * their docks, its saved layout, its help, its archive commands and how it reports errors. Most
 * tests call program.start(), drive the window through named actions and direct calls, and then
 * read the window's widgets, ConfFile, the program folder's files or the recorded messages. Some
 * tool windows are replaced through TMainForm::SetToolWindowFactory, so the tests can count which
 * windows are made and in what order. The helpers at the top read language texts and menu item
 * texts. The ones in the middle decide whether the user actually sees a docked tool window.
 */
#include "archive/core/uLocalDB.h"
#include "archive/ui/uDatabase.h"
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/GuardedApplication.h"
#include "platform/IniFile.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::readFile;
using kxtest::ScratchProgramFolder;
using kxtest::writeFile;
using ToolWindow = TMainForm::ToolWindow;

namespace {

using Program = MainProgram;

// Looks up a language text by its number in ConfFile, as a QString for comparison with Qt texts.
QString text(int id)
{
    return QString::fromStdString(ConfFile->LangText(id));
}

// A separator becomes "-", so the order and the places of separators show in the list compared.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text());
    return texts;
}

} // namespace

TEST(MainWindow, EveryCommandExistsWithItsShortcut)
{
    Program program;
    auto form = program.start();
    struct Case { const char* name; const char* shortcut; };
    // An empty shortcut string makes an empty QKeySequence, so these entries also check that no
    // shortcut is bound.
    for (const Case& c : std::initializer_list<Case>{
             {"FileOpen1", "Ctrl+O"}, {"FileExit1", ""}, {"WindowCascade1", ""}, {"WindowTileHorizontal1", ""},
             {"WindowTileVertical1", ""}, {"WindowMinimizeAll1", ""}, {"WindowArrange1", ""}, {"HelpAbout1", ""},
             {"HelpManual", ""}, {"HelpWhatsThis", "Shift+F1"}, {"actMenuViewPreview", ""}, {"actMenuViewDatabase", ""},
             {"actMenuViewDataDictionary", ""}, {"actMenuViewNetDicom", ""}, {"actMenuViewVideoEditor", ""},
             {"actMenuToolsMediaBurn", ""}, {"actMenuRebuildDicomdir", ""}, {"actMenuOpenDicomdirLocal", ""},
             {"actMenuOpenDicomEditor", ""}, {"actOrganizeFiles", ""}, {"actBatchConverter", ""},
             {"menuFilePreference", ""}, {"actPlayerStart", "Ctrl+T"}, {"actPlayerPrevious", "Ctrl+R"},
             {"actPlayerStop", "Ctrl+S"}, {"actPlayerPause", "Ctrl+A"}, {"actPlayerPlay", "Ctrl+P"},
             {"actPlayerNext", "Ctrl+N"}, {"actPlayerEnd", ""}, {"actToolsZoomIn", ""}, {"actToolsZoomOut", ""},
             {"actToolsZoomReset", ""}, {"actToolsResizeWindow", ""}, {"actToolsEditor", ""}, {"actToolsVideo", ""},
             {"actToolsInsDB", ""}, {"actToolsDelDB", ""}, {"actToolsInfo", ""}, {"actToolsRuler", ""},
             {"actToolsCalibration", ""}, {"actToolsEchocardiographic", ""}, {"actToolsGraphicFilters", ""},
             {"actToolsStandardNoTool", ""}, {"actToolsStandardContrast", ""}, {"actToolsStandardMagnify", ""},
             {"actToolsStandardPanHand", ""}, {"actToolsStandardLine2", ""}, {"actToolsStandardLine", ""},
             {"actToolsStandardLineVer", ""}, {"actToolsStandardLineHor", ""}, {"actToolsStandardPoligon", ""},
             {"actToolsStandardFreehand", ""}, {"actToolsStandardMask", ""}, {"actToolsStandardAngle", ""},
             {"actToolsStandardClear", ""}, {"actToolsStandardReset", ""}, {"actToolsStandardMaskColor", ""},
             {"actToolsStandardLayers", ""}, {"actToolsStandardDrawingChronology", ""},
             {"actUSRegionCalibrationNext", ""}, {"actUSRegionCalibrationPrevious", ""},
             {"actUSRegionCalibrationInfo", ""}, {"actUSRegionCalibrationCopy", ""}, {"actPrintQueueAdd", ""},
             {"actPrintQueueDel", ""}, {"actPrintQueueOpenInPreview", ""}, {"actPrintQueuePrint", ""}}) {
        QAction* a = form->Action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(c.shortcut)) << c.name;
    }
}

TEST(MainWindow, CaptionsAndHintsComeFromTheTextTable)
{
    Program program;
    auto form = program.start();
    // Every text the window takes from the table has an Italian text.
    for (int id : {203, 31, 32, 33, 125, 126, 130, 127, 128, 400, 1600, 129, 124, 408, 401, 410, 411, 412, 402, 414,
             208, 209, 210, 213, 211, 204, 205, 212, 132, 133, 254, 2405, 7000, 24, 216, 218, 220, 221, 232, 223,
             224, 225, 226, 227, 228, 222, 250, 251, 259, 260, 261, 1097, 1098, 1099, 1100, 1107, 1451, 1452, 1453,
             1454, 115, 34, 41, 111, 1001, 139, 35, 36, 37, 38, 39, 4004, 4008, 4009, 4005, 4006, 138, 5039})
        EXPECT_FALSE(text(id).isEmpty()) << id;

    // Tooltips that must come from the language table, paired with their text numbers.
    struct Hint { const char* action; int id; };
    for (const Hint& h : std::initializer_list<Hint>{{"FileOpen1", 203}, {"WindowCascade1", 31},
             {"actMenuToolsMediaBurn", 129}, {"actPlayerPlay", 412}, {"actToolsGraphicFilters", 7000},
             {"actToolsStandardAngle", 261}, {"actUSRegionCalibrationCopy", 1107}, {"actPrintQueuePrint", 1454}})
        EXPECT_EQ(form->Action(h.action)->toolTip(), text(h.id)) << h.action;

    // Some captions are fixed strings rather than table texts, so both kinds are checked.
    struct Caption { const char* action; QString want; };
    for (const Caption& c : std::initializer_list<Caption>{{"FileOpen1", text(34)}, {"WindowCascade1", text(36)},
             {"actMenuViewDatabase", text(126)}, {"actMenuViewPreview", "Preview"},
             {"actMenuViewDataDictionary", "Data Dictionary"}, {"actMenuToolsMediaBurn", "CD/DVD &Authoring"},
             {"actBatchConverter", "&Batch Converter..."}, {"FileExit1", "E&xit"}, {"HelpWhatsThis", text(4009)}})
        EXPECT_EQ(form->Action(c.action)->text(), c.want) << c.action;

    QStringList menus;
    for (QAction* m : form->menuBar()->actions())
        menus.push_back(m->text());
    // The menu bar's first title is the fixed "&File" and the other three come from the table.
    EXPECT_EQ(menus, QStringList({"&File", text(115), text(35), text(4004)}));
    EXPECT_EQ(form->MruMenu()->title(), text(41));
    EXPECT_EQ(form->findChild<QWidget*>("PlayerSpeed")->toolTip(), text(124));
    EXPECT_EQ(form->findChild<QToolButton*>("ExportButton")->toolTip(), text(24));
}

TEST(MainWindow, StartsWithTheImageToolBarsAndDiscAuthoringDisabled)
{
    Program program;
    auto form = program.start();
    // Exactly six toolbars are expected as children of the form.
    EXPECT_EQ(form->findChildren<QToolBar*>().size(), 6);
    auto enabled = [&](const char* name) { return form->Action(name)->isEnabled(); };
    for (const char* name : {"actPlayerPlay", "actToolsZoomIn", "actToolsStandardLine", "actUSRegionCalibrationNext",
             "actMenuToolsMediaBurn"})
        EXPECT_FALSE(enabled(name)) << name;
    for (const char* name : {"FileOpen1", "actMenuViewPreview", "actPrintQueuePrint", "HelpManual"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_FALSE(form->findChild<QWidget*>("PlayerSpeed")->isEnabled());
    EXPECT_TRUE(form->Action("actToolsStandardNoTool")->isChecked());

    // The second argument controls the ultrasound region commands and their drop-down button on
    // its own: with false they stay off while the other image tools come on.
    form->SetImageToolBarsEnabled(true, false);
    EXPECT_TRUE(enabled("actPlayerPlay"));
    EXPECT_TRUE(enabled("actToolsStandardLine"));
    EXPECT_FALSE(enabled("actUSRegionCalibrationNext"));
    EXPECT_FALSE(form->findChild<QToolButton*>("USRegionButton")->isEnabled());
    form->SetImageToolBarsEnabled(true, true);
    EXPECT_TRUE(enabled("actUSRegionCalibrationNext"));
    EXPECT_TRUE(form->findChild<QToolButton*>("USRegionButton")->isEnabled());
}

TEST(MainWindow, TheStatusBarHasFourPanels)
{
    Program program;
    auto form = program.start();
    form->SetStatusText(0, "pronto");
    // Panel 4 is past the last panel (0 to 3). Setting it is ignored and reading it gives an empty
    // string.
    form->SetStatusText(4, "nowhere"); // no such panel: nothing happens
    EXPECT_EQ(form->StatusText(0), "pronto");
    EXPECT_EQ(form->StatusText(4), "");
    // Minimum widths of the four panels, found by their object names StatusPanel0 to StatusPanel3.
    for (auto [panel, width] : {std::pair{0, 250}, {1, 100}, {2, 100}, {3, 50}})
        EXPECT_EQ(form->findChild<QWidget*>(QString("StatusPanel%1").arg(panel))->minimumWidth(), width) << panel;
}

TEST(MainWindow, TheRecentImagesMenuListsTheNewestFirst)
{
    Program program;
    for (const char* path : {"/data/old.dcm", "/data/a&b.dcm", "/data/new.dcm"})
        ConfFile->AddMru(path);
    auto form = program.start();
    // Added oldest first, the entries are listed newest first, and the ampersand is doubled as in
    // any menu item.
    EXPECT_EQ(menuTexts(form->MruMenu()), QStringList({"/data/new.dcm", "/data/a&&b.dcm", "/data/old.dcm"}));
}

TEST(MainWindow, AMissingFileIsReportedAndLeavesTheRecentList)
{
    Program program;
    std::string missing = program.pf.file("gone.dcm");
    ConfFile->AddMru("/data/kept.dcm");
    ConfFile->AddMru(missing);
    auto form = program.start();
    // The missing file was added last, so it is item 0 of the menu.
    ASSERT_EQ(form->MruMenu()->actions().size(), 2);

    form->MruMenu()->actions()[0]->trigger(); // opens the missing file from the recent list
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(6015)});
    EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty());
    IniFile conf(program.pf.file("conf.ini"));
    // Only the kept file remains in the MRU section of conf.ini, under the key file0.
    EXPECT_EQ(conf.sectionValues("MRU"), (IniFile::Pairs{{"file0", "/data/kept.dcm"}}));
    EXPECT_EQ(form->MruMenu()->actions().size(), 2); // the menu keeps it until it is built again
    form->BuildMruMenu();
    EXPECT_EQ(menuTexts(form->MruMenu()), QStringList({"/data/kept.dcm"}));
}

TEST(MainWindow, FlaggedToolWindowsReopenInTheirOrder)
{
    Program program;
    std::vector<std::string> made;
    for (auto [kind, name] : {std::pair{ToolWindow::Preview, "Preview"}, {ToolWindow::Database, "Database"},
             {ToolWindow::DataDictionary, "DataDictionary"}, {ToolWindow::NetDicom, "NetDicom"},
             {ToolWindow::VideoEditor, "VideoEditor"}, {ToolWindow::GraphicFilters, "GraphicFilters"},
             {ToolWindow::Echocardiographic, "Echocardiographic"}, {ToolWindow::DrawingChronology, "DrawingChronology"}})
        TMainForm::SetToolWindowFactory(kind, [&made, name](TMainForm&) {
            made.push_back(name);
            auto* w = new QWidget;
            w->setWindowTitle(name);
            return w;
        });
    // The flags are set in the reverse of the expected order, so the order of making cannot follow
    // the order of setting. VideoEditor gets a factory but no flag, so it must not be made.
    for (auto set : {&TConfFile::SetLoadDrawingChronology, &TConfFile::SetLoadEchocardiographic,
             &TConfFile::SetLoadGraphicFilters, &TConfFile::SetLoadNetDicomService, &TConfFile::SetLoadDataDictionary,
             &TConfFile::SetLoadDatabase, &TConfFile::SetLoadPreview})
        (ConfFile->*set)(true);

    auto form = program.start();
    EXPECT_EQ(made, (std::vector<std::string>{"Preview", "Database", "DataDictionary", "NetDicom", "GraphicFilters",
                        "Echocardiographic", "DrawingChronology"}));
    form->show();
    for (ToolWindow kind : {ToolWindow::Preview, ToolWindow::DrawingChronology}) {
        QWidget* w = form->FindToolWindow(kind);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // Each made window sits inside a QDockWidget, and that dock is in a dock area of the form.
        EXPECT_NE(form->dockWidgetArea(qobject_cast<QDockWidget*>(w->parentWidget())), Qt::NoDockWidgetArea);
    }
    EXPECT_EQ(form->FindToolWindow(ToolWindow::VideoEditor), nullptr);

    made.clear();
    // Another dictionary is made while one is open. The second one's object name ends in 2.
    form->Action("actMenuViewDataDictionary")->trigger(); // every use makes a new one
    EXPECT_EQ(made, std::vector<std::string>{"DataDictionary"});
    EXPECT_EQ(form->FindToolWindow(ToolWindow::DataDictionary)->objectName(), "DataDictionary2");
}

TEST(MainWindow, TheChronologyCommandTogglesTheWindowAndItsLoadFlag)
{
    Program program;
    auto form = program.start();
    form->show();
    QAction* command = form->Action("actToolsStandardDrawingChronology");
    command->setEnabled(true);
    command->trigger();
    QWidget* chronology = form->FindToolWindow(ToolWindow::DrawingChronology);
    ASSERT_NE(chronology, nullptr);
    EXPECT_TRUE(chronology->isVisible());
    EXPECT_TRUE(ConfFile->GetLoadDrawingChronology());
    command->trigger();
    EXPECT_FALSE(chronology->isVisible());
    EXPECT_FALSE(ConfFile->GetLoadDrawingChronology());
    // The third press shows the window kept from the first press; no new one is made.
    command->trigger();
    EXPECT_EQ(form->FindToolWindow(ToolWindow::DrawingChronology), chronology);
    EXPECT_TRUE(chronology->isVisible());
    EXPECT_TRUE(ConfFile->GetLoadDrawingChronology());
}

namespace {

// Like FindToolWindow's result, the argument may be the dock itself or a widget inside it. A null
// window gives a null dock.
QDockWidget* dockOf(QWidget* window)
{
    if (auto* dock = qobject_cast<QDockWidget*>(window))
        return dock;
    return window ? qobject_cast<QDockWidget*>(window->parentWidget()) : nullptr;
}

// The user sees the tool window: its dock is shown, and when it is one of several tabs its tab is the chosen one.
bool seen(TMainForm& form, QWidget* window)
{
    QDockWidget* dock = dockOf(window);
    if (!dock || !dock->isVisible())
        return false;
    // A floating dock, or a visible dock with no tabs, is visible as it is.
    if (dock->isFloating() || form.tabifiedDockWidgets(dock).isEmpty())
        return true;
    // Tab bars of tabbed docks are direct children of the form. The dock is seen when one of them
    // is visible and its chosen tab carries the dock's title.
    for (QTabBar* bar : form.findChildren<QTabBar*>())
        if (bar->parentWidget() == &form && bar->isVisible() && bar->currentIndex() >= 0 &&
            bar->tabText(bar->currentIndex()) == dock->windowTitle())
            return true;
    return false;
}

} // namespace

// A tool window asked for comes to the front: one behind another tab, or hidden, is shown with its tab chosen at the
// first press; only a window the user sees is hidden. Each command's button is pressed while the user sees its
// window, whoever chose the tab, closed the dock or floated it.
TEST(MainWindow, AToolWindowAskedForComesToTheFrontAndItsButtonFollowsWhatTheUserSees)
{
    Program program;
    // The four windows are opened at start by their flags and are expected to end up as tabs of
    // one dock area.
    for (auto set : {&TConfFile::SetLoadDatabase, &TConfFile::SetLoadNetDicomService, &TConfFile::SetLoadGraphicFilters,
             &TConfFile::SetLoadDrawingChronology})
        (ConfFile->*set)(true);
    auto form = program.start();
    form->show();
    // The window must be active before tabs and dock visibility settle; 60 is the bound for
    // serveUntil.
    ASSERT_TRUE(kxtest::serveUntil([&] { return form->isActiveWindow(); }, 60));
    // An image is open: the image tools' commands are on.
    ASSERT_EQ(form->OpenImageFile(kxtest::fixture("dicom/ct_explicit_le.dcm")), 0);
    struct Tool { ToolWindow kind; const char* command; };
    const Tool tools[] = {{ToolWindow::Database, "actMenuViewDatabase"}, {ToolWindow::NetDicom, "actMenuViewNetDicom"},
        {ToolWindow::GraphicFilters, "actToolsGraphicFilters"},
        {ToolWindow::DrawingChronology, "actToolsStandardDrawingChronology"}};
    // The window and the action are looked up again on each call, so a remade window would be
    // found.
    auto window = [&](const Tool& t) { return form->FindToolWindow(t.kind); };
    auto command = [&](const Tool& t) { return form->Action(t.command); };
    // Waits until the button shows whether the user sees the window; false when the bound passes first.
    auto buttonFollows = [&](const Tool& t) {
        return kxtest::serveUntil([&] { return command(t)->isChecked() == seen(*form, window(t)); }, 60);
    };
    for (size_t i = 0; i < std::size(tools); ++i) {
        const Tool& t = tools[i];
        // The next tool, wrapping around: for the last tool (i = 3) the other one is tools[0].
        const Tool& other = tools[(i + 1) % std::size(tools)];
        ASSERT_NE(window(t), nullptr) << t.command;
        ASSERT_TRUE(form->tabifiedDockWidgets(dockOf(window(t))).contains(dockOf(window(other)))) << t.command;
        // Choosing the neighbour's tab puts this window behind it, and the test waits until that
        // has happened.
        dockOf(window(other))->raise(); // the user chooses another tab
        ASSERT_TRUE(kxtest::serveUntil([&] { return !seen(*form, window(t)); }, 60)) << t.command;
        EXPECT_TRUE(buttonFollows(t)) << t.command << " behind a tab";
        EXPECT_FALSE(command(t)->isChecked()) << t.command;

        // From behind a tab, the first press shows the window and checks the button. The second
        // press hides it and the third shows it again.
        command(t)->trigger();
        EXPECT_TRUE(seen(*form, window(t))) << t.command << ": the first press brings it to the front";
        EXPECT_TRUE(command(t)->isChecked()) << t.command;
        command(t)->trigger();
        EXPECT_FALSE(window(t)->isVisible()) << t.command << ": a window the user sees is hidden";
        EXPECT_FALSE(command(t)->isChecked()) << t.command;
        command(t)->trigger();
        EXPECT_TRUE(seen(*form, window(t))) << t.command << ": a hidden one is shown";
        EXPECT_TRUE(buttonFollows(t)) << t.command;
    }

    // The window message that asks for the network window brings it to the front too.
    const Tool& network = tools[1];
    // Choosing the Database tab puts the network window behind it before the message is sent.
    dockOf(window(tools[0]))->raise();
    ASSERT_TRUE(kxtest::serveUntil([&] { return !seen(*form, window(network)); }, 60));
    SendMessageToMain(WM_SHOW_NET_DICOM);
    EXPECT_TRUE(seen(*form, window(network)));
    EXPECT_TRUE(buttonFollows(network));
    EXPECT_TRUE(command(network)->isChecked());

    // Floated, it is seen; closed by its dock's own button, it is gone.
    dockOf(window(network))->setFloating(true);
    EXPECT_TRUE(buttonFollows(network));
    EXPECT_TRUE(command(network)->isChecked());
    // Closing through the dock's own close, rather than the command, must still uncheck the
    // button; the test waits for that with the same bound.
    dockOf(window(network))->close();
    EXPECT_TRUE(kxtest::serveUntil([&] { return !command(network)->isChecked(); }, 60))
        << "the button of a window closed by its dock";
    // The streamed text is built only when the check fails, so front() is read only when there is
    // a message.
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.texts().front();
}

// An insert of the header editor or of the archive search picks from the dictionary already open, which comes to
// the front for it: from behind another tab of its side, and when it was hidden.
TEST(MainWindow, AnInsertBringsTheOpenDictionaryToTheFront)
{
    Program program;
    auto form = program.start();
    form->show();
    ASSERT_TRUE(kxtest::serveUntil([&] { return form->isActiveWindow(); }, 60));
    form->Action("actMenuViewDataDictionary")->trigger();
    // QPointer turns null if the dictionary is destroyed. The waits below test it before use, so a
    // destroyed dictionary fails the test instead of being used.
    QPointer<QWidget> dictionary = form->FindToolWindow(ToolWindow::DataDictionary);
    ASSERT_NE(dictionary, nullptr);
    // The archive search joins the dictionary's side as the tab in front.
    form->Action("actMenuViewDatabase")->trigger();
    auto* search = qobject_cast<TDatabase*>(form->FindToolWindow(ToolWindow::Database));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(kxtest::serveUntil([&] { return seen(*form, search) && !seen(*form, dictionary); }, 60));

    // The header editor is opened and docked, and the test waits until it is the visible tab, with
    // the dictionary still behind.
    TDicomEditor* editor = form->OpenHeaderEditor(kxtest::fixture("editor/nested.dcm"));
    ASSERT_NE(editor, nullptr);
    form->ShowDocked(editor);
    ASSERT_TRUE(kxtest::serveUntil([&] { return seen(*form, editor); }, 60));
    ASSERT_FALSE(seen(*form, dictionary));
    editor->actToolBarInsRow->trigger();
    EXPECT_TRUE(kxtest::serveUntil([&] { return dictionary && seen(*form, dictionary); }, 60))
        << "the header editor's insert, the dictionary a tab behind";
    // The insert reused the open dictionary instead of making another one, and the dictionary's
    // Owner is now the editor that asked.
    ASSERT_EQ(form->FindToolWindow(ToolWindow::DataDictionary), dictionary) << "the open dictionary is reused";
    EXPECT_EQ(qobject_cast<TDicomDictionary*>(dictionary)->Owner(), editor);

    // The second case: the dictionary is hidden outright, not just behind a tab.
    form->HideDocked(dictionary);
    ASSERT_TRUE(kxtest::serveUntil([&] { return !dictionary->isVisible(); }, 60));
    editor->actToolBarInsRow->trigger();
    EXPECT_TRUE(kxtest::serveUntil([&] { return dictionary && seen(*form, dictionary); }, 60))
        << "the header editor's insert, the dictionary hidden";

    dockOf(search)->raise(); // the user chooses the search's tab
    ASSERT_TRUE(kxtest::serveUntil([&] { return seen(*form, search) && !seen(*form, dictionary); }, 60));
    // The same insert from the archive search moves the dictionary's Owner over to the search.
    search->actToolBarInsRow->trigger();
    EXPECT_TRUE(kxtest::serveUntil([&] { return dictionary && seen(*form, dictionary); }, 60))
        << "the archive search's insert, the dictionary a tab behind";
    ASSERT_EQ(form->FindToolWindow(ToolWindow::DataDictionary), dictionary);
    EXPECT_EQ(qobject_cast<TDicomDictionary*>(dictionary)->Owner(), search);
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.texts().front();
}

TEST(MainWindow, TheImageOperationCommandTogglesItsWindowAndItsLoadFlag)
{
    Program program;
    auto form = program.start();
    form->show();
    QAction* command = form->Action("actToolsGraphicFilters");
    command->setEnabled(true);
    command->trigger();
    QWidget* window = form->FindToolWindow(ToolWindow::GraphicFilters);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The global flag GraphicFiltersOpen is set while the window is open.
    EXPECT_TRUE(GraphicFiltersOpen);
    EXPECT_TRUE(ConfFile->GetLoadGraphicFilters());
    command->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(ConfFile->GetLoadGraphicFilters());
    EXPECT_TRUE(program.messages.messages.empty());
}

TEST(MainWindow, TheDockingLayoutIsSavedAtExitAndRestoredAtTheNextStart)
{
    Program program;
    // With the chronology's flag set, the window exists at start; its default side is the right.
    ConfFile->SetLoadDrawingChronology(true);
    {
        auto form = program.start();
        form->show();
        auto* chronology = qobject_cast<QDockWidget*>(form->FindToolWindow(ToolWindow::DrawingChronology));
        ASSERT_NE(chronology, nullptr);
        EXPECT_EQ(form->dockWidgetArea(chronology), Qt::RightDockWidgetArea);
        form->addDockWidget(Qt::LeftDockWidgetArea, chronology);
        // Closing the form writes the dock layout to KX_Viewer.ini. The form goes out of scope
        // only after that.
        form->close();
    }
    // The file is read after the first form is gone, so its contents come from that close alone.
    IniFile layout(program.pf.file("KX_Viewer.ini"));
    ASSERT_TRUE(layout.read("DockingLayout", "State").has_value());
    {
        auto form = program.start();
        form->show();
        auto* chronology = qobject_cast<QDockWidget*>(form->FindToolWindow(ToolWindow::DrawingChronology));
        ASSERT_NE(chronology, nullptr);
        EXPECT_EQ(form->dockWidgetArea(chronology), Qt::LeftDockWidgetArea);
    }
}

TEST(MainWindow, ADamagedLayoutFileIsIgnoredAndRewrittenAtExit)
{
    // Three damaged files: text that is not a valid section header, a state that is too short, and
    // a state that is not base64. Each must leave the default layout in place.
    for (std::string damaged : {std::string("\x01\xff garbage\n[DockingLayout\nState=!!!\n"),
             std::string("[DockingLayout]\nState=AAAA\n"), std::string("[DockingLayout]\nState=not base 64 %%\n")}) {
        Program program;
        ConfFile->SetLoadDrawingChronology(true);
        writeFile(program.pf.file("KX_Viewer.ini"), damaged);
        auto form = program.start();
        form->show();
        auto* chronology = qobject_cast<QDockWidget*>(form->FindToolWindow(ToolWindow::DrawingChronology));
        ASSERT_NE(chronology, nullptr);
        EXPECT_EQ(form->dockWidgetArea(chronology), Qt::RightDockWidgetArea);
        form->close();
        std::string written = readFile(program.pf.file("KX_Viewer.ini"));
        // At close the file is rewritten from the start with a fresh layout section, and no trace
        // of the damaged text is kept.
        EXPECT_TRUE(written.starts_with("[DockingLayout]\nState=")) << written;
        EXPECT_EQ(written.find("garbage"), std::string::npos);
    }
}

TEST(MainWindow, HelpOpensTheManualAtItsContentsOrAtACommand)
{
    Program program;
    auto form = program.start();
    // The manual's path is the language text 4006, taken relative to the program folder.
    std::string help = program.pf.folder() + ConfFile->LangText(4006);
    form->Action("HelpManual")->trigger();
    form->OpenHelp("actToolsZoomIn");
    form->OpenHelp("FileOpen1");
    // The form was never shown or activated, so this F1 opens nothing and exactly three URLs are
    // recorded.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &f1);
    ASSERT_EQ(program.opened.size(), 3u); // F1 goes nowhere while the window is not active
    EXPECT_EQ(program.opened[0], QUrl::fromLocalFile(QString::fromStdString(help)));
    // Help for a command opens the page of its menu at an anchor named after the action, for
    // example tools.html#actToolsZoomIn.
    EXPECT_EQ(program.opened[1].fileName(), "tools.html");
    EXPECT_EQ(program.opened[1].fragment(), "actToolsZoomIn");
    EXPECT_EQ(program.opened[2].fileName(), "file.html");
    EXPECT_TRUE(program.messages.messages.empty());
    // The page must really contain that anchor, or the browser would stay at the top of the page.
    EXPECT_NE(readFile(program.pf.file("help/tools.html")).find("id=\"actToolsZoomIn\""), std::string::npos);
}

TEST(MainWindow, AMissingManualIsReported)
{
    Program program;
    // Without the help folder, opening help records no URL and gives exactly one message naming
    // help/index.html.
    fs::remove_all(program.pf.file("help"));
    auto form = program.start();
    form->OpenHelp();
    EXPECT_TRUE(program.opened.empty());
    ASSERT_EQ(program.messages.messages.size(), 1u);
    EXPECT_NE(program.messages.messages[0].text.find("help/index.html"), std::string::npos);
}

TEST(MainWindow, HelpWithoutABrowserSaysWhereTheManualIs)
{
    Program program;
    auto form = program.start();
    // An opener that returns false stands for a failed attempt to open the browser.
    form->SetUrlOpener([](const QUrl&) { return false; });
    form->Action("HelpManual")->trigger();
    ASSERT_EQ(program.messages.messages.size(), 1u);
    EXPECT_EQ(program.messages.messages[0].kind, MessageKind::Warning);
    // The warning must name the manual's path in normal form, with no "." or ".." parts.
    const std::string manual = fs::path(program.pf.folder() + ConfFile->LangText(4006)).lexically_normal().string();
    EXPECT_NE(program.messages.messages[0].text.find(manual), std::string::npos) << program.messages.messages[0].text;
}

TEST(MainWindow, ACommandThatFailsIsReportedByNameAndTheProgramGoesOn)
{
    // A command whose work throws (its tool window cannot be made), run twice from the event loop, and a timer
    // that throws: each exception becomes a message naming the command, and the program goes on.
    Program program;
    auto form = program.start();
    form->show();
    // Only GuardedApplication catches exceptions from the event loop and turns them into messages,
    // so the test needs that application.
    auto* app = dynamic_cast<GuardedApplication*>(QApplication::instance());
    ASSERT_NE(app, nullptr);
    kxtest::RecordingMessageSink reports;
    MessageSink* before = app->messageSink();
    // Reports go to a local sink for the duration of the test. The sink is restored before any
    // check, so a failing ASSERT cannot leave the application pointing at the destroyed local.
    app->setMessageSink(&reports);
    int runs = 0;
    TMainForm::SetToolWindowFactory(ToolWindow::Preview, [&runs](TMainForm&) -> QWidget* {
        ++runs;
        throw std::runtime_error("'abc' is not a valid integer value");
    });
    // Queued calls run from the event loop, where the application catches the exception; a direct
    // trigger would throw straight into the test.
    for (int press = 0; press < 2; ++press)
        QMetaObject::invokeMethod(form->Action("actMenuViewPreview"), &QAction::trigger, Qt::QueuedConnection);
    QTimer::singleShot(0, form.get(), [] { throw std::logic_error("from a timer"); });
    // One pass of event processing runs both queued presses and the zero-delay timer.
    QApplication::processEvents();
    app->setMessageSink(before);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(reports.texts().size(), 3u);
    // The command by its caption in the user's language.
    const QString caption = form->Action("actMenuViewPreview")->text().remove('&');
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(reports.texts()[0], caption.toStdString() + ": 'abc' is not a valid integer value");
    EXPECT_EQ(reports.texts()[1], reports.texts()[0]);
    // Only the end of the timer's report is fixed.
    EXPECT_TRUE(reports.texts()[2].ends_with(": from a timer")) << reports.texts()[2];
    EXPECT_EQ(reports.messages[0].kind, MessageKind::Error);
    // The window still answers its commands.
    form->Action("HelpManual")->trigger();
    EXPECT_EQ(program.opened.size(), 1u);
}

TEST(MainWindow, TheRegionDropDownStartsWithNone)
{
    Program program;
    auto form = program.start();
    // "nessuna" is always the first entry, and the regions built later are appended after it.
    EXPECT_EQ(menuTexts(form->RegionMenu()), QStringList({"nessuna"}));
    form->BuildRegionMenu({"2D", "M-Mode"});
    EXPECT_EQ(menuTexts(form->RegionMenu()), QStringList({"nessuna", "2D", "M-Mode"}));
    form->RegionMenu()->actions()[1]->trigger(); // no image is active: nothing changes
    EXPECT_TRUE(program.messages.messages.empty());
}

TEST(MainWindow, DiscAuthoringWithoutABasketSaysSo)
{
    Program program;
    auto form = program.start();
    // The command is switched on by hand. With no preview basket open it only gives message 5039.
    form->SetMediaBurnEnabled(true);
    form->Action("actMenuToolsMediaBurn")->trigger();
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(5039)});
}

TEST(MainWindow, ArchivingImportsAnImageOnceAndRemovingAsksFirst)
{
    Program program;
    std::string file = kxtest::fixture("archive/ct.dcm");
    // dcmdump +P prints the SOP Instance UID element with its value in square brackets, and the
    // value between the first [ and ] is taken as the UID.
    auto dumped = kxtest::run({"dcmdump", "+P", "0008,0018", file});
    size_t a = dumped.out.find('['), b = dumped.out.find(']');
    ASSERT_TRUE(a != std::string::npos && b > a) << dumped.out;
    std::string uid = dumped.out.substr(a + 1, b - a - 1);
    auto form = program.start();
    ASSERT_NE(form->LocalDB(), nullptr);

    // Archiving copies the file into the program folder's images folder and returns a positive
    // image id.
    int32_t id = form->ArchiveImage(file, uid);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(fs::exists(program.pf.file("images/ct.dcm")));
    EXPECT_EQ(form->ArchiveImage(file, uid), id); // archived already: not imported again
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 1);

    std::string archived = program.pf.file("images/ct.dcm");
    ConfFile->AddMru(archived);
    // Cancel to the question (text 1019) leaves the image in the archive.
    program.messages.answer = MessageAnswer::Cancel;
    form->RemoveImageFromArchive(archived, uid);
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 1);
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(1019)});

    program.messages.answer = MessageAnswer::Ok;
    // After Ok the record and the copied file are both gone, and the removed file leaves the
    // recent list.
    form->RemoveImageFromArchive(archived, uid);
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 0);
    EXPECT_FALSE(fs::exists(archived));
    EXPECT_EQ(ConfFile->MruCount(), 0);

    program.messages.messages.clear();
    // Removing again finds nothing and gives text 1029.
    form->RemoveImageFromArchive(archived, uid);
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(1029)});
}

TEST(MainWindow, AnImageIsKnownToTheArchiveByItsOwnSopInstanceUidOnly)
{
    // The second image's SOP Instance UID stands in the first one's header as its study: the first image is no
    // archived copy of the second.
    Program program;
    // Gives an empty string when dcmdump's output has no bracketed value.
    auto value = [](const std::string& file, const char* tag) {
        auto dumped = kxtest::run({"dcmdump", "+P", tag, file});
        size_t a = dumped.out.find('['), b = dumped.out.find(']');
        return a != std::string::npos && b > a ? dumped.out.substr(a + 1, b - a - 1) : std::string();
    };
    std::string first = kxtest::fixture("archive/ct.dcm");
    // The first image's Study Instance UID, which becomes the second image's SOP Instance UID
    // below.
    std::string uid = value(first, "0020,000d");
    ASSERT_FALSE(uid.empty());
    std::string second = program.pf.file("second.dcm");
    fs::copy_file(first, second);
    // dcmodify with -nb leaves no backup file and sets the copy's SOP Instance UID (0008,0018) to
    // that study UID.
    ASSERT_EQ(kxtest::run({"dcmodify", "-nb", "-m", "(0008,0018)=" + uid, second}).exitCode, 0);
    auto form = program.start();
    int32_t firstId = form->ArchiveImage(first, value(first, "0008,0018"));
    ASSERT_GT(firstId, 0);
    // The second image is archived under its own UID. The match in the first image's study UID
    // must not make it look archived already.
    int32_t secondId = form->ArchiveImage(second, uid);
    EXPECT_GT(secondId, 0);
    EXPECT_NE(secondId, firstId);
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 2);
}

TEST(MainWindow, F1OverAButtonOpensTheManualAtItsCommandAndWhatsThisExplainsIt)
{
    Program program;
    auto form = program.start();
    form->show();
    // F1 is ignored while the window is not active, so the window is made active first.
    QApplication::setActiveWindow(form.get());
    QAction* zoom = form->Action("actToolsZoomIn");
    EXPECT_EQ(zoom->whatsThis(), text(208));
    EXPECT_EQ(form->Action("HelpWhatsThis")->shortcut(), QKeySequence("Shift+F1"));

    QWidget* button = nullptr;
    // The zoom action's toolbar button. If more than one toolbar shows it, the last one found is
    // used.
    for (QToolBar* bar : form->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(zoom))
            button = w;
    ASSERT_NE(button, nullptr);
    // F1 picks its command from the widget under the pointer, so the pointer is moved to the
    // button's centre.
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &f1);
    ASSERT_EQ(program.opened.size(), 1u);
    EXPECT_EQ(program.opened[0].fileName(), "tools.html");
    EXPECT_EQ(program.opened[0].fragment(), "actToolsZoomIn");

    // With What's This switched off, the same F1 over the same button opens nothing more.
    form->SetWhatsThisActive(false); // the pointer is over an image: no context help
    QApplication::sendEvent(form.get(), &f1);
    EXPECT_EQ(program.opened.size(), 1u);
}
