#include "archive/ui/uDicomdirLocal.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/ui/MAIN_OpenWindowList.h"
#include "imageview/ui/uPreview.h"
#include "tests/dicomdir/DicomdirTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using kxtest::dicomdirFixture;

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

QString text(int id)
{
    return qs(ConfFile->LangText(id));
}

// A main window over a fresh program folder, shown, that finds dcmdirreader.
struct Program : MainProgram {
    Program()
    {
        kxtest::findProgramsOfTheBuild();
        form->show();
    }
    TDicomdirLocal* current() const { return qobject_cast<TDicomdirLocal*>(form->DicomdirBrowsers().Current()); }
    TDicomdirLocal* open(const std::string& dicomdir, const std::string& base)
    {
        form->OpenDicomdirBrowser(dicomdir, base);
        return current();
    }

    std::unique_ptr<TMainForm> form = start();
};

// Selects the node of the browser's tree that comes at `index` in tree order (the root 0).
const DicomdirNode* select(TDicomdirLocal& browser, size_t index)
{
    const DicomdirNode* node = TreeOrder(*browser.Root()).at(index);
    browser.JvTreeView->setCurrentItem(browser.ItemOf(node));
    return node;
}

TEST(DicomdirBrowser, ShowsTheTreeAndTheGridAndSendsTheImagesOfANodeToTheBasket)
{
    Program p;
    const std::string base = dicomdirFixture("made") + "/";
    TDicomdirLocal* browser = p.open(base + "DICOMDIR", base);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->windowTitle(), qs(base + "DICOMDIR"));
    EXPECT_EQ(p.form->DicomdirBrowsers().MenuCaptions(), QStringList{qs(base + "DICOMDIR")});
    EXPECT_EQ(browser->XmlPath(), p.pf.folder() + "temp/DICOMDIR.XML");

    QTreeWidgetItem* top = browser->JvTreeView->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), "List of: 4 patients");
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(top->child(3)->text(0), "(4): M\u00fcller J\u00f6rg");
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(browser->StringGrid->item(row, 0)->text(), text(kDicomdirInfoLabels[row])) << row;
    EXPECT_EQ(browser->actOpenInEditor->toolTip(), text(140));

    // The MR's series: its grid rows, then its image alone to the basket (found in sub/ on disk).
    const DicomdirNode* series = select(*browser, 7);
    EXPECT_EQ(browser->SelectedNode(), series);
    EXPECT_EQ(browser->InfoValues(), (QStringList{"CompressedSamples^MR1", "4MR1", "", "20040826", "185059", "MR", "1"}));
    // Every value is on screen: its cell lies within the grid's visible area, wide enough to read.
    QApplication::processEvents();
    const QRect visible = browser->StringGrid->viewport()->rect();
    for (int row = 0; row < 7; ++row) {
        const QRect cell = browser->StringGrid->visualItemRect(browser->StringGrid->item(row, 1));
        EXPECT_GE(visible.intersected(cell).width(), 100) << row;
        EXPECT_EQ(visible.intersected(cell).height(), cell.height()) << row;
    }
    browser->actAddImagesInPreview->trigger();
    TPreview* basket = PreviewBasket();
    ASSERT_NE(basket, nullptr);
    EXPECT_TRUE(basket->isVisible());
    EXPECT_EQ(basket->FileList(), std::vector<std::string>{base + "sub/im0002"});

    // The root: every image, the report left out; the basket takes each file once.
    select(*browser, 0);
    browser->actAddImagesInPreview->trigger();
    EXPECT_EQ(browser->CollectedImages(), (std::vector<std::string>{base + "IM0001", base + "sub/im0002", base + "LATIN1"}));
    EXPECT_EQ(basket->FileList(), (std::vector<std::string>{base + "sub/im0002", base + "IM0001", base + "LATIN1"}));
    EXPECT_TRUE(p.messages.messages.empty());

    // The information panel hides and comes back at its height.
    browser->actDicomdirInfo->trigger();
    EXPECT_EQ(browser->PanelInfo->height(), 0);
    browser->actDicomdirInfo->trigger();
    EXPECT_EQ(browser->PanelInfo->maximumHeight(), 134);
}

TEST(DicomdirBrowser, OpenInEditorTakesOnlyAFile)
{
    Program p;
    const std::string base = dicomdirFixture("made") + "/";
    TDicomdirLocal* browser = p.open(base + "DICOMDIR", base);
    EditorOpenPath.clear();
    select(*browser, 10); // the report's series
    browser->actOpenInEditor->trigger();
    EXPECT_EQ(EditorOpenPath, "");
    select(*browser, 12); // the report
    browser->actOpenInEditor->trigger();
    EXPECT_EQ(EditorOpenPath, base + "SR0001");
}

