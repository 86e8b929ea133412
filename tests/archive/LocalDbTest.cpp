#include "archive/core/uLocalDB.h"

#include "frame/core/LogFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/UiText.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using kxtest::TempDir;

namespace {

const std::string kCtUid = "1.3.6.1.4.1.5962.1.1.1.1.1.20040119072730.12322";

// "dd/mm/yyyy hh:nn:ss"
bool isInsertionTime(const std::string& text)
{
    const std::string form = "00/00/0000 00:00:00";
    return text.size() == form.size() && std::equal(form.begin(), form.end(), text.begin(), [](char f, char c) {
        return f == '0' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : f == c;
    });
}

struct Attribute {
    std::string group, element, vr, vm, len, name, value;
    bool operator==(const Attribute&) const = default;
};

class LocalDbTest : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        db = std::make_unique<TLocalDB>(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    }

    // What the preview basket does for one file: dcm2xml into the temporary folder, then the import.
    int32_t import(const std::string& file, bool duplicateCheck = true)
    {
        TDicomObject dicom(file, nullptr);
        dicom.ConvertToXml();
        lastXml = dicom.XmlFileName();
        return db->ImportDicomFile(file, lastXml, duplicateCheck);
    }

    // Read through a connection of its own, as another user of the file would.
    int count(const std::string& sql, int64_t id = 0)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare(sql);
        if (id)
            q.bind(1, id);
        q.step();
        return q.intAt(0);
    }
    int imageRows() { return count("SELECT COUNT(*) FROM tbl_iod"); }
    int attributeRows() { return count("SELECT COUNT(*) FROM tbl_iod_attribute"); }
    int attributeRowsOf(int32_t id) { return count("SELECT COUNT(*) FROM tbl_iod_attribute WHERE id_iod = ?", id); }
    std::string nameOf(int32_t id)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare("SELECT name FROM tbl_iod WHERE id = ?");
        q.bind(1, id);
        return q.step() ? q.textAt(0) : "";
    }
    std::vector<Attribute> attributesOf(int32_t id)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare("SELECT group_number, element_number, vr, vm, len, name, value "
                                          "FROM tbl_iod_attribute WHERE id_iod = ? ORDER BY id");
        q.bind(1, id);
        std::vector<Attribute> rows;
        while (q.step())
            rows.push_back({q.textAt(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4), q.textAt(5), q.textAt(6)});
        return rows;
    }
    std::string images() const { return folder.folder() + "images/"; }
    std::vector<std::string> imageFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(images()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TLocalDB> db;
    std::string lastXml;
};

TEST_F(LocalDbTest, AnImportWritesOneImageRowAndOneAttributeRowPerXmlElement)
{
    for (const std::string name : {"ct.dcm", "latin1.dcm"}) {
        std::string file = archiveFixture(name);
        int rowsBefore = imageRows();
        int32_t id = import(file);
        ASSERT_GT(id, 0) << name;
        EXPECT_EQ(imageRows(), rowsBefore + 1);
        EXPECT_EQ(nameOf(id), name);
        EXPECT_EQ(attributeRowsOf(id), kxtest::xmlElementCount(lastXml)) << name;
        EXPECT_EQ(kxtest::readFile(images() + name), kxtest::readFile(file));
        EXPECT_EQ(db->FindImageBySopInstanceUid(name == "ct.dcm" ? kCtUid : "1.2.826.0.1.3680043.8.1055.1.1"), id);
    }
    EXPECT_EQ(db->GetImageCount(), 2);
    EXPECT_EQ(db->LastInsertId("tbl_iod_attribute"), count("SELECT MAX(id) FROM tbl_iod_attribute"));

    SqliteDb check(folder.file("KX_Viewer.s3db"));
    SqliteStatement q = check.prepare("SELECT date_ins, storaged, media_id FROM tbl_iod");
    ASSERT_TRUE(q.step());
    EXPECT_TRUE(isInsertionTime(q.textAt(0))) << q.textAt(0);
    EXPECT_EQ(q.intAt(1), 0);
    EXPECT_EQ(q.intAt(2), 0);
}

