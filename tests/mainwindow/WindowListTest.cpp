// Choosing windows: the Windows menu brings a minimised image window back, and the header editor's grid
// scrolls with the mouse wheel as a list does, up and down.
#include "archive/ui/uDicomEditor.h"
#include "frame/ui/MAIN.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QWheelEvent>

using kxtest::fixture;

// Two files are opened so that the Windows menu lists more than one entry, and the one chosen is
// the first, not the window opened last.
TEST(WindowList, ChoosingAMinimisedWindowBringsItBack)
{
    MainProgram program;
    auto form = program.start();
    form->show();
    const std::string first = fixture("export/frames.dcm"), second = fixture("dicom/ct_explicit_le.dcm");
    ASSERT_EQ(form->OpenImageFile(first), 0);
    ASSERT_EQ(form->OpenImageFile(second), 0);
    form->Action("WindowMinimizeAll1")->trigger();
    // The Windows menu is found by its position as the third entry of the menu bar, so moving the
    // menus breaks this lookup.
    QMenu* windows = form->menuBar()->actions().at(2)->menu();
    ASSERT_NE(windows, nullptr);
    // Emitting aboutToShow without opening the menu gives the menu its chance to list the open
    // windows, which the search below relies on.
    emit windows->aboutToShow();
    // Items are matched by the end of their text, so any prefix before the path is allowed; if
    // several match, the last one wins.
    QAction* item = nullptr;
    for (QAction* a : windows->actions())
        if (a->text().endsWith(QString::fromStdString(first)))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    QMdiSubWindow* chosen = form->mdiArea()->activeSubWindow();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->windowTitle().toStdString(), first);
    EXPECT_FALSE(chosen->isMinimized());
}

TEST(WindowList, TheHeaderEditorsGridScrollsDownWithTheWheel)
{
    MainProgram program;
    auto form = program.start();
    form->show();
    ASSERT_EQ(form->OpenImageFile(fixture("calibration/us-regions.dcm")), 0);
    form->Action("actToolsEditor")->trigger();
    TDicomEditor* editor = form->GetActiveDicomEditor();
    ASSERT_NE(editor, nullptr);
    auto* grid = editor->findChild<QTableView*>("EditorGrid");
    ASSERT_NE(grid, nullptr);
    // One wheel notch away from the user (angle delta -120) at the viewport's centre, sent
    // straight to the viewport and handled before sendEvent returns.
    auto turn = [&] {
        const QPointF at(grid->viewport()->width() / 2.0, grid->viewport()->height() / 2.0);
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    };
    // Narrow and low: the wheel takes the rows down.
    grid->setFixedSize(250, 150);
    kxtest::serveUntil([&] { return grid->verticalScrollBar()->maximum() > 0; }, 5);
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "enough rows to scroll";
    turn();
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    // Narrow and tall enough for every row: the wheel leaves the columns where they are.
    grid->setFixedSize(250, 40 + 19 * grid->model()->rowCount());
    kxtest::serveUntil([&] { return grid->verticalScrollBar()->maximum() == 0; }, 5);
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0) << "columns wider than the grid";
    // With no vertical range, the wheel must not spill over into horizontal scrolling.
    turn();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}