TEST(DicomdirBrowser, ClosingABrowserThatIsNotCurrentRemovesItAndItsOwnItem)
{
    Program p;
    const std::string made = dicomdirFixture("made/DICOMDIR");
    const std::string other = dicomdirFixture("pydicom/DICOMDIR");
    QPointer<TDicomdirLocal> first = p.open(made, dicomdirFixture("made"));
    // The archive search and the organizer open theirs by message.
    DicomdirPath = other;
    DicomdirBaseFolder = dicomdirFixture("pydicom");
    SendMessageToMain(WM_OPEN_DICOMDIR);
    QPointer<TDicomdirLocal> second = p.current();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->Root()->children.size(), 2u);
    EXPECT_EQ(p.form->DicomdirBrowsers().MenuCaptions(), (QStringList{qs(made), qs(other)}));

    p.form->DicomdirMenuClick(qs(made));
    EXPECT_EQ(p.current(), first);
    p.form->DicomdirMenuClick(qs(other));
    EXPECT_EQ(p.current(), second);

    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(DicomdirPath, made);
    EXPECT_EQ(p.form->DicomdirBrowsers().Windows(), QList<QWidget*>{second.data()});
    EXPECT_EQ(p.current(), second);
    EXPECT_EQ(p.form->DicomdirBrowsers().MenuCaptions(), QStringList{qs(other)});

    second->close();
    EXPECT_EQ(p.current(), nullptr);
    EXPECT_EQ(p.form->DicomdirBrowsers().MenuCaptions(), QStringList{});
}

TEST(DicomdirBrowser, AFileThatIsNotADicomdirOrABrokenXmlLeavesTheTreeEmpty)
{
    Program p;
    // Not a DICOMDIR; a DICOMDIR whose damage makes dcmdata throw: the reader's reason, in the program's words.
    for (const std::string& file : {dicomdirFixture("src/ct.dcm"), dicomdirFixture("tampered/badtype/DICOMDIR")}) {
        p.messages.messages.clear();
        TDicomdirLocal* browser = p.open(file, dicomdirFixture("src"));
        EXPECT_EQ(browser->Root(), nullptr);
        EXPECT_EQ(browser->JvTreeView->topLevelItemCount(), 0);
        ASSERT_EQ(p.messages.messages.size(), 1u) << file;
        EXPECT_EQ(p.messages.messages[0].kind, MessageKind::Error);
        EXPECT_TRUE(p.messages.messages[0].text.starts_with(ConfFile->LangText(9804) + " " + file))
            << p.messages.messages[0].text;
        EXPECT_EQ(p.messages.messages[0].text.find("terminate"), std::string::npos);
    }
    p.messages.messages.clear();

    // A reader that writes XML that is not well-formed: the parser's message.
    kxtest::TempDir fake;
    kxtest::writeFile(fake.file("dcmdirreader"), "#!/bin/sh\nprintf '<dicomdir><patient>' > \"$2\"\n");
    fs::permissions(fake.file("dcmdirreader"), fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (fake.path() + ":" + path).c_str(), 1);
    TDicomdirLocal* browser = p.open(dicomdirFixture("made/DICOMDIR"), dicomdirFixture("made"));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(browser->JvTreeView->topLevelItemCount(), 0);
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_EQ(p.messages.messages[0].kind, MessageKind::Error);
    EXPECT_NE(p.messages.messages[0].text.find("DICOMDIR.XML: "), std::string::npos) << p.messages.messages[0].text;
}

TEST(DicomdirBrowser, CreateDicomdirBuildsOneOverAFolderAndOpensIt)
{
    Program p;
    kxtest::TempDir source;
    fs::create_directories(source.file("sub"));
    fs::copy_file(dicomdirFixture("src/ct.dcm"), source.file("IM0001"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), source.file("sub/im0002"));
    fs::copy_file(dicomdirFixture("src/notdicom"), source.file("NOTDCM"));

    // The command asks for the folder.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(qs(source.path()));
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    answer.start(20);
    p.form->Action("actMenuRebuildDicomdir")->trigger();
    answer.stop();

    // The folder's DICOM files go in through links beside the DICOMDIR, which another reader follows too.
    const std::string dicomdir = p.pf.folder() + "temp/DICOMDIR";
    ASSERT_TRUE(fs::exists(dicomdir));
    EXPECT_EQ(p.form->StatusText(0), text(131));
    EXPECT_EQ(kxtest::pydicomFileSet(dicomdir).paths, (std::vector<std::string>{"KXLINKS/IM0001", "KXLINKS/IM0002"}));
    EXPECT_EQ(kxtest::pydicomFileSet(dicomdir).missing, std::vector<std::string>{});
    TDicomdirLocal* browser = p.current();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->DicomdirFile(), dicomdir);
    EXPECT_EQ(browser->BaseFolder(), p.pf.folder() + "temp/");
    EXPECT_EQ(browser->JvTreeView->topLevelItem(0)->text(0), "List of: 2 patients");
    // The browser gives out the files themselves.
    select(*browser, 0);
    browser->actAddImagesInPreview->trigger();
    std::vector<std::string> images = browser->CollectedImages(); // in the order dcmmkdir found them
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{source.path() + "/IM0001", source.path() + "/sub/im0002"}));

    // A folder without a DICOM file: no DICOMDIR, no browser.
    kxtest::TempDir empty;
    p.form->RebuildDicomdir(empty.path());
    EXPECT_FALSE(fs::exists(dicomdir));
    EXPECT_EQ(p.form->StatusText(0), text(118));
    EXPECT_EQ(p.form->DicomdirBrowsers().Windows().size(), 1);
}

} // namespace