TEST_F(LocalDbTest, AttributesKeepTheXmlEntriesInDocumentOrderAsUtf8)
{
    // A header wrongly declared UTF-8 imports too: each byte that is no UTF-8 reads as "?".
    struct Case {
        const char *file, *name;
    };
    for (const auto& [file, name] : {Case{"latin1.dcm", "Müller^Jörg"}, Case{"utf8-declared.dcm", "M?ller^J?rg"}}) {
        int32_t id = import(archiveFixture(file));
        auto rows = attributesOf(id);
        auto at = [&](const std::string& group, const std::string& element) {
            return std::find_if(rows.begin(), rows.end(), [&](const Attribute& a) {
                return a.group == group && a.element == element;
            }) - rows.begin();
        };
        // The meta information comes first; the entries of the sequence item sit between the elements around
        // it.
        EXPECT_EQ(rows.front().group, "0002");
        EXPECT_LT(at("0008", "0060"), at("0008", "1150"));
        EXPECT_LT(at("0008", "1155"), at("0010", "0010"));
        EXPECT_EQ(rows[at("0010", "0010")], (Attribute{"0010", "0010", "PN", "1", "12", "PatientName", name}))
            << file;
        EXPECT_EQ(rows[at("0008", "1155")].value, kCtUid);
    }
}

// The same instance again, under its own name or another one (as a second copy of a study brings it): it is
// archived already, and nothing of it is copied, so no file of the images folder is without its row.
TEST_F(LocalDbTest, TheDuplicateCheckSkipsAnArchivedInstanceAndCopiesNothing)
{
    std::string ct = archiveFixture("ct.dcm");
    int32_t id = import(ct);
    ASSERT_GT(id, 0);
    int attributes = attributeRows();
    TempDir other;
    fs::copy_file(ct, other.file("IM0007"));

    EXPECT_EQ(import(other.file("IM0007")), 0);
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"ct.dcm"}) << "no copy under the other name";
    // An instance whose archived file is gone gets it back under its row's name, and nothing more.
    fs::remove(images() + "ct.dcm");
    EXPECT_EQ(import(ct), id);
    EXPECT_EQ(imageRows(), 1);
    EXPECT_EQ(attributeRows(), attributes);
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"ct.dcm"}) << "the row's own file, no other copy";
    auto log = logLines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Already archived: " + other.file("IM0007")), 1);
}

TEST_F(LocalDbTest, WithoutTheDuplicateCheckTheSameFileAddsItsElementsAgain)
{
    std::string ct = archiveFixture("ct.dcm");
    int32_t id = import(ct, false);
    int attributes = attributeRowsOf(id);
    EXPECT_EQ(import(ct, false), id);
    EXPECT_EQ(imageRows(), 1);
    EXPECT_EQ(attributeRowsOf(id), 2 * attributes);
}

TEST_F(LocalDbTest, TheDuplicateCheckLooksAtSopInstanceUidsOnly)
{
    // latin1.dcm names the CT's instance in a sequence item; the CT is still new to the archive.
    int32_t referring = import(archiveFixture("latin1.dcm"));
    int32_t ct = import(archiveFixture("ct.dcm"));
    EXPECT_GT(ct, referring);
    EXPECT_EQ(db->FindImageBySopInstanceUid(kCtUid), ct);
    // The generic lookup takes the first row with the value, whatever its tag.
    EXPECT_EQ(db->FindImageByValue(kCtUid), referring);
}

TEST_F(LocalDbTest, FilesWithoutSopInstanceUidAreImportedUnderTheirOwnNames)
{
    std::string file = archiveFixture("no-uid.dcm");
    int32_t first = import(file);
    int32_t second = import(file);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(nameOf(first), "no-uid.dcm");
    EXPECT_EQ(nameOf(second), "no-uid_1.dcm");
    EXPECT_EQ(attributeRowsOf(second), attributeRowsOf(first));
}

TEST_F(LocalDbTest, ADifferentImageUnderATakenNameGetsAFreeName)
{
    std::string a = archiveFixture("same-name/a/img.dcm"), b = archiveFixture("same-name/b/img.dcm");
    int32_t idA = import(a);
    int countA = attributeRowsOf(idA);
    kxtest::writeFile(images() + "img_1.dcm", "a stray file the archive does not know");
    int32_t idB = import(b);
    ASSERT_GT(idB, idA);
    EXPECT_EQ(nameOf(idB), "img_2.dcm");
    EXPECT_EQ(attributeRowsOf(idA), countA);
    EXPECT_EQ(attributeRowsOf(idB), kxtest::xmlElementCount(lastXml));
    EXPECT_EQ(kxtest::readFile(images() + "img.dcm"), kxtest::readFile(a));
    EXPECT_EQ(kxtest::readFile(images() + "img_2.dcm"), kxtest::readFile(b));
    // The same image again finds its own name.
    EXPECT_EQ(import(b, false), idB);
    EXPECT_EQ(imageRows(), 2);
}

