// The archive search window over a real archive: its grid and options, the search into the basket, into a
// DICOMDIR and to the network window, the dictionary insert, filter files; the retrieval dialog; View > Archive.
#include "frame/qt/ColumnWidths.h"
#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "archive/ui/uDatabase.h"
#include "archive/ui/uDicomDictionary.h"
#include "archive/ui/uRetrieveFromBackup.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/uPreview.h"
#include "platform/UiText.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/editorui/EditorUiTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kxtest;
using testing::ElementsAre;

namespace {

// Looks up the language text with this id through ConfFile and returns it as a QString, so it
// compares directly with window titles and status texts.
QString text(int id)
{
    return QString::fromStdString(ConfFile->LangText(id));
}

// A search window over an archive of the five search images, in a frame.
struct SearchFixture {
    // The archive is made first because every hook below reaches it through archive.get(). The
    // window is built last, once the hooks exist, and main is registered as the main message
    // receiver so that sent() can see what the search posts.
    SearchFixture()
    {
        archive = std::make_unique<TLocalDB>(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        // Imports IMG1 to IMG5. EXPECT is used rather than ASSERT, so a failed import is reported
        // and the remaining images are still imported.
        for (int i = 1; i <= 5; ++i)
            EXPECT_GT(archive->ImportDicomFile(fixture("search/IMG" + std::to_string(i)), true), 0);
        // The hooks give the window its archive, basket, remote search and backup retrieval
        // without a main window. Each lambda captures this, so the fixture must outlive every call
        // the window makes through them.
        TDatabase::Hooks hooks;
        hooks.archive = [this] { return archive.get(); };
        hooks.basket = [this] {
            // The basket is created on the first call only. A search that never reaches the basket
            // leaves it nullptr, and AnUnknownOperatorIsReported checks exactly that.
            if (!basket)
                basket = new TPreview(program.messages, archive.get(), program.frame.get());
            return basket;
        };
        // Records each (name, id) pair the window hands over for the remote search, in call order,
        // instead of asking any node.
        hooks.remoteSearch = [this](const std::string& name, const std::string& id) {
            remote.emplace_back(name, id);
        };
        // Forwards to the test's retrieve function when one is set. Otherwise it returns a default
        // TRetrieveAnswer, which stands for Cancel.
        hooks.retrieve = [this](const std::string& start, const std::string& name, int32_t mediaId) {
            return retrieve ? retrieve(start, name, mediaId) : TRetrieveAnswer{};
        };
        // The window gets the recording sink, takes over the hooks, and has program.frame passed
        // as its parent.
        window = new TDatabase(program.messages, std::move(hooks), program.frame.get());
        program.frame->addDockWidget(Qt::BottomDockWidgetArea, window);
        // From here on, messages meant for the main window are recorded in main. The destructor
        // clears the receiver again.
        SetMainMessageReceiver(&main);
    }
    ~SearchFixture() { SetMainMessageReceiver(nullptr); }

    TFilterGrid& grid() { return *window->StdFilterGrid; }
    // The row's value cell (rows from 0, below the titles).
    void value(int row, const QString& text) { grid().SetCell(row, TFilterGrid::ColValue, text); }
    // The messages of the search to the main window (the basket sends its own).
    std::vector<WindowMessage> sent() const
    {
        // Keeps only WM_OPEN_DICOMDIR and WM_SHOW_NET_DICOM, in the order they came. Messages the
        // basket posts are dropped, so an ElementsAre check sees only what the search itself sent.
        std::vector<WindowMessage> list;
        for (const auto& m : main.messages())
            if (m.msg == WM_OPEN_DICOMDIR || m.msg == WM_SHOW_NET_DICOM)
                list.push_back(m.msg);
        return list;
    }

    // The frame of this program is what the window and the basket are given as parent. The fixture
    // holds both only as raw pointers.
    EditorUiProgram program;
    std::unique_ptr<TLocalDB> archive;
    TPreview* basket = nullptr;
    // The filter pairs handed to the remote-search hook, one entry per search that asked a node.
    std::vector<std::pair<std::string, std::string>> remote;
    TBackupRetriever retrieve; // the user's answer when asked for a backup medium; none: Cancel
    RecordingWindow main;
    TDatabase* window = nullptr;
};

// Reduces paths to file names, so basket contents can be compared without the images folder in
// front.
std::vector<std::string> names(const std::vector<std::string>& paths)
{
    std::vector<std::string> list;
    for (const auto& p : paths)
        list.push_back(fs::path(p).filename().string());
    return list;
}

} // namespace

// Checks the grid's eight default rows and its column layout, then shows that reload resets the
// operators but keeps the typed values.
TEST(DatabaseWindow, TheGridStartsWithTheDefaultFiltersAndResetKeepsTheValues)
{
    SearchFixture f;
    EXPECT_EQ(f.window->windowTitle(), text(126));
    EXPECT_EQ(ConfFile->GetLoadDatabase(), true);
    ASSERT_EQ(f.grid().rowCount(), 8);
    const char* const rows[][4] = {{"0010", "0010", "PatientsName", "~"}, {"0010", "0020", "PatientID", "="},
        {"0020", "0010", "StudyID", "="}, {"0008", "0060", "Modality", "="}, {"0008", "0050", "AccessionNumber", "="},
        {"0010", "0030", "PatientsBirthDate", "="}, {"0008", "0020", "StudyDate", ">="},
        {"0008", "0020", "StudyDate", "<="}};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(f.grid().Cell(r, c), rows[r][c]) << r << "," << c;
    QStringList titles;
    for (int c = 0; c < 6; ++c)
        titles << f.grid().horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, (QStringList{"Gr.", "Elem.", "Name", "", "Value", "VR"}));
    // The group, element and VR columns stay hidden until chkTagComplete asks for complete tags.
    EXPECT_TRUE(f.grid().isColumnHidden(0) && f.grid().isColumnHidden(1) && f.grid().isColumnHidden(5));
    f.window->chkTagComplete->setChecked(true);
    EXPECT_FALSE(f.grid().isColumnHidden(0));
    // The element column is 30 wide, or as wide as its title if the title needs more.
    EXPECT_EQ(f.grid().columnWidth(1), std::max(30, TitleWidth(*f.grid().horizontalHeader(), 1))); // or its title's

