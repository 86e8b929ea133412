// The first start of a fresh installation on a 1280 x 800 screen: the Load flags as shipped open every tool window,
// and the image area keeps room for the images. A layout the user saved is restored as saved.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/ProgramSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"
#include "archive/ui/uDicomdirLocal.h"
#include "frame/qt/OpenWindowList.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using kxtest::fixture;
using ToolWindow = TMainForm::ToolWindow;

namespace {

// The screen size every first-start test needs. A test on another screen reruns itself on an
// offscreen screen of this size.
const QSize kScreen(1280, 800);

// For failure messages, for example "1280 x 800".
std::string text(const QSize& s)
{
    return std::to_string(s.width()) + " x " + std::to_string(s.height());
}

// Position, then size, for example "0,0 245 x 700".
std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + text(r.size());
}

// True when this program's screen has the size: the running test goes on here. Otherwise the running test runs
// again, alone, in a program of its own on an offscreen screen of that size, and its result is this test's.
bool OnScreenOf(const QSize& size)
{
    // Width and height must both match. In the rerun the offscreen screen has this size, so there
    // the test goes on in place.
    if (QGuiApplication::primaryScreen()->size() == size)
        return true;
    kxtest::TempDir dir;
    // A configuration for Qt's offscreen platform: one screen at the origin with the given size,
    // 96 dpi and a device pixel ratio of 1.
    kxtest::writeFile(dir.file("screen.json"),
        "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " + std::to_string(size.width()) +
        ", \"height\": " + std::to_string(size.height()) + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // The filter names only the running test, so the child process runs that test alone.
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const char* was = std::getenv("QT_QPA_PLATFORM");
    const std::optional<std::string> platform = was ? std::optional<std::string>(was) : std::nullopt;
    // The variable is set before the child starts so that the child inherits it. The earlier value
    // was saved just above so it can be put back.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + dir.file("screen.json")).c_str(), 1);
    // /proc/self/exe names this test binary, so the child runs the same tests.
    kxtest::CommandResult r = kxtest::run({fs::read_symlink("/proc/self/exe").string(), filter});
    // The variable is restored, or removed if it was not set, so later tests in this process see
    // the environment as it was.
    if (platform)
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
    else
        unsetenv("QT_QPA_PLATFORM");
    // Both conditions are needed: exit code 0, and gtest reporting one test passed. A filter that
    // matched nothing would report "0 tests" and fail here.
    const bool passed = r.exitCode == 0 && r.out.find("[  PASSED  ] 1 test") != std::string::npos;
    EXPECT_TRUE(passed) << "on a screen of " << text(size) << ":\n" << r.out << r.err;
    // The result has already been recorded by the EXPECT above; false only tells the caller to
    // return.
    return false;
}

// The installation as shipped (its conf.ini, no KX_Viewer.ini), its main window shown.
struct FreshProgram : kxtest::ScratchProgram {
    std::unique_ptr<TMainForm> start()
    {
        // The window reports through the recording sink, so nothing it says opens a dialog during
        // the test.
        auto form = std::make_unique<TMainForm>(nullptr, &messages);
        form->show();
        // Waits, with a bound of 2, until the shown window is active, then handles pending events
        // so the docks are laid out.
        kxtest::serveUntil([&] { return form->isActiveWindow(); }, 2);
        QCoreApplication::processEvents();
        return form;
    }
    // Every message the window gives during the test, for checks that it gave none.
    kxtest::RecordingMessageSink messages;
};

// A tool window may itself be a dock or a widget placed in one. Null when the window is not open
// or has no dock.
QDockWidget* dockOf(TMainForm& form, ToolWindow kind)
{
    QWidget* window = form.FindToolWindow(kind);
    if (!window)
        return nullptr;
    if (auto* dock = qobject_cast<QDockWidget*>(window))
        return dock;
    return qobject_cast<QDockWidget*>(window->parentWidget());
}

// The flagged windows but the basket.
constexpr ToolWindow kOthers[] = {ToolWindow::Database, ToolWindow::DataDictionary, ToolWindow::NetDicom,
                                  ToolWindow::GraphicFilters, ToolWindow::Echocardiographic,
                                  ToolWindow::DrawingChronology};

} // namespace