TEST_F(LocalDbTest, FindImageByValueMatchesTheWholeValueExactly)
{
    int32_t ct = import(archiveFixture("ct.dcm"));
    int32_t latin1 = import(archiveFixture("latin1.dcm"));
    struct Case {
        std::string text;
        int32_t want;
    };
    for (const auto& c : std::initializer_list<Case>{
             {kCtUid, ct},
             {"KX-0001", latin1},
             {"Müller^Jörg", latin1},
             {"KX-0001 ", -1},
             {"KX-000", -1},
             {"", -1},
             {" \t ", -1},
             {"nowhere", -1},
         })
        EXPECT_EQ(db->FindImageByValue(c.text), c.want) << "'" << c.text << "'";
    EXPECT_EQ(db->FindImageBySopInstanceUid(""), -1);
    EXPECT_EQ(db->FindImageBySopInstanceUid("KX-0001"), -1);
}

TEST_F(LocalDbTest, GetOrAddImageMatchesNamesExactly)
{
    int32_t id = db->GetOrAddImage("ct.dcm");
    EXPECT_EQ(db->GetOrAddImage("ct.dcm"), id);
    EXPECT_GT(db->GetOrAddImage("ct"), id);
    EXPECT_GT(db->GetOrAddImage("CT.DCM"), id);
    EXPECT_EQ(db->GetImageCount(), 3);
    int32_t row = db->AddAttribute(id, "7fe0,0010", "OW", "1", "32768", "PixelData", "");
    EXPECT_EQ(attributesOf(id), (std::vector<Attribute>{{"7fe0", "0010", "OW", "1", "32768", "PixelData", ""}}));
    EXPECT_EQ(db->LastInsertId("tbl_iod_attribute"), row);
}

TEST_F(LocalDbTest, DeleteImageRemovesTheRowsAndTheArchiveCopyOnly)
{
    TempDir user;
    std::string original = user.file("ct.dcm");
    fs::copy_file(archiveFixture("ct.dcm"), original);
    int32_t ct = import(original);
    int32_t other = import(archiveFixture("latin1.dcm"));
    int otherRows = attributeRowsOf(other);

    EXPECT_EQ(db->DeleteImage(original), 0);
    EXPECT_TRUE(fs::exists(original));
    EXPECT_FALSE(fs::exists(images() + "ct.dcm"));
    EXPECT_EQ(nameOf(ct), "");
    EXPECT_EQ(attributeRowsOf(ct), 0);
    EXPECT_EQ(attributeRowsOf(other), otherRows);
    EXPECT_EQ(db->FindImageBySopInstanceUid(kCtUid), -1);

    // A file of the images folder that is not archived goes too.
    kxtest::writeFile(images() + "stray.dcm", "x");
    EXPECT_EQ(db->DeleteImage(images() + "stray.dcm"), 0);
    EXPECT_FALSE(fs::exists(images() + "stray.dcm"));
    EXPECT_EQ(imageRows(), 1);
}

TEST_F(LocalDbTest, InputWithoutAReadableHeaderLeavesTheArchiveAsItWas)
{
    import(archiveFixture("ct.dcm"));
    const int rows = imageRows(), attributes = attributeRows();
    const auto files = imageFiles();
    TempDir scratch;
    kxtest::writeFile(scratch.file("empty.xml"), "<?xml version=\"1.0\"?><file-format><data-set/></file-format>");
    kxtest::writeFile(scratch.file("unknown.xml"), "<?xml version=\"1.0\" encoding=\"KX-NONE\"?><file-format/>");
    kxtest::writeFile(scratch.file("cut.xml"), "<file-format><data-set><element tag=\"0008,0018\">1.2");
    struct Case {
        std::string file, xml; // no XML: dcm2xml makes it
    };
    for (const auto& c : std::initializer_list<Case>{
             {archiveFixture("notdicom.dcm"), ""},
             {archiveFixture("ct.dcm"), scratch.file("empty.xml")},
             {archiveFixture("ct.dcm"), scratch.file("unknown.xml")},
             {archiveFixture("ct.dcm"), scratch.file("cut.xml")},
             {archiveFixture("ct.dcm"), scratch.file("missing.xml")},
         }) {
        int32_t result = c.xml.empty() ? import(c.file, false) : db->ImportDicomFile(c.file, c.xml, false);
        EXPECT_EQ(result, -1) << c.file << " " << c.xml;
    }
    EXPECT_EQ(imageRows(), rows);
    EXPECT_EQ(attributeRows(), attributes);
    EXPECT_EQ(imageFiles(), files);
    auto log = logLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("Not imported: "); }),
        5);
}