    f.value(3, "CT");
    f.grid().SetCell(3, TFilterGrid::ColOperator, "<");
    // The "<" set on row 3 goes back to the default "=" on reload, while the value "CT" stays.
    f.window->actToolBarReload->trigger();
    EXPECT_EQ(f.grid().Cell(3, TFilterGrid::ColOperator), "=");
    EXPECT_EQ(f.grid().Cell(3, TFilterGrid::ColValue), "CT");
    EXPECT_EQ(f.window->GetFilterValue("0008", "0060"), "CT");
    // A tag that is in no row gives an empty value, not an error.
    EXPECT_EQ(f.window->GetFilterValue("0008", "9999"), "");

    EXPECT_TRUE(f.window->rbRetrieveImages->isChecked());
    // Sets the remote option while rbRebuildDicomdir is chosen. Choosing rbRetrieveImages again
    // must leave the option unchecked.
    f.window->rbRebuildDicomdir->setChecked(true);
    f.window->chkLocalDBRetrieveRemote->setChecked(true);
    f.window->rbRetrieveImages->setChecked(true);
    EXPECT_FALSE(f.window->chkLocalDBRetrieveRemote->isChecked());
}

TEST(DatabaseWindow, TheOperatorListOpensOnTheCellsOperator)
{
    SearchFixture f;
    f.program.showFrame();
    struct Case {
        int row;
        QString cell, selected;
    };
    // Each case is row, operator written into the cell, and operator the list must show. The empty
    // operator on row 2 opens the list on "<", its first item.
    for (const Case& c : {Case{6, ">=", ">="}, Case{0, "~", "~"}, Case{2, "", "<"}}) {
        f.grid().SetCell(c.row, TFilterGrid::ColOperator, c.cell);
        f.grid().setCurrentCell(c.row, TFilterGrid::ColOperator);
        f.grid().editItem(f.grid().item(c.row, TFilterGrid::ColOperator));
        auto* list = f.grid().findChild<QComboBox*>("cmbStdFilterAction");
        ASSERT_NE(list, nullptr) << c.row;
        EXPECT_EQ(list->currentText(), c.selected) << c.row;
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items, (QStringList{"<", "<=", "=", "~", ">=", ">"}));
        list->setCurrentIndex(1);
        // activated is sent only on user interaction, not by setCurrentIndex, so it is emitted by
        // hand to make the grid take the choice.
        emit list->activated(1);
        QApplication::processEvents();
        EXPECT_EQ(f.grid().Cell(c.row, TFilterGrid::ColOperator), "<=") << c.row;
        // Deletes the closed editor list now. Otherwise the next case's findChild could find the
        // old combo instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed list goes
    }
    // The name column is read-only; only operators and values are edited.
    EXPECT_FALSE(f.grid().item(0, TFilterGrid::ColName)->flags() & Qt::ItemIsEditable);
}

