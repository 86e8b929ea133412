// The image-operation window in the main window: made with the first image, following the active image, its
// frames and its window changes; an image archived with its operations and drawings, closed and opened again
// from the archive comes back as it was.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/ui/uDicomImage.h"
#include "imageview/ui/uDrawingChronology.h"
#include "imageview/ui/uGraphicFilters.h"
#include "tests/graphicfilters/HeldOperations.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

struct Program : MainProgram {
    std::unique_ptr<TMainForm> form = start();
    Program() { form->show(); }
    ~Program() { GraphicFiltersOpen = false; }
    TGraphicFilters* filters() const { return form->GraphicFiltersWindow(); }
    void trigger(const char* action) { form->Action(action)->trigger(); }
};

QImage shown(TDicomImage* image)
{
    return image->findChild<ImageControl*>("Image")->picture().copy();
}

std::vector<QString> rowsOf(const TGraphicFilters* filters)
{
    std::vector<QString> rows;
    for (int r = 1; r < filters->RowCount(); ++r)
        rows.push_back(filters->CellText(0, r) + " " + filters->CellText(1, r));
    return rows;
}

std::vector<std::tuple<int, int, float>> recordsOf(const TDicomImage* image)
{
    std::vector<std::tuple<int, int, float>> r;
    for (const auto& op : image->FilterList)
        r.emplace_back(op->Code, op->Frame, op->Value);
    return r;
}

} // namespace

TEST(GraphicFiltersInTheMainWindow, AnArchivedImageOpensAgainWithItsOperationsAndDrawings)
{
    Program p;
    const std::string file = kxtest::fixture("imagetools/frames5.dcm");
    ASSERT_EQ(p.form->OpenImageFile(file), 0);
    TDicomImage* image = p.form->ActiveImage();
    TGraphicFilters* filters = p.filters();
    ASSERT_NE(filters, nullptr);
    EXPECT_FALSE(filters->isVisible());
    EXPECT_EQ(filters->Get_dicomImage(), image);
    EXPECT_TRUE(image->DCMCalculateHistogram());

    p.trigger("actToolsGraphicFilters");
    EXPECT_TRUE(filters->isVisible());
    EXPECT_TRUE(ConfFile->GetLoadGraphicFilters());
    filters->ApplyFilterOperation(foInvertColor, true, 0, 0);
    filters->ApplyFilterOperation(foContrastUp, true, 1.5, 0);
    p.trigger("actPlayerNext"); // frame 2, without operations
    EXPECT_EQ(filters->ChosenFrame(), 2);
    EXPECT_EQ(filters->RowCount(), 1);
    filters->ApplyFilterOperation(foMirror, true, 0, 0);
    const QImage frame2 = shown(image);
    p.trigger("actPlayerPrevious"); // frame 1 gets its operations back
    EXPECT_EQ(filters->ChosenFrame(), 1);
    p.trigger("actPlayerNext");
    EXPECT_EQ(shown(image), frame2);
    p.trigger("actPlayerPrevious");
    image->DCMline2Draw(10, 10, 50, 40);
    ASSERT_EQ(image->GetDrawObjectCount(), 1);
    const QImage picture = shown(image);
    const std::vector<QString> rows = rowsOf(filters);
    const auto records = recordsOf(image);
    EXPECT_EQ(rows.size(), 2u);

    p.trigger("actToolsInsDB");
    EXPECT_TRUE(p.messages.messages.empty());
    const std::string archived = p.pf.file("images/frames5.dcm");
    ASSERT_TRUE(std::filesystem::exists(archived));
    EXPECT_FALSE(p.form->CurrentSopInstanceUid().empty());
    const int32_t id = p.form->LocalDB()->FindImageBySopInstanceUid(p.form->CurrentSopInstanceUid());
    ASSERT_GT(id, 0);
    FilterObjectList stored;
    EXPECT_TRUE(p.form->LocalDB()->LoadGraphicFilters(id, stored));
    EXPECT_EQ(stored.size(), 3u);
    // Archiving again keeps one set, and says that the stored lists were replaced.
    p.trigger("actToolsInsDB");
    EXPECT_TRUE(p.form->LocalDB()->LoadGraphicFilters(id, stored));
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(p.messages.texts(), std::vector<std::string>{ConfFile->LangText(9353)});
    p.messages.messages.clear();

    p.form->mdiArea()->closeAllSubWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(filters->Get_dicomImage(), nullptr);
    EXPECT_EQ(filters->RowCount(), 1);
    EXPECT_FALSE(filters->findChild<QTabWidget*>("Pages")->isEnabled());

    // Hidden before the archived copy opens (its command waits for an image): its operations show it again.
    p.form->HideDocked(filters);
    ASSERT_FALSE(filters->isVisible());
    ASSERT_EQ(p.form->OpenImageFile(archived), 0);
    TDicomImage* reopened = p.form->ActiveImage();
    EXPECT_TRUE(filters->isVisible());
    EXPECT_EQ(filters->Get_dicomImage(), reopened);
    EXPECT_EQ(recordsOf(reopened), records);
    ASSERT_EQ(reopened->GetDrawObjectCount(), 1);
    EXPECT_EQ(reopened->DrawList[0]->Kind, itLine2);
    EXPECT_EQ(rowsOf(filters), rows);
    EXPECT_EQ(shown(reopened), picture);
    EXPECT_TRUE(p.messages.messages.empty());

    // Removing it from the archive takes its operations and drawings along.
    p.trigger("actToolsDelDB");
    EXPECT_FALSE(p.form->LocalDB()->LoadGraphicFilters(id, stored));
    DrawObjectList drawings;
    EXPECT_FALSE(p.form->LocalDB()->LoadDrawObjects(id, drawings));
}