TEST_F(LocalDbTest, AnImportThatFailsHalfwayWritesNoRow)
{
    // A write that fails in the middle of the attributes, as a full disk would.
    SqliteDb(folder.file("KX_Viewer.s3db"))
        .exec("CREATE TRIGGER kx_full AFTER INSERT ON tbl_iod_attribute WHEN NEW.group_number = '0010' "
              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_THROW(import(archiveFixture("ct.dcm")), SqliteError);
    EXPECT_EQ(imageRows(), 0);
    EXPECT_EQ(attributeRows(), 0);
}

// An import that cannot be made whole leaves nothing: no row without its file, no copy without its row, no
// empty or cut header in the temporary folder, and it says why, naming the file.
class ImportFailureTest : public LocalDbTest {
protected:
    // Every file and folder below `folder`, hidden ones included, as paths relative to it.
    static std::vector<std::string> entriesBelow(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void expectNothingArchived()
    {
        EXPECT_EQ(imageRows(), 0);
        EXPECT_EQ(attributeRows(), 0);
    }
    std::vector<std::string> files() const
    {
        return {kxtest::fixture("search/IMG1"), kxtest::fixture("search/IMG2"), kxtest::fixture("search/IMG3")};
    }
    // The import ends with an Error whose text says that the first file was not archived and holds each part.
    template <class Error>
    void expectFailure(const std::function<void()>& import, std::initializer_list<std::string> parts)
    {
        try {
            import();
            ADD_FAILURE() << "the import went through";
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_TRUE(text.starts_with(FillTextArgs(conf->LangText(9206), {files()[0], ""}))) << text;
            for (const std::string& part : parts)
                EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
        }
    }
};

TEST_F(ImportFailureTest, AFullImagesFolderArchivesNothingAndSaysWhy)
{
    kxtest::FullFolder full;
    if (!full.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    TLocalDB archive(full.path(), "KX_Viewer.s3db");
    for (unsigned workers : {1u, 3u})
        expectFailure<ImportError>([&] { archive.ImportDicomFiles(files(), true, {}, workers); },
                                   {full.path(), "No space left on device"});
    expectNothingArchived();
    EXPECT_EQ(entriesBelow(full.path()), std::vector<std::string>{"filler"});
}

TEST_F(ImportFailureTest, AFullTemporaryFolderArchivesNothingAndLeavesNoHeaderBehind)
{
    kxtest::FullFolder full;
    if (!full.mounted())
        GTEST_SKIP() << "no file system can be mounted here";
    conf->SetTemporaryFolder(full.path());
    expectFailure<ImportError>([&] { db->ImportDicomFile(files()[0], true); }, {full.path(), "No space left on device"});
    for (unsigned workers : {1u, 3u})
        expectFailure<ImportError>([&] { db->ImportDicomFiles(files(), true, {}, workers); },
                                   {full.path(), "No space left on device"});
    expectNothingArchived();
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
    EXPECT_EQ(entriesBelow(full.path()), std::vector<std::string>{"filler"}) << "no empty or cut XML";
}

TEST_F(ImportFailureTest, ALockedDatabaseArchivesNothingAndSaysWhy)
{
    {
        // Another program writes the archive and keeps it locked longer than the import waits.
        SqliteDb other(folder.file("KX_Viewer.s3db"));
        other.exec("BEGIN IMMEDIATE");
        expectFailure<SqliteError>([&] { import(files()[0]); }, {"database is locked"});
        other.exec("ROLLBACK");
    }
    expectNothingArchived();
    EXPECT_EQ(entriesBelow(images()), std::vector<std::string>{}) << "no copy stays without its row";
    EXPECT_GT(import(files()[0]), 0) << "once the lock is gone";
}

TEST_F(ImportFailureTest, AReadOnlyDatabaseArchivesNothingAndSaysWhy)
{
    const std::string database = folder.file("KX_Viewer.s3db");
    db.reset();
    kxtest::ReadOnlyFile readOnly(database);
    if (!readOnly.made())
        GTEST_SKIP() << "the database cannot be made read-only here";
    TLocalDB archive(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    expectFailure<SqliteError>([&] { archive.ImportDicomFile(files()[0], true); }, {"readonly"});
    EXPECT_EQ(entriesBelow(images()), std::vector<std::string>{}) << "no copy stays without its row";
    EXPECT_EQ(archive.GetImageCount(), 0);
}

TEST_F(ImportFailureTest, ACopyThatCannotTakeItsNameTakesItsRowsBack)
{
    // Something of the file's name that is no file stands in the images folder.
    fs::create_directories(images() + "IMG1/inside");
    expectFailure<ImportError>([&] { import(files()[0]); }, {images()});
    expectNothingArchived();
    EXPECT_EQ(entriesBelow(images()), (std::vector<std::string>{"IMG1", "IMG1/inside"}));
}

// What an import left in a program folder: its results, the rows of the archive with the image ids as the order
// of their images and without insertion times, the copies in the images folder, and the log's lines with the
// folder's path taken out.
struct ImportOutcome {
    std::vector<int32_t> results;
    std::vector<std::string> rows, copies, log;
    bool operator==(const ImportOutcome&) const = default;
};

ImportOutcome importOutcome(const std::string& folder, std::vector<int32_t> results,
                            const std::vector<std::string>& log)
{
    ImportOutcome o;
    SqliteDb db(folder + "KX_Viewer.s3db");
    std::map<int64_t, int> order;
    SqliteStatement images = db.prepare("SELECT id, name, date_last_access, nr_access, storaged, media_id FROM tbl_iod "
                                        "ORDER BY id");
    while (images.step()) {
        order.emplace(images.int64At(0), static_cast<int>(order.size()) + 1);
        o.rows.push_back("image " + images.textAt(1) + "|" + images.textAt(2) + "|" + images.textAt(3) + "|" +
                         images.textAt(4) + "|" + images.textAt(5));
    }
    SqliteStatement attributes = db.prepare("SELECT group_number, element_number, vr, vm, len, name, value, id_iod "
                                            "FROM tbl_iod_attribute ORDER BY id");
    while (attributes.step()) {
        std::string row = "attribute";
        for (int c = 0; c < 7; ++c)
            row += "|" + attributes.textAt(c);
        o.rows.push_back(row + "|image " + std::to_string(order[attributes.int64At(7)]));
    }
    for (const char* table : {"tbl_draw_objects", "tbl_graphic_filters", "tbl_iod_backup"}) {
        SqliteStatement n = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
        n.step();
        o.rows.push_back(std::string(table) + " " + n.textAt(0));
    }
    for (int32_t& id : results)
        if (id > 0)
            id = order[id];
    o.results = std::move(results);
    for (const auto& e : fs::directory_iterator(folder + "images/"))
        o.copies.push_back(e.path().filename().string() + " " +
                           std::to_string(std::hash<std::string>{}(kxtest::readFile(e.path()))));
    std::sort(o.copies.begin(), o.copies.end());
    for (std::string line : log) {
        if (line.starts_with("KX_Viewer "))
            continue; // the banners, with their times
        for (size_t at; (at = line.find(folder)) != std::string::npos;)
            line.replace(at, folder.size(), "FOLDER/");
        // Each conversion's XML has a name of its own ("-" and six random characters before ".xml"): its random
        // part differs between runs.
        for (size_t at = line.find(".xml"); at != std::string::npos; at = line.find(".xml", at + 1))
            if (at >= 7 && line[at - 7] == '-')
                line.replace(at - 6, 6, "XXXXXX");
        o.log.push_back(line);
    }
    return o;
}

TEST_F(LocalDbTest, ConversionsInAPoolImportExactlyAsOneAfterTheOther)
{
    // New images, duplicates, two different images of one name, files
    // without a readable header, and the batch again.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(archiveFixture("batch")))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    const std::vector<std::string> batch = files;
    for (const char* name : {"ct.dcm", "same-name/a/img.dcm", "notdicom.dcm", "same-name/b/img.dcm", "ct.dcm",
                             "latin1.dcm", "no-uid.dcm", "utf8-declared.dcm", "same-name/a/img.dcm"})
        files.push_back(archiveFixture(name));
    files.insert(files.end(), batch.begin(), batch.end());

    std::vector<size_t> heard;
    const std::vector<int32_t> serial =
        db->ImportDicomFiles(files, true, [&](size_t i, int32_t) { heard.push_back(i); }, 1);
    LogFile::instance().flush();
    const ImportOutcome one = importOutcome(folder.folder(), serial, logLines());
    EXPECT_EQ(heard.size(), files.size());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));

    // The same into a second program folder, four conversions at once.
    kxtest::ScratchProgramFolder second;
    LogFile::instance().stop();
    AppFolder = second.folder();
    TConfFile secondConf(AppFolder);
    ConfFile = &secondConf;
    ASSERT_TRUE(LogFile::instance().start(second.file("KX_Viewer.log"), "KX_Viewer", "test"));
    TLocalDB secondDb(secondConf.GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    heard.clear();
    const std::vector<int32_t> pooled =
        secondDb.ImportDicomFiles(files, true, [&](size_t i, int32_t) { heard.push_back(i); }, 4);
    LogFile::instance().flush();
    const ImportOutcome four =
        importOutcome(second.folder(), pooled, kxtest::logFileLines(second.file("KX_Viewer.log")));
    ConfFile = conf.get();
    AppFolder = folder.folder();

    EXPECT_EQ(heard.size(), files.size());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(four.results, one.results);
    EXPECT_EQ(four.rows, one.rows);
    EXPECT_EQ(four.copies, one.copies);
    EXPECT_EQ(four.log, one.log);
    // And the outcome is the one expected: twelve new images, the CT, the other img.dcm (a/img.dcm is the CT
    // again), latin1, no-uid and utf8-declared; the duplicates give 0 and the file that is no DICOM -1. Only the
    // new images are copied.
    EXPECT_EQ(std::count_if(serial.begin(), serial.end(), [](int32_t id) { return id > 0; }), 17)
        << testing::PrintToString(serial);
    EXPECT_EQ(std::count(serial.begin(), serial.end(), -1), 1);
    EXPECT_EQ(one.copies.size(), 17u);
}

TEST_F(LocalDbTest, TheProbeImportsFindsAndDeletes)
{
    auto probe = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {kxtest::binDir() + "/kx_archive", folder.path()});
        kxtest::CommandResult r = kxtest::run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    std::string out = probe({"import", archiveFixture("ct.dcm"), archiveFixture("ct.dcm"), archiveFixture("notdicom.dcm"),
        archiveFixture("latin1.dcm")});
    auto results = kxtest::linesOf(out);
    ASSERT_EQ(results.size(), 4u) << out;
    const std::string id = results[0];
    EXPECT_GT(std::stoi(id), 0);
    EXPECT_EQ(results[1], "0");
    EXPECT_EQ(results[2], "-1");
    EXPECT_GT(std::stoi(results[3]), std::stoi(id));
    EXPECT_EQ(probe({"find", kCtUid}), id + "\n");
    EXPECT_EQ(probe({"delete", id}), "0\n");
    // latin1.dcm names the CT's instance too.
    EXPECT_EQ(probe({"find", kCtUid}), results[3] + "\n");
    EXPECT_EQ(imageRows(), 1);
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"latin1.dcm"});
}