TEST(DatabaseWindow, TheHitsGoToTheBasketAndTheCountToTheStatusBar)
{
    SearchFixture f;
    // Modality CT with StudyDate >= 20200101 matches IMG1 and IMG3, which gives the " 2" in status
    // field 0.
    f.value(3, "CT");
    f.value(6, "20200101");
    f.window->actToolBarSearch->trigger();
    EXPECT_TRUE(f.program.messages.messages.empty()) << f.program.messages.texts().front();
    EXPECT_EQ(f.window->StatusText(0), text(1051) + " 2");
    ASSERT_NE(f.basket, nullptr);
    EXPECT_THAT(names(f.basket->FileList()), ElementsAre("IMG1", "IMG3"));
    EXPECT_EQ(f.basket->FileList().front(), f.archive->GetImagesFolderPath() + "IMG1");
    EXPECT_TRUE(f.sent().empty()) << "no remote search without its option";

    // XA matches nothing: field 0 is emptied and field 1 shows the no-hit text.
    f.value(3, "XA");
    f.window->actToolBarSearch->trigger();
    EXPECT_EQ(f.window->StatusText(0), "");
    EXPECT_EQ(f.window->StatusText(1), text(1020));
}

// The count of the images found follows the archive: after an image leaves it or comes in, it says what the same
// search finds now; a new search says what it found.
TEST(DatabaseWindow, TheCountOfTheImagesFoundFollowsTheArchive)
{
    SearchFixture f;
    f.value(3, "CT");
    f.value(6, "20200101");
    f.window->actToolBarSearch->trigger();
    ASSERT_EQ(f.window->StatusText(0), text(1051) + " 2");
    const std::string images = f.archive->GetImagesFolderPath();
    struct Step {
        const char* what;
        std::function<void()> change;
        QString shown;
    };
    // Trace with the CT and >= 20200101 filters: IMG1 and IMG3 give 2; removing IMG1 gives 1;
    // importing it again gives 2; removing IMG3 gives 1; removing IMG1 again leaves no hit, so the
    // count is empty. A new search without the date finds IMG5 alone, giving 1.
    for (const Step& step : {Step{"IMG1 removed", [&] { f.archive->DeleteImage(images + "IMG1"); }, text(1051) + " 1"},
             Step{"IMG1 imported again", [&] { f.archive->ImportFile(fixture("search/IMG1"), true); }, text(1051) + " 2"},
             Step{"IMG3 removed", [&] { f.archive->RemoveImage(f.archive->FindImageByValue("P003")); }, text(1051) + " 1"},
             Step{"IMG1 removed again", [&] { f.archive->DeleteImage(images + "IMG1"); }, ""},
             Step{"a new search", [&] { f.value(6, ""); f.window->actToolBarSearch->trigger(); }, text(1051) + " 1"}}) {
        step.change();
        // The count changes after the archive does, not at once, so the test serves events until
        // the expected text appears or serveUntil gives up.
        EXPECT_TRUE(serveUntil([&] { return f.window->StatusText(0) == step.shown; }, 60))
            << step.what << ": \"" << f.window->StatusText(0).toStdString() << "\", not \"" << step.shown.toStdString() << "\"";
    }
    EXPECT_TRUE(f.program.messages.messages.empty()) << f.program.messages.texts().front();
}