TEST(GraphicFiltersInTheMainWindow, TheWindowFollowsTheActiveImageAndItsWindowChanges)
{
    Program p;
    ASSERT_EQ(p.form->OpenImageFile(kxtest::fixture("imagetools/frames5.dcm")), 0);
    TDicomImage* first = p.form->ActiveImage();
    p.trigger("actToolsGraphicFilters");
    TGraphicFilters* filters = p.filters();
    filters->ApplyFilterOperation(foFlip, true, 0, 0);
    ASSERT_EQ(p.form->OpenImageFile(kxtest::fixture("imagetools/spacing05.dcm")), 0);
    TDicomImage* second = p.form->ActiveImage();
    EXPECT_EQ(filters->Get_dicomImage(), second);
    EXPECT_EQ(filters->RowCount(), 1);
    p.form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    QApplication::processEvents();
    EXPECT_EQ(filters->Get_dicomImage(), first);
    EXPECT_EQ(filters->RowCount(), 2);

    // A new window and level redraw the histograms.
    filters->findChild<QTabWidget*>("Pages")->setCurrentIndex(1);
    const QImage before = filters->HistogramImage(TGraphicFilters::hGrey).copy();
    first->setDCMwinWidth(30);
    SendMessageToMain(WM_WINDOW_CHANGED);
    EXPECT_NE(filters->HistogramImage(TGraphicFilters::hGrey), before);

    // Closed by the user, it goes; the command makes a new one for the active image.
    filters->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p.filters(), nullptr);
    EXPECT_FALSE(GraphicFiltersOpen);
    EXPECT_FALSE(ConfFile->GetLoadGraphicFilters());
    p.trigger("actToolsGraphicFilters");
    ASSERT_NE(p.filters(), nullptr);
    EXPECT_TRUE(GraphicFiltersOpen);
    EXPECT_EQ(p.filters()->Get_dicomImage(), first);
}

TEST(GraphicFiltersInTheMainWindow, AnArchivedImageShowsItsOperationsAndListsItsDrawingsAtOnce)
{
    Program p;
    const std::string file = kxtest::fixture("imagetools/frames5.dcm");
    ASSERT_EQ(p.form->OpenImageFile(file), 0);
    TDicomImage* image = p.form->ActiveImage();
    p.trigger("actToolsGraphicFilters");
    p.filters()->ApplyFilterOperation(foInvertColor, true, 0, 0);
    image->DCMline2Draw(10, 10, 50, 40);
    p.trigger("actToolsInsDB");
    p.form->mdiArea()->closeAllSubWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The operation window open already stays open, and is still to be reopened at the next start.
    ASSERT_TRUE(p.filters()->isVisible());
    ASSERT_EQ(p.form->OpenImageFile(p.pf.file("images/frames5.dcm")), 0);
    EXPECT_TRUE(p.filters()->isVisible());
    EXPECT_TRUE(ConfFile->GetLoadGraphicFilters());
    // The chronology lists the restored drawing without waiting for another image to become active.
    auto* chronology =
        qobject_cast<TDrawingChronology*>(p.form->FindToolWindow(TMainForm::ToolWindow::DrawingChronology));
    ASSERT_TRUE(chronology);
    ASSERT_EQ(chronology->RowCount(), 2);
    EXPECT_EQ(chronology->CellText(1, 1), QString::fromStdString(ConfFile->LangText(811)));
}

TEST(GraphicFiltersInTheMainWindow, ThePauseKeysPauseThePlayerWhileAnOperationsProgressBoxIsUp)
{
    // An equalization of the luminance of a frame of 1280 x 960, held until its progress box is there.
    Program p;
    ASSERT_EQ(p.form->OpenImageFile(kxtest::fixture("imagetools/loop1280.dcm")), 0);
    TDicomImage* image = p.form->ActiveImage();
    p.trigger("actToolsGraphicFilters");
    image->SetPlayerSpeed(100);
    p.trigger("actPlayerPlay");
    ASSERT_TRUE(image->Playing());
    const QKeySequence pause = p.form->Action("actPlayerPause")->shortcut();
    ASSERT_FALSE(pause.isEmpty());
    bool pressed = false;
    kxtest::HeldOperations held(image->Operations()); // the operation runs until the keys are pressed
    QTimer poll; // the keys, pressed in the box as soon as it is there
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pressed)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QProgressDialog*>(w)) {
                pressed = true;
                QTest::keyClick(box, pause[0].key(), pause[0].keyboardModifiers());
                held.release();
            }
    });
    poll.start(5);
    p.filters()->ApplyFilterOperation(foEqualizeLuminance, true, 0, 0);
    poll.stop();
    ASSERT_TRUE(pressed) << "no progress box";
    EXPECT_FALSE(image->Playing());
    EXPECT_FALSE(image->findChild<QTimer*>("Timer")->isActive());
    EXPECT_EQ(image->FilterList.size(), 1u);
}