TEST(FirstStart, TheShippedFlagsOpenTheBasketAsAColumnAndTheOtherToolWindowsAsTabsOfOneDock)
{
    if (!OnScreenOf(kScreen))
        return;
    FreshProgram program;
    // No saved KX_Viewer.ini, so the layout checked below is the default one.
    ASSERT_FALSE(fs::exists(program.pf.file("KX_Viewer.ini")));
    // Calls each of the seven Load flag getters on ConfFile through a member pointer; all must be
    // on.
    for (auto flag : {&TConfFile::GetLoadPreview, &TConfFile::GetLoadDatabase, &TConfFile::GetLoadDataDictionary,
             &TConfFile::GetLoadNetDicomService, &TConfFile::GetLoadGraphicFilters,
             &TConfFile::GetLoadEchocardiographic, &TConfFile::GetLoadDrawingChronology})
        ASSERT_TRUE((ConfFile->*flag)()) << "the shipped conf.ini opens every tool window";
    auto form = program.start();

    QDockWidget* basket = dockOf(*form, ToolWindow::Preview);
    ASSERT_NE(basket, nullptr);
    const Qt::DockWidgetArea side = form->dockWidgetArea(basket);
    EXPECT_TRUE(side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea) << side;
    // No other dock is tabbed with the basket.
    EXPECT_TRUE(form->tabifiedDockWidgets(basket).isEmpty()) << "the basket has a dock of its own";
    // A column about as wide as its form (245 pixels), as high as the frame's area.
    const QRect column = basket->geometry();
    // Between 245 and 285 pixels wide: no narrower than its form and at most 40 pixels wider.
    EXPECT_GE(column.width(), 245) << text(column);
    EXPECT_LE(column.width(), 245 + 40) << text(column);
    // At least as high as the central widget, so the column spans the side.
    EXPECT_GE(column.height(), form->centralWidget()->height()) << text(column);

    // The first of the other windows fixes the side that all of them must share.
    QDockWidget* first = dockOf(*form, kOthers[0]);
    ASSERT_NE(first, nullptr);
    const Qt::DockWidgetArea toolSide = form->dockWidgetArea(first);
    EXPECT_NE(toolSide, Qt::NoDockWidgetArea);
    EXPECT_NE(toolSide, side) << "the basket's column is the whole side";
    for (ToolWindow kind : kOthers) {
        QDockWidget* dock = dockOf(*form, kind);
        ASSERT_NE(dock, nullptr) << static_cast<int>(kind);
        EXPECT_EQ(form->dockWidgetArea(dock), toolSide) << dock->objectName().toStdString();
        // Every other dock must be among the first dock's tabs.
        if (dock != first) {
            EXPECT_TRUE(form->tabifiedDockWidgets(first).contains(dock)) << dock->objectName().toStdString();
        }
    }

    // The echocardiography window's report has the room of its form when its tab is chosen: the form is twice
    // the height of its upper panel, and the report takes the lower half but the status bar.
    QDockWidget* echo = dockOf(*form, ToolWindow::Echocardiographic);
    // Raising chooses the tab, and the events are handled so the sizes are final before they are
    // measured.
    echo->raise();
    QCoreApplication::processEvents();
    auto* report = echo->findChild<QTextEdit*>("txtStatusMisure");
    auto* upper = echo->findChild<QWidget*>("PanelUpper");
    auto* status = echo->findChild<QWidget*>("StatusBar");
    ASSERT_TRUE(report && upper && status);
    // The visible region counts only what the dock actually shows, so a report cut off by the
    // dock's edge is caught.
    const QRect seen = report->visibleRegion().boundingRect();
    EXPECT_GE(seen.height(), upper->height() - status->height()) << text(seen) << " of " << text(report->rect());
    EXPECT_GE(seen.width(), upper->width()) << text(seen) << " of " << text(report->rect());
    // The streamed text is built only when the check fails, so messages[0] is read only when a
    // message exists.
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.messages[0].text;
}

TEST(FirstStart, A512By512ImageShowsWholeAtItsSizeInAMaximisedImageWindow)
{
    if (!OnScreenOf(kScreen))
        return;
    FreshProgram program;
    auto form = program.start();
    ASSERT_EQ(form->OpenImageFile(fixture("dicom/pydicom/693_J2KI.dcm")), 0);
    TDicomImage* image = form->ActiveImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->DCMimageWid(), 512);
    ASSERT_EQ(image->DCMimageHt(), 512);
    // Maximised, the image window fills the image area and its zoom is read after layout.
    form->mdiArea()->currentSubWindow()->showMaximized();
    QCoreApplication::processEvents();
    // 100 means the image is shown at its own size.
    EXPECT_EQ(image->DCMzoomPct(), 100);
    auto* scroll = image->findChild<QAbstractScrollArea*>("ScrollBox");
    ASSERT_NE(scroll, nullptr);
    const QSize room = scroll->viewport()->size();
    // The scroll area's viewport must hold all 512 x 512 pixels, so no scroll is needed.
    EXPECT_GE(room.width(), 512) << text(room) << " in the image area " << text(form->mdiArea()->viewport()->size());
    EXPECT_GE(room.height(), 512) << text(room) << " in the image area " << text(form->mdiArea()->viewport()->size());
}

