// Every window and dialog the main window opens, offscreen as a user meets it, at a size to work in: not below
// what its layout needs, inside the screen, and each titled column of its tables at least as wide as its title.
// The message boxes are real ones, answered as they come, as a user clicks them away.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "archive/ui/uDicomEditor.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/OpenWindowList.h"
#include "frame/ui/MAIN.h"
#include "imageview/qt/QtMessageSink.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QTableView>

#include <functional>
#include <sstream>

using kxtest::fixture;
using ToolWindow = TMainForm::ToolWindow;

namespace {

std::string text(const QSize& s)
{
    return std::to_string(s.width()) + " x " + std::to_string(s.height());
}

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + text(r.size());
}

// What is wrong with the size of a window a user sees: the window (a top-level one, or a docked one in its dock).
std::vector<std::string> sizeFaults(QWidget* window, const std::string& name)
{
    QCoreApplication::processEvents();
    std::vector<std::string> faults;
    QWidget* shown = window;
    if (auto* dock = qobject_cast<QDockWidget*>(window->parentWidget()); dock && !window->isWindow())
        shown = dock;
    const QSize need = shown->minimumSizeHint();
    if (need.isValid() && (shown->width() < need.width() || shown->height() < need.height()))
        faults.push_back(name + ": " + text(shown->size()) + ", its layout needs " + text(need));
    if (QWidget* top = shown->window(); top->isWindow()) {
        const QRect screen = top->screen()->availableGeometry();
        if (!screen.contains(top->frameGeometry()))
            faults.push_back(name + ": " + text(top->frameGeometry()) + " is not inside the screen " + text(screen));
    }
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        if (!header || header->isHidden() || !view->model()) // pages not shown now count too: they are a click away
            continue;
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < header->count(); ++c) {
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            if (header->isSectionHidden(c) || title.isEmpty())
                continue;
            const int least = header->fontMetrics().horizontalAdvance(title) + margin;
            if (header->sectionSize(c) < least)
                faults.push_back(name + ": column \"" + title.toStdString() + "\" of " + view->objectName().toStdString() +
                                 " is " + std::to_string(header->sectionSize(c)) + " px, its title needs " +
                                 std::to_string(least));
        }
    }
    return faults;
}

// A window opened modally by `open`: `look` sees it while it is shown, and then it is closed.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || qobject_cast<QMessageBox*>(modal) || seen)
            return;
        seen = true;
        look(modal);
        modal->close();
    });
    poll.start();
    open();
    EXPECT_TRUE(seen);
}

struct Program : MainProgram {
    Program()
    {
        form->SetMessageSink(&boxes);
        form->show();
        kxtest::serveUntil([this] { return form->isActiveWindow(); }, 2);
    }
    ~Program() { SetFileDialogAnswer({}); }
    void answerDialogs(const std::string& path)
    {
        SetFileDialogAnswer([path](const FileDialogRequest&) { return QStringList{QString::fromStdString(path)}; });
    }
    std::unique_ptr<TMainForm> form = start();
    QtMessageSink boxes{nullptr};
    kxtest::AnsweredBoxes answered;
    std::vector<std::string> faults;
    void check(QWidget* window, const std::string& name)
    {
        ASSERT_NE(window, nullptr) << name;
        for (std::string& f : sizeFaults(window, name))
            faults.push_back(std::move(f));
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines)
        out << "\n  " << line;
    return out.str();
}

} // namespace

