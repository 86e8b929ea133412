// The basket inside the real main window: the View command toggles it, its Load flag reopens it at the next
// start, the disc-authoring command follows its contents and opens its window, a double click opens an image window, and an image
// removed from the archive leaves it.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uPreview.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace fs = std::filesystem;
using ToolWindow = TMainForm::ToolWindow;

namespace {

TPreview* basketOf(const TMainForm& form)
{
    return qobject_cast<TPreview*>(form.FindToolWindow(ToolWindow::Preview));
}

} // namespace

TEST(PreviewInMainWindow, TheViewCommandTogglesTheBasketAndItsLoadFlagReopensIt)
{
    MainProgram program;
    {
        auto form = program.start();
        form->show();
        EXPECT_EQ(basketOf(*form), nullptr);
        QAction* view = form->Action("actMenuViewPreview");
        view->trigger();
        TPreview* basket = basketOf(*form);
        ASSERT_NE(basket, nullptr);
        EXPECT_EQ(PreviewBasket(), basket);
        EXPECT_TRUE(basket->isVisible());
        EXPECT_EQ(form->dockWidgetArea(basket), Qt::LeftDockWidgetArea);
        EXPECT_TRUE(ConfFile->GetLoadPreview());
        view->trigger();
        EXPECT_FALSE(basket->isVisible());
        view->trigger();
        EXPECT_EQ(basketOf(*form), basket);
        EXPECT_TRUE(basket->isVisible());
        form->close();
    }
    EXPECT_EQ(PreviewBasket(), nullptr);
    {
        auto form = program.start(); // flagged: reopened
        form->show();
        TPreview* basket = basketOf(*form);
        ASSERT_NE(basket, nullptr);
        EXPECT_TRUE(basket->isVisible());
        basket->close(); // closed by the user: not reopened
        EXPECT_EQ(basketOf(*form), basket);
        EXPECT_FALSE(ConfFile->GetLoadPreview());
        form->close();
    }
    auto form = program.start();
    EXPECT_EQ(basketOf(*form), nullptr);
    EXPECT_TRUE(program.messages.messages.empty());
}

TEST(PreviewInMainWindow, DiscAuthoringFollowsTheBasketsContents)
{
    MainProgram program;
    auto form = program.start();
    QAction* burn = form->Action("actMenuToolsMediaBurn");
    form->Action("actMenuViewPreview")->trigger();
    TPreview* basket = basketOf(*form);
    ASSERT_NE(basket, nullptr);
    EXPECT_FALSE(burn->isEnabled());

    basket->AddFile(kxtest::fixture("dicom/ct_explicit_le.dcm"));
    EXPECT_TRUE(burn->isEnabled());
    // With files the command opens the authoring window modally (here on a machine without recorders).
    form->SetRecorderRunner([](const std::vector<std::string>&, std::string&) { return 255; });
    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    burn->trigger();
    EXPECT_EQ(opened, "MediaBurn");
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(5008)});
    program.messages.messages.clear();

    basket->actEmptyPreview->trigger();
    EXPECT_FALSE(burn->isEnabled());
    burn->setEnabled(true);
    burn->trigger(); // an empty basket: only the text
    EXPECT_EQ(program.messages.texts(), std::vector<std::string>{ConfFile->LangText(5039)});
}

TEST(PreviewInMainWindow, ADoubleClickOpensTheItemInAnImageWindow)
{
    MainProgram program;
    auto form = program.start();
    form->show();
    form->Action("actMenuViewPreview")->trigger();
    TPreview* basket = basketOf(*form);
    const std::string ct = kxtest::fixture("dicom/ct_explicit_le.dcm");
    basket->AddFile(ct);
    QTest::mouseDClick(basket->Thumbnails()[0], Qt::LeftButton);
    ASSERT_EQ(form->ImageWindows().size(), 1);
    EXPECT_EQ(form->ImageWindows()[0]->DCMfilename().toStdString(), ct);
}

TEST(PreviewInMainWindow, AnImageRemovedFromTheArchiveLeavesTheBasket)
{
    MainProgram program;
    auto form = program.start();
    ASSERT_NE(form->LocalDB(), nullptr);
    form->Action("actMenuViewPreview")->trigger();
    TPreview* basket = basketOf(*form);
    const std::string kept = kxtest::fixture("dicom/mf_rle.dcm");
    const std::string uid = "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322"; // the CT's SOP Instance UID
    ASSERT_GT(form->ArchiveImage(kxtest::fixture("dicom/ct_explicit_le.dcm"), uid), 0);
    const std::string removed = program.pf.file("images/ct_explicit_le.dcm"); // the archive's copy
    basket->AddFiles({removed, kept}, "");
    ASSERT_EQ(basket->GetCount(), 2);

    form->RemoveImageFromArchive(removed, uid); // nothing selected in the basket
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_EQ(basket->FileList(), std::vector<std::string>{kept});
}