TEST(FirstStart, ALayoutTheUserSavedIsRestoredAsSaved)
{
    if (!OnScreenOf(kScreen))
        return;
    FreshProgram program;
    QRect basketWas;
    {
        auto form = program.start();
        QDockWidget* basket = dockOf(*form, ToolWindow::Preview);
        ASSERT_NE(basket, nullptr);
        form->addDockWidget(Qt::BottomDockWidgetArea, basket);
        // The basket is moved to the bottom and made 300 pixels high, a layout different from the
        // default one.
        form->resizeDocks({basket}, {300}, Qt::Vertical);
        QCoreApplication::processEvents();
        // Recorded after event processing, so it is the laid-out geometry.
        basketWas = basket->geometry();
        form->close();
    }
    ASSERT_TRUE(fs::exists(program.pf.file("KX_Viewer.ini")));
    auto form = program.start();
    QDockWidget* basket = dockOf(*form, ToolWindow::Preview);
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(form->dockWidgetArea(basket), Qt::BottomDockWidgetArea);
    // The restored geometry must match the saved one to the pixel.
    EXPECT_EQ(basket->geometry(), basketWas) << text(basket->geometry()) << ", saved " << text(basketWas);
}

// Each tool window has the room of its contents when its tab is chosen: nothing lies past its dock's right edge,
// so nothing needs a sideways scroll: the network window's lights all show, and so do the DICOMDIR browser's labels.
TEST(FirstStart, EveryToolWindowShowsWholeWhenItsTabIsChosen)
{
    if (!OnScreenOf(kScreen))
        return;
    kxtest::findProgramsOfTheBuild(); // dcmdirreader for the DICOMDIR browser
    FreshProgram program;
    auto form = program.start();
    const std::string dicomdir = fixture("dicomdir/made/DICOMDIR");
    // The second argument is the DICOMDIR's folder with a trailing slash.
    form->OpenDicomdirBrowser(dicomdir, fs::path(dicomdir).parent_path().string() + "/");
    auto* browser = qobject_cast<TDicomdirLocal*>(form->DicomdirBrowsers().Current());
    ASSERT_NE(browser, nullptr);

    // The DICOMDIR browser is a dock itself, so it goes into the list directly.
    std::vector<QDockWidget*> docks{dockOf(*form, ToolWindow::Preview), browser};
    for (ToolWindow kind : kOthers)
        docks.push_back(dockOf(*form, kind));
    // Faults are collected instead of checked one by one, so one run reports every window that
    // overflows.
    std::vector<std::string> faults;
    for (QDockWidget* dock : docks) {
        ASSERT_NE(dock, nullptr);
        dock->raise();
        QCoreApplication::processEvents();
        const std::string name = dock->objectName().toStdString();
        // A horizontal scroll bar maximum above zero means the contents are wider than the view by
        // that many pixels.
        if (auto* scroll = dock->findChild<QScrollArea*>("DockScroll"); scroll && scroll->horizontalScrollBar()->maximum() > 0)
            faults.push_back(name + ": its contents scroll sideways by " + std::to_string(scroll->horizontalScrollBar()->maximum()) +
                             " pixels in a dock " + std::to_string(dock->width()) + " wide");
        for (QWidget* part : dock->findChildren<QWidget*>()) {
            // Only visible widgets whose names start with "light" are checked.
            if (!part->objectName().startsWith("light") || !part->isVisible())
                continue;
            // The widget's rectangle in the dock's own coordinates, so it can be compared with the
            // dock's rect.
            const QRect where(part->mapTo(dock, QPoint(0, 0)), part->size());
            if (!dock->rect().contains(where))
                faults.push_back(name + ": " + part->objectName().toStdString() + " at " + text(where) + " lies outside " + text(dock->rect()));
        }
    }
    auto* grid = browser->findChild<QTableWidget*>("StringGrid");
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Column 0 of each row is expected to hold an item.
        const QString label = grid->item(row, 0)->text();
        // The text and the margins an item view draws beside it.
        const int needs = grid->fontMetrics().horizontalAdvance(label) +
                          2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        // Two faults: a column narrower than its label needs, or wider than the visible grid. For
        // example, a 100-pixel label with a focus margin of 1 needs 100 + 2 × (1 + 1) = 104
        // pixels.
        if (grid->columnWidth(0) < needs || grid->columnWidth(0) > grid->viewport()->width())
            faults.push_back("DICOMDIR browser: the label \"" + label.toStdString() + "\" needs " + std::to_string(needs) +
                             " pixels; its column is " + std::to_string(grid->columnWidth(0)) + " wide in a grid of " +
                             std::to_string(grid->viewport()->width()));
    }
    std::string listed;
    for (const std::string& f : faults)
        listed += "\n  " + f;
    // All faults are listed at once, one per line.
    EXPECT_TRUE(faults.empty()) << listed;
}