TEST(WindowSizes, EveryWindowTheMainWindowOpensHasRoomForItsContents)
{
    kxtest::findProgramsOfTheBuild(); // dcmdirreader for the DICOMDIR browser
    Program p;
    p.check(p.form.get(), "main window");
    // An image with ultrasound regions, so that every command of the tool bars is on, and its header editor.
    ASSERT_EQ(p.form->OpenImageFile(fixture("calibration/us-regions.dcm")), 0);
    p.check(p.form->ActiveImage(), "image window");
    p.form->Action("actToolsEditor")->trigger();
    p.check(p.form->CurrentHeaderEditor(), "header editor");
    p.answerDialogs(fixture("dicom/ct_explicit_le.dcm"));
    p.form->Action("actMenuOpenDicomEditor")->trigger();
    p.check(p.form->CurrentHeaderEditor(), "header editor opened from the menu");

    // The tool windows, docked.
    struct Tool { const char* command; ToolWindow kind; const char* name; };
    for (const Tool& t : {Tool{"actMenuViewPreview", ToolWindow::Preview, "preview basket"},
             Tool{"actMenuViewDatabase", ToolWindow::Database, "archive search"},
             Tool{"actMenuViewDataDictionary", ToolWindow::DataDictionary, "data dictionary"},
             Tool{"actMenuViewNetDicom", ToolWindow::NetDicom, "DICOM network"},
             Tool{"actMenuViewVideoEditor", ToolWindow::VideoEditor, "video editor"},
             Tool{"actToolsGraphicFilters", ToolWindow::GraphicFilters, "image operations"},
             Tool{"actToolsEchocardiographic", ToolWindow::Echocardiographic, "echocardiography"},
             Tool{"actToolsStandardDrawingChronology", ToolWindow::DrawingChronology, "drawing chronology"},
             Tool{"actToolsCalibration", ToolWindow::CalibrationX, "manual calibration"},
             Tool{"actUSRegionCalibrationInfo", ToolWindow::USRegionInfo, "ultrasound-region window"}}) {
        QAction* command = p.form->Action(t.command);
        if (!command->isChecked()) // a window the user sees already the command would hide
            command->trigger();
        p.check(p.form->FindToolWindow(t.kind), t.name);
    }
    p.answerDialogs(fixture("dicomdir/made/DICOMDIR"));
    p.form->Action("actMenuOpenDicomdirLocal")->trigger();
    p.check(p.form->DicomdirBrowsers().Current(), "DICOMDIR browser");

    // The dialogs: preferences (not modal), then the modal ones.
    p.form->findChild<QAction*>("menuFilePreference")->trigger();
    QWidget* preferences = p.form->findChild<QWidget*>("Preference");
    p.check(preferences, "preferences");
    if (preferences)
        preferences->close();
    for (const char* command : {"actOrganizeFiles", "actBatchConverter", "HelpAbout1"})
        whileModal([&] { p.form->Action(command)->trigger(); }, [&](QWidget* w) { p.check(w, command); });
    // Disc authoring after the notice that there is no recorder.
    p.form->SetRecorderRunner([](const std::vector<std::string>&, std::string& out) {
        out = "Cannot open SCSI driver!\n";
        return 255;
    });
    PreviewBasket()->AddFile(fixture("archive/ct.dcm"));
    p.answered.texts.clear();
    whileModal([&] { p.form->Action("actMenuToolsMediaBurn")->trigger(); },
               [&](QWidget* w) { p.check(w, "disc authoring"); });
    EXPECT_EQ(p.answered.texts.size(), 1u) << "the notice that there is no recorder";
    EXPECT_TRUE(p.answered.halfShown.empty()) << "a box came up while a window was being shown: " << p.answered.halfShown[0];
    // The print queue's output chooser.
    p.form->Action("actPrintQueueAdd")->trigger();
    whileModal([&] { p.form->Action("actPrintQueuePrint")->trigger(); }, [&](QWidget* w) { p.check(w, "print"); });

    EXPECT_TRUE(p.faults.empty()) << joined(p.faults);
}

namespace {

// The parts of an image window that must stay in reach: the window-level edits, the picture's scroll box and the
// status bar; the faults of those that lie outside the frame's area.
std::vector<std::string> outOfReach(TMainForm& form, TDicomImage& image, const std::string& when)
{
    QCoreApplication::processEvents();
    std::vector<std::string> faults;
    QWidget* area = form.mdiArea()->viewport();
    for (const char* name : {"EditWindow", "EditLevel", "ScrollBox", "StatusBar"}) {
        auto* part = image.findChild<QWidget*>(name);
        if (!part || !part->isVisibleTo(&image)) {
            faults.push_back(when + ": " + name + " is not shown");
            continue;
        }
        const QRect where(part->mapTo(area, QPoint(0, 0)), part->size());
        if (!area->rect().contains(where))
            faults.push_back(when + ": " + name + " at " + text(where) + " lies outside the area " + text(area->rect()));
    }
    return faults;
}

} // namespace

TEST(WindowSizes, ABigImageKeepsItsControlsInReachOpenedOrMaximised)
{
    Program p;
    const std::string big = fixture("windows/big_ct.dcm");
    ASSERT_EQ(p.form->OpenImageFile(big), 0);
    TDicomImage* image = p.form->ActiveImage();
    ASSERT_NE(image, nullptr);
    std::vector<std::string> faults = outOfReach(*p.form, *image, "opened");
    // The picture scrolls inside its scroll box.
    auto* scroll = image->findChild<QAbstractScrollArea*>("ScrollBox");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // The command that fits the window to its image keeps it in the area too.
    p.form->Action("actToolsResizeWindow")->trigger();
    for (std::string& f : outOfReach(*p.form, *image, "fitted to the image"))
        faults.push_back(std::move(f));

    // Maximised, zoomed out, and with a second big image opened over it (it opens maximised too).
    p.form->mdiArea()->currentSubWindow()->showMaximized();
    for (std::string& f : outOfReach(*p.form, *image, "maximised"))
        faults.push_back(std::move(f));
    p.form->Action("actToolsZoomOut")->trigger();
    for (std::string& f : outOfReach(*p.form, *image, "maximised and zoomed out"))
        faults.push_back(std::move(f));
    ASSERT_EQ(p.form->OpenImageFile(big), 0);
    ASSERT_NE(p.form->ActiveImage(), image);
    EXPECT_TRUE(p.form->mdiArea()->currentSubWindow()->isMaximized());
    for (std::string& f : outOfReach(*p.form, *p.form->ActiveImage(), "a second one opened maximised"))
        faults.push_back(std::move(f));
    p.form->mdiArea()->currentSubWindow()->showNormal();
    for (std::string& f : outOfReach(*p.form, *p.form->ActiveImage(), "back from maximised"))
        faults.push_back(std::move(f));
    EXPECT_TRUE(faults.empty()) << joined(faults);
}