TEST_F(LocalDbTest, AnInstanceWhoseFileIsGoneGetsItBackFromItsNextImport)
{
    const std::string ct = archiveFixture("ct.dcm");
    const int32_t id = import(ct);
    ASSERT_GT(id, 0);
    const int rows = attributeRowsOf(id);
    fs::remove(images() + "ct.dcm");
    for (bool duplicateCheck : {true, false}) {
        EXPECT_EQ(import(ct, duplicateCheck), id) << duplicateCheck;
        EXPECT_TRUE(kxtest::readFile(images() + "ct.dcm") == kxtest::readFile(ct));
        EXPECT_EQ(attributeRowsOf(id), rows) << "no row is added for the file put back";
        fs::remove(images() + "ct.dcm");
    }
    EXPECT_EQ(imageRows(), 1);
}

TEST_F(LocalDbTest, AFileWithoutRowsIsTakenOverByTheNextImportOfItsFile)
{
    // a/img.dcm is archived as img.dcm; a copy of b/img.dcm, the other image of that name, stands as img_1.dcm
    // without rows, as an import stopped between the file and its rows leaves it.
    const std::string a = archiveFixture("same-name/a/img.dcm"), b = archiveFixture("same-name/b/img.dcm");
    ASSERT_GT(import(a), 0);
    fs::copy_file(b, images() + "img_1.dcm");
    const int32_t id = import(b);
    ASSERT_GT(id, 0);
    EXPECT_EQ(nameOf(id), "img_1.dcm");
    EXPECT_EQ(imageFiles(), (std::vector<std::string>{"img.dcm", "img_1.dcm"}));
    // A file without rows that is another file is no one's to take over: the name after it is used.
    kxtest::writeFile(images() + "x_1.dcm", "another file");
    TempDir user;
    fs::create_directories(user.file("p"));
    fs::create_directories(user.file("q"));
    fs::copy_file(kxtest::fixture("search/IMG1"), user.file("p/x.dcm"));
    fs::copy_file(kxtest::fixture("search/IMG2"), user.file("q/x.dcm"));
    ASSERT_GT(import(user.file("p/x.dcm")), 0);
    EXPECT_EQ(nameOf(import(user.file("q/x.dcm"))), "x_2.dcm");
    EXPECT_EQ(kxtest::readFile(images() + "x_1.dcm"), "another file");
}

