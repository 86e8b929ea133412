#include "archive/ui/uDicomdirLocal.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "frame/qt/OpenWindowList.h"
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

// The DICOMDIR dcmmkdir makes over the files at `ids` (names in `folder`), as a user's other programs make one.
void dcmmkdir(const std::string& folder, const std::vector<std::string>& ids)
{
    std::vector<std::string> args = {"dcmmkdir", "+id", folder, "+D", folder + "/DICOMDIR", "-Nxc", "+I"};
    args.insert(args.end(), ids.begin(), ids.end());
    const kxtest::CommandResult made = kxtest::run(args);
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

// The tree's lines below the root.
QStringList patientLines(const TDicomdirLocal& browser)
{
    QStringList lines;
    QTreeWidgetItem* top = browser.JvTreeView->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i)
        lines << top->child(i)->text(0);
    return lines;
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
    // The XML went into the temporary folder under a name of this reading alone, and is gone once read.
    EXPECT_EQ(fs::path(browser->XmlPath()).parent_path(), p.pf.folder() + "temp");
    EXPECT_TRUE(fs::path(browser->XmlPath()).filename().string().starts_with("DICOMDIR-")) << browser->XmlPath();
    EXPECT_TRUE(browser->XmlPath().ends_with(".XML")) << browser->XmlPath();
    EXPECT_FALSE(fs::exists(browser->XmlPath()));

    QTreeWidgetItem* top = browser->JvTreeView->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), "List of: 4 patients");
    EXPECT_TRUE(top->isExpanded());
    EXPECT_EQ(top->child(3)->text(0), "(4): M\u00fcller J\u00f6rg");
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(browser->StringGrid->item(row, 0)->text(), text(kDicomdirInfoLabels[row].id)) << row;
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
    EXPECT_NE(p.messages.messages[0].text.find(browser->XmlPath() + ": "), std::string::npos)
        << p.messages.messages[0].text;
    EXPECT_FALSE(fs::exists(browser->XmlPath()));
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

    // A folder whose only file dcmmkdir refuses (a SOP class no DICOMDIR profile takes): the DICOMDIR made
    // before is not shown as this one's.
    kxtest::TempDir odd;
    fs::copy_file(dicomdirFixture("src/oddclass.dcm"), odd.file("ODD"));
    p.form->RebuildDicomdir(odd.path());
    EXPECT_EQ(p.form->StatusText(0), text(118));
    EXPECT_EQ(p.form->DicomdirBrowsers().Windows().size(), 1);

    // A folder without a DICOM file: no DICOMDIR, no browser.
    kxtest::TempDir empty;
    p.form->RebuildDicomdir(empty.path());
    EXPECT_FALSE(fs::exists(dicomdir));
    EXPECT_EQ(p.form->StatusText(0), text(118));
    EXPECT_EQ(p.form->DicomdirBrowsers().Windows().size(), 1);
}

// Patient names in six character sets, each in a file of its own, on one DICOMDIR: the tree shows each as it is
// written, the blanks for the '^' between its parts, and the grid the name itself.
TEST(DicomdirBrowser, ShowsNamesAsWrittenInEveryCharacterSet)
{
    Program p;
    kxtest::TempDir work;
    struct Case {
        const char* file;
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"chrFren.dcm", "FREN", "Buc^J\u00e9r\u00f4me"},                         // ISO_IR 100
        {"chrRuss.dcm", "RUSS", "\u041b\u044e\u043a" "ce" "\u043c\u0431" "yp" "\u0433"}, // ISO_IR 144
        {"chrX1.dcm", "X1", "Wang^XiaoDong=\u738b^\u5c0f\u6771="},                // ISO_IR 192
        {"chrX2.dcm", "X2", "Wang^XiaoDong=\u738b^\u5c0f\u4e1c="},                // GB18030
        {"chrI2.dcm", "I2", "Hong^Gildong=\u6d2a^\u5409\u6d1e=\ud64d^\uae38\ub3d9"}, // ISO 2022 IR 149
        {"chrH31.dcm", "H31", "Yamada^Tarou=\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046"}, // IR 87
    };
    std::vector<std::string> ids;
    QStringList want;
    for (const Case& c : cases) {
        fs::copy_file(kxtest::fixture(std::string("charset/") + c.file), work.file(c.id));
        ids.push_back(c.id);
        want << QString("(%1): %2").arg(want.size() + 1).arg(qs(c.name).replace('^', ' '));
    }
    dcmmkdir(work.path(), ids);
    TDicomdirLocal* browser = p.open(work.file("DICOMDIR"), work.path() + "/");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(patientLines(*browser), want);
    EXPECT_TRUE(p.messages.messages.empty()) << p.messages.messages.front().text;
    select(*browser, TreeOrder(*browser->Root()).size() - 4); // the last patient: its study, series, image follow
    EXPECT_EQ(browser->InfoValues().front(), qs(cases[5].name));
}