TEST(DatabaseWindow, AnUnknownOperatorIsReportedAndTheArchiveStaysAsItWas)
{
    SearchFixture f;
    f.value(3, "CT");
    f.grid().SetCell(3, TFilterGrid::ColOperator, "= 'x' OR 1=1 --");
    // Counts the schema objects of the database before the search, so that any table added or
    // dropped by the operator text would show afterwards.
    const int64_t rows = [] {
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        SqliteStatement q = db.prepare("SELECT COUNT(*) FROM sqlite_master");
        q.step();
        return q.int64At(0);
    }();
    f.window->actToolBarSearch->trigger();
    ASSERT_EQ(f.program.messages.messages.size(), 1u);
    EXPECT_EQ(f.program.messages.messages[0].kind, MessageKind::Error);
    // Only the language text from its sixth character on is looked for in the error message.
    EXPECT_THAT(f.program.messages.messages[0].text, testing::HasSubstr(ConfFile->LangText(9552).substr(5)));
    EXPECT_EQ(f.basket, nullptr);
    SqliteDb db(AppFolder + "KX_Viewer.s3db");
    SqliteStatement q = db.prepare("SELECT COUNT(*) FROM sqlite_master");
    q.step();
    EXPECT_EQ(q.int64At(0), rows);
}

TEST(DatabaseWindow, TheHitsBecomeADicomdirThatTheMainWindowOpens)
{
    SearchFixture f;
    // One more CT, archived under a name that is no file ID.
    const std::string named = f.program.work.file("ct study.dcm");
    // The copy is imported under its own name, which contains a space, so the DICOMDIR must
    // reference a file name that is not a valid file ID.
    fs::copy_file(fixture("archive/ct.dcm"), named);
    ASSERT_GT(f.archive->ImportDicomFile(named, true), 0);
    f.window->rbRebuildDicomdir->setChecked(true);
    f.value(3, "CT");
    f.window->actToolBarSearch->trigger();
    EXPECT_TRUE(f.program.messages.messages.empty()) << f.program.messages.texts().front();
    const std::string temp = ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder());
    const std::string dicomdir = temp + "DICOMDIR";
    ASSERT_TRUE(fs::exists(dicomdir));
    EXPECT_EQ(DicomdirPath, dicomdir);
    // The DICOMDIR lives in the temporary folder, and its base folder is that same folder.
    EXPECT_EQ(DicomdirBaseFolder, temp); // its references are relative to its own folder
    EXPECT_THAT(f.sent(), ElementsAre(WM_OPEN_DICOMDIR));
    EXPECT_EQ(f.window->StatusText(1), text(131));
    // Another reader finds every hit under its exact name.
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(dicomdir);
    // The four hits are IMG1, IMG3, IMG5 and "ct study.dcm". pydicom must find every one of them
    // at the path the DICOMDIR gives.
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.paths.size(), 4u);
    EXPECT_EQ(read.missing, std::vector<std::string>{});
}

// Two hits of one SOP instance (the archive took the second file of it when told not to look for duplicates):
// the DICOMDIR holds one, and the user hears of the other, with why, in a warning and on the status line.
TEST(DatabaseWindow, AHitTheDicomdirCannotHoldIsNamedWithItsReason)
{
    SearchFixture f;
    for (const char* name : {"ct one.dcm", "ct two.dcm"}) {
        const std::string copy = f.program.work.file(name);
        fs::copy_file(fixture("archive/ct.dcm"), copy);
        // false imports without the duplicate check, so both copies of the same SOP instance enter
        // the archive.
        ASSERT_GT(f.archive->ImportDicomFile(copy, false), 0);
    }
    f.window->rbRebuildDicomdir->setChecked(true);
    f.value(3, "CT");
    f.window->actToolBarSearch->trigger();
    EXPECT_THAT(f.sent(), ElementsAre(WM_OPEN_DICOMDIR));
    // The done text is followed by text 9150, with %1 set to 1 for the single hit left out.
    EXPECT_EQ(f.window->StatusText(1), text(131) + " " + text(9150).replace("%1", "1"));
    ASSERT_EQ(f.program.messages.messages.size(), 1u);
    EXPECT_EQ(f.program.messages.messages[0].kind, MessageKind::Warning);
    const std::string& said = f.program.messages.messages[0].text;
    const std::string images = f.archive->GetImagesFolderPath();
    const std::string reason = ": directory record for this SOP instance already exists";
    // Exactly one of the two copies is named with the reason. Which copy the DICOMDIR keeps is not
    // fixed, so the test compares the two find results instead of naming one.
    EXPECT_NE((said.find(images + "ct one.dcm" + reason) == std::string::npos),
              (said.find(images + "ct two.dcm" + reason) == std::string::npos))
        << said;
}