TEST_F(LocalDbTest, TheArchiveRemovesTheTemporaryCopiesOfProgramsThatNoLongerRun)
{
    TemporaryFileOwner ended = ThisProcessOwner();
    ended.Pid = kxtest::freeProcessNumber();
    const std::string gone = TemporaryFileName(ended, 4);
    const std::string mine = TemporaryFileName(ThisProcessOwner(), 9999);
    for (const std::string& name : {gone, mine, std::string(".kx-notes.tmp"), std::string("kept.dcm")})
        kxtest::writeFile(images() + name, "x");
    db.reset();
    db = std::make_unique<TLocalDB>(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    std::vector<std::string> kept = {mine, ".kx-notes.tmp", "kept.dcm"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(imageFiles(), kept);
}

TEST_F(LocalDbTest, RemovingAnOpenedFileRemovesTheImageOfItsInstanceNotAnotherOfItsName)
{
    // Two images under one name, as discs name them: a/img.dcm (the CT) is archived as img.dcm, b/img.dcm
    // (another patient, another instance) as img_1.dcm. Each has an operation stored.
    const std::string a = archiveFixture("same-name/a/img.dcm"), b = archiveFixture("same-name/b/img.dcm");
    const int32_t first = import(a), second = import(b);
    ASSERT_EQ(nameOf(first), "img.dcm");
    ASSERT_EQ(nameOf(second), "img_1.dcm");
    for (int32_t id : {first, second})
        db->SaveGraphicFilters(id, {std::make_shared<TFilterObject>(TFilterObject{foFlip, 1, "flip", 0, 0})});
    const int firstRows = attributeRowsOf(first);
    db.reset(); // the window opens the archive itself

    // b/img.dcm is opened and removed through the main window's command, its question answered yes.
    const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_archive", folder.path(), "remove", b});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(kxtest::linesOf(r.out),
              (std::vector<std::string>{"MESSAGE: " + conf->LangText(1019),
                                        "STATUS " + UiText(9213, "", {images() + "img_1.dcm"})}))
        << r.out;

    // The image of b's instance is gone with its file and operations; the other patient's image keeps its file,
    // rows and operations; the opened file itself stays where the user has it.
    EXPECT_EQ(nameOf(second), "");
    EXPECT_EQ(attributeRowsOf(second), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_graphic_filters WHERE id_iod = ?", second), 0);
    EXPECT_EQ(nameOf(first), "img.dcm");
    EXPECT_EQ(attributeRowsOf(first), firstRows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tbl_graphic_filters WHERE id_iod = ?", first), 1);
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"img.dcm"});
    EXPECT_TRUE(kxtest::readFile(images() + "img.dcm") == kxtest::readFile(a));
    EXPECT_TRUE(fs::exists(b));

    // Removing it again finds no image of that instance and says so.
    const kxtest::CommandResult again = kxtest::run({kxtest::binDir() + "/kx_archive", folder.path(), "remove", b});
    EXPECT_NE(again.out.find("MESSAGE: " + conf->LangText(1029) + "\n"), std::string::npos) << again.out;
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"img.dcm"});
}

} // namespace