namespace {

// The place of the value of the first element (gggg,eeee) of VR UL at or after `from` in a DICOMDIR's bytes.
size_t ulValueAt(const std::string& data, size_t from, uint16_t group, uint16_t element)
{
    const char tag[] = {char(group & 0xFF), char(group >> 8), char(element & 0xFF), char(element >> 8), 'U', 'L', 4, 0};
    const size_t at = data.find(std::string(tag, sizeof tag), from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0 : at + sizeof tag;
}

uint32_t ulValue(const std::string& data, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    return v;
}

void setUl(std::string& data, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

} // namespace

// A DICOMDIR without patient records, or whose record links loop or lead outside the records: the browser shows
// what it can and says what it cannot.
TEST(DicomdirBrowser, SaysWhenTheDicomdirHoldsNoPatientOrRecordsItCannotFollow)
{
    Program p;
    kxtest::TempDir work;
    fs::copy_file(dicomdirFixture("src/ct.dcm"), work.file("IM0001"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), work.file("IM0002"));
    dcmmkdir(work.path(), {"IM0001", "IM0002"});
    const std::string made = kxtest::readFile(work.file("DICOMDIR"));
    // The two patients are the root's first and last records; the first element of a record is its next-record
    // link, the third its lower-level link.
    const uint32_t first = ulValue(made, ulValueAt(made, 0, 0x0004, 0x1200));
    const uint32_t last = ulValue(made, ulValueAt(made, 0, 0x0004, 0x1202));
    ASSERT_NE(first, last);
    std::string loop = made;
    setUl(loop, ulValueAt(loop, last, 0x0004, 0x1400), first); // the last patient's next is the first again
    kxtest::writeFile(work.file("LOOP"), loop);
    std::string outside = made;
    const uint32_t beyond = static_cast<uint32_t>(made.size()) + 1000;
    setUl(outside, ulValueAt(outside, first, 0x0004, 0x1420), beyond); // the first patient's studies
    kxtest::writeFile(work.file("OUTSIDE"), outside);

    struct Case {
        std::string dicomdir;
        int text;          // the warning's first words
        QStringList tree;  // the patients shown
        std::string line;  // what it names
    };
    const Case cases[] = {
        {dicomdirFixture("pydicom/DICOMDIR-empty.dcm"), 9760, {}, ""},
        {dicomdirFixture("pydicom/DICOMDIR-nopatient"), 9760, {}, ""},
        {dicomdirFixture("tampered/DICOMDIR"), 9761, {"(1): Doe Archibald", "(2): Doe Peter"},
         ConfFile->LangText(10202).replace(ConfFile->LangText(10202).find("%1"), 2, "../../X")},
        {work.file("LOOP"), 9761, {"(1): CompressedSamples CT1", "(2): CompressedSamples MR1"},
         ConfFile->LangText(10200)},
        {work.file("OUTSIDE"), 9761, {"(1): CompressedSamples CT1", "(2): CompressedSamples MR1"},
         ConfFile->LangText(10201)},
    };
    for (const Case& c : cases) {
        p.messages.messages.clear();
        TDicomdirLocal* browser = p.open(c.dicomdir, work.path() + "/");
        ASSERT_NE(browser->Root(), nullptr) << c.dicomdir;
        EXPECT_EQ(patientLines(*browser), c.tree) << c.dicomdir;
        ASSERT_EQ(p.messages.messages.size(), 1u) << c.dicomdir;
        const std::string& said = p.messages.messages[0].text;
        EXPECT_EQ(p.messages.messages[0].kind, MessageKind::Warning);
        EXPECT_TRUE(said.starts_with(ConfFile->LangText(c.text) + " " + c.dicomdir)) << said;
        // Said in the language of the headline, every line of it: the records are not named by their place in
        // the file.
        const std::string lines = said.substr(std::min(said.size(), said.find('\n')));
        EXPECT_NE(lines.find(c.line), std::string::npos) << said;
        EXPECT_EQ(lines.find("offset"), std::string::npos) << said;
        EXPECT_EQ(lines.find("link"), std::string::npos) << said;
    }
    // The first patient of OUTSIDE has no study left.
    EXPECT_EQ(p.current()->JvTreeView->topLevelItem(0)->child(0)->childCount(), 0);

    // A whole DICOMDIR: no word.
    p.messages.messages.clear();
    p.open(work.file("DICOMDIR"), work.path() + "/");
    EXPECT_TRUE(p.messages.messages.empty()) << p.messages.messages.front().text;
}

// Create DICOMDIR over a folder holding a second file of one SOP instance: the DICOMDIR holds the first, and
// the user hears of the other, with why.
TEST(DicomdirBrowser, CreateDicomdirNamesTheFilesItLeftOut)
{
    Program p;
    kxtest::TempDir source;
    fs::copy_file(dicomdirFixture("src/ct.dcm"), source.file("IM0001"));
    fs::copy_file(dicomdirFixture("src/ct.dcm"), source.file("IM0002"));
    p.form->RebuildDicomdir(source.path());
    EXPECT_EQ(p.form->StatusText(0),
              text(131) + " " + text(9150).replace("%1", "1"));
    ASSERT_NE(p.current(), nullptr);
    EXPECT_EQ(p.current()->JvTreeView->topLevelItem(0)->text(0), "List of: 1 patients");
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_EQ(p.messages.messages[0].kind, MessageKind::Warning);
    EXPECT_NE(p.messages.messages[0].text.find(source.file("IM0002") +
                                              ": directory record for this SOP instance already exists"),
              std::string::npos)
        << p.messages.messages[0].text;
}

} // namespace