// A search whose hits dcmmkdir refuses every one of, after a search that made a DICOMDIR: the DICOMDIR of the
// search before is not shown as this one's.
TEST(DatabaseWindow, HitsThatMakeNoDicomdirDoNotOpenTheOneOfTheSearchBefore)
{
    SearchFixture f;
    f.window->rbRebuildDicomdir->setChecked(true);
    f.value(3, "CT");
    f.window->actToolBarSearch->trigger();
    ASSERT_EQ(f.window->StatusText(1), text(131));
    ASSERT_THAT(f.sent(), ElementsAre(WM_OPEN_DICOMDIR));

    // A CT of a SOP class no DICOMDIR profile takes, alone among the hits.
    const std::string odd = f.program.work.file("odd.dcm");
    // The odd SOP class is the only hit of the second search, because its name filter matches
    // nothing else.
    fs::copy_file(fixture("dicomdir/src/oddclass.dcm"), odd);
    ASSERT_GT(f.archive->ImportDicomFile(odd, true), 0);
    f.value(0, "CompressedSamples");
    f.window->actToolBarSearch->trigger();
    EXPECT_EQ(f.window->StatusText(1), text(118));
    // The second search shows text 118, and still only the first WM_OPEN_DICOMDIR was sent: the
    // old DICOMDIR is not opened again.
    EXPECT_THAT(f.sent(), ElementsAre(WM_OPEN_DICOMDIR));
}

// An image on a backup medium that the chosen folder does not hold: the window says so, naming the file and its
// medium, and the image is no hit in the basket.
TEST(DatabaseWindow, AnImageNotRetrievedFromItsMediumIsNamed)
{
    SearchFixture f;
    // With media searching on, an image stored on a backup medium goes through the retrieve hook.
    ConfFile->SetLocalDbSearchMedia(true);
    {
        // Marks IMG3 as stored on medium 4 and deletes its file, so the search must fetch it from
        // that medium.
        SqliteDb db(AppFolder + "KX_Viewer.s3db");
        db.prepare("UPDATE tbl_iod SET storaged = 1, media_id = 4 WHERE name = 'IMG3'").run();
    }
    fs::remove(f.archive->GetImagesFolderPath() + "IMG3");
    TempDir medium;
    // Answers 1 with an empty folder, so the chosen folder does not hold IMG3.
    f.retrieve = [&](const std::string&, const std::string&, int32_t) {
        return TRetrieveAnswer{1, medium.path() + "/"};
    };
    f.value(3, "CT");
    f.window->actToolBarSearch->trigger();
    ASSERT_EQ(f.program.messages.messages.size(), 1u);
    // The message names the file, the medium number and the chosen folder, in that order.
    EXPECT_EQ(f.program.messages.messages[0].text,
        FillTextArgs(ConfFile->LangText(9733), {"IMG3", "4", medium.path() + "/"}));
    ASSERT_NE(f.basket, nullptr);
    EXPECT_THAT(names(f.basket->FileList()), ElementsAre("IMG1", "IMG5"));
    // Turns media searching off again so later tests see the default.
    ConfFile->SetLocalDbSearchMedia(false);
}

