// The archive search passes the patient on to the network window, which asks the remote node (dcmqrscp).
#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "archive/ui/uDatabase.h"
#include "frame/core/uConfigFile.h"
#include "imageview/ui/uPreview.h"
#include "tests/netwindow/NetWindowTestSupport.h"

#include <QAction>
#include <QCheckBox>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kxtest;

TEST(ArchiveRemoteSearch, ThePatientIsQueriedOnTheNodeWhateverTheLocalHits)
{
    Archive node;
    node.load({fixture("search/IMG1"), fixture("search/IMG3")});
    NetProgram p;
    ASSERT_NE(p.window, nullptr);
    pointQueriesAt(node);
    ASSERT_GT(p.form->LocalDB()->ImportDicomFile(fixture("search/IMG1"), true), 0);
    p.form->Action("actMenuViewDatabase")->trigger();
    auto* search = qobject_cast<TDatabase*>(p.form->FindToolWindow(TMainForm::ToolWindow::Database));
    ASSERT_NE(search, nullptr);
    search->chkLocalDBRetrieveRemote->setChecked(true);
    search->StdFilterGrid->SetCell(1, TFilterGrid::ColValue, "P001");
    search->actToolBarSearch->trigger();
    // The local hit went to the basket, the node was asked for the patient.
    auto* basket = qobject_cast<TPreview*>(p.form->FindToolWindow(TMainForm::ToolWindow::Preview));
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(basket->FileList().size(), 1u);
    ASSERT_TRUE(p.waitIdle());
    ASSERT_FALSE(p.jobs.empty());
    EXPECT_EQ(p.jobs.front(), "QUERY qpatient");
    ASSERT_FALSE(p.window->QueryTree().Nodes().empty());
    EXPECT_THAT(p.window->QueryTree().Nodes().front()->caption, testing::HasSubstr("Rossi Mario"));
    EXPECT_TRUE(p.window->isVisible());
    EXPECT_TRUE(p.messages.messages.empty()) << p.messages.texts().front();

    // No hit here: the node is asked all the same.
    p.jobs.clear();
    search->StdFilterGrid->SetCell(1, TFilterGrid::ColValue, "P003");
    search->actToolBarSearch->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_FALSE(p.window->QueryTree().Nodes().empty());
    EXPECT_THAT(p.window->QueryTree().Nodes().front()->caption, testing::HasSubstr("Bianchi Luca"));
}