TEST(DatabaseWindow, ThePatientFiltersGoToTheNetworkWindow)
{
    SearchFixture f;
    f.window->chkLocalDBRetrieveRemote->setChecked(true);
    // Modality alone is no patient filter, so no remote search is made.
    f.value(3, "CT");
    f.window->actToolBarSearch->trigger();
    EXPECT_TRUE(f.remote.empty()) << "no patient filter: no remote search";
    f.value(0, "Rossi");
    // Rows 0 and 1 are the patient name and patient ID, which together form the pair given to the
    // remote-search hook.
    f.value(1, "P001");
    f.window->actToolBarSearch->trigger();
    EXPECT_THAT(f.sent(), ElementsAre(WM_SHOW_NET_DICOM));
    EXPECT_THAT(f.remote, ElementsAre(std::pair<std::string, std::string>{"Rossi", "P001"}));
    // Whatever the number of hits.
    f.value(0, "Nobody");
    // "Nobody" finds no local image, yet the remote hook is called a second time.
    f.window->actToolBarSearch->trigger();
    EXPECT_EQ(f.remote.size(), 2u);
}

TEST(DatabaseWindow, ADictionaryPickIsInsertedInTagOrderAndDeletedAgain)
{
    SearchFixture f;
    f.program.showFrame();
    // Inserting a row opens the dictionary, owned by the window. The QPointer turns null once the
    // dialog is deleted after Ok.
    f.window->actToolBarInsRow->trigger();
    QPointer<TDicomDictionary> dictionary = TDicomDictionary::Current();
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->Owner(), f.window);
    EXPECT_TRUE(f.window->InsertPending());
    dictionary->txtGroup->setText("0010");
    dictionary->txtElement->setText("0040");
    dictionary->txtValue->setText("F");
    dictionary->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dictionary));
    dictionary->DcmDicGrid->setFocus();
    QApplication::processEvents();
    dictionary->actToolBarOk->trigger();
    ASSERT_TRUE(EditorUiProgram::waitFor([&] { return !dictionary; }));
    ASSERT_EQ(f.grid().rowCount(), 9);
    // Before the first row whose tag sorts above 0010,0040: rows 0 and 1 (0010,0010 and 0010,0020) sort below
    // it, row 2 (0020,0010) above.
    EXPECT_EQ(f.grid().Cell(2, TFilterGrid::ColGroup) + "," + f.grid().Cell(2, TFilterGrid::ColElement), "0010,0040");
    // A row inserted from the dictionary gets the "=" operator, the typed value, and the tag's
    // name filled in.
    EXPECT_EQ(f.grid().Cell(2, TFilterGrid::ColOperator), "=");
    EXPECT_EQ(f.grid().Cell(2, TFilterGrid::ColValue), "F");
    EXPECT_FALSE(f.grid().Cell(2, TFilterGrid::ColName).isEmpty());

    f.grid().setCurrentCell(2, 0);
    f.window->actToolBarDelRow->trigger();
    EXPECT_EQ(f.grid().rowCount(), 8);
    EXPECT_EQ(f.grid().Cell(2, TFilterGrid::ColGroup), "0020");
    // Deletes rows from the top until one is left; then deleting that last row only empties it.
    while (f.grid().rowCount() > 1) {
        f.grid().setCurrentCell(0, 0);
        f.window->actToolBarDelRow->trigger();
    }
    f.grid().setCurrentCell(0, 0);
    f.window->actToolBarDelRow->trigger();
    ASSERT_EQ(f.grid().rowCount(), 1) << "the only row is emptied, not removed";
    EXPECT_EQ(f.grid().Cell(0, TFilterGrid::ColGroup), "");
}

TEST(DatabaseWindow, AFilterFileKeepsTheGridAndABrokenOneIsRefused)
{
    SearchFixture f;
    f.value(3, "CT");
    f.grid().SetCell(6, TFilterGrid::ColOperator, ">");
    const std::string file = f.program.work.file("ct.filter");
    ASSERT_TRUE(f.window->SaveFilter(file));
    // The saved file begins with the column titles, each ended by a NUL byte, with an empty title
    // between Name and Value. The string is built with its length so the NULs are counted.
    EXPECT_EQ(readFile(file).substr(0, 18), std::string("Gr.\0Elem.\0Name\0\0Va", 18));
    f.value(3, "");
    f.grid().SetCell(6, TFilterGrid::ColOperator, "=");
    ASSERT_TRUE(f.window->LoadFilter(file));
    EXPECT_EQ(f.grid().Cell(3, TFilterGrid::ColValue), "CT");
    EXPECT_EQ(f.grid().Cell(6, TFilterGrid::ColOperator), ">");

    // A file with no row end is refused with one message, and the grid keeps its values.
    writeFile(f.program.work.file("bad.filter"), "no row end");
    EXPECT_FALSE(f.window->LoadFilter(f.program.work.file("bad.filter")));
    EXPECT_EQ(f.program.messages.messages.size(), 1u);
    EXPECT_EQ(f.grid().Cell(3, TFilterGrid::ColValue), "CT");
}

TEST(RetrieveFromBackup, OkTakesAFolderHoldingTheFileCancelGivesUp)
{
    EditorUiProgram program;
    TempDir medium;
    writeFile(medium.file("IMG3"), "image");
    writeFile(medium.file("IMG3.DCM.other"), "x");
    // The dialog opens on a folder holding IMG3 under that exact name: Result is 2 before any
    // choice, and the file is found.
    TRetrieveFromBackup dialog(nullptr, program.messages, medium.path(), "IMG3", 7);
    EXPECT_EQ(dialog.windowTitle(), "Recupera immagini da Backup");
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.txt_filename->text(), "IMG3");
    EXPECT_EQ(dialog.txt_media_id->text(), "7");
    EXPECT_EQ(dialog.Result(), 2);
    EXPECT_EQ(dialog.SelectedFolder(), medium.path() + "/");
    EXPECT_TRUE(dialog.FileFound());

    TempDir other;
    // Only IMG3.DCM is here, so the name does not match exactly. Ok then gives Result 0 and a
    // message naming the file, the medium and the folder.
    writeFile(other.file("IMG3.DCM"), "case differs");
    dialog.SelectFolder(other.path());
    dialog.btnOKClick();
    EXPECT_EQ(dialog.Result(), 0);
    ASSERT_EQ(program.messages.messages.size(), 1u);
    EXPECT_EQ(program.messages.messages[0].text,
        FillTextArgs(ConfFile->LangText(1031), {"IMG3", "7", other.path() + "/"}));
    EXPECT_NE(program.messages.messages[0].text.find("IMG3"), std::string::npos) << "the file and its medium are named";

    dialog.SelectFolder(medium.path());
    dialog.btnOKClick();
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(dialog.Folder(), medium.path() + "/");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Cancel also leaves Result at 2, the same value as before any choice, and rejects the dialog.
    TRetrieveFromBackup cancelled(nullptr, program.messages, "", "IMG3", 7);
    cancelled.btnCancelClick();
    EXPECT_EQ(cancelled.Result(), 2);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST(DatabaseWindow, ViewArchiveTogglesTheSearchWindowInTheMainWindow)
{
    // Each trigger of View > Archive toggles the dock's visibility. Showing it sets
    // GetLoadDatabase, and closing the window clears it again.
    MainProgram program;
    auto form = program.start();
    form->show();
    form->Action("actMenuViewDatabase")->trigger();
    auto* window = qobject_cast<TDatabase*>(form->FindToolWindow(TMainForm::ToolWindow::Database));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ConfFile->GetLoadDatabase());
    form->Action("actMenuViewDatabase")->trigger();
    EXPECT_FALSE(window->isVisible());
    form->Action("actMenuViewDatabase")->trigger();
    EXPECT_TRUE(window->isVisible());
    // The search reaches the main window's archive and basket.
    ASSERT_GT(form->LocalDB()->ImportDicomFile(fixture("search/IMG4"), true), 0);
    // Modality US finds only IMG4, the one image imported into the main window's archive.
    window->StdFilterGrid->SetCell(3, TFilterGrid::ColValue, "US");
    window->actToolBarSearch->trigger();
    auto* basket = qobject_cast<TPreview*>(form->FindToolWindow(TMainForm::ToolWindow::Preview));
    ASSERT_NE(basket, nullptr);
    EXPECT_THAT(names(basket->FileList()), ElementsAre("IMG4"));
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(ConfFile->GetLoadDatabase());
}
