/*
 * Checks TLocalDB's filtered search, retrieval from backup media, archive size, backup selection
 * and medium marking against a fresh program folder per test. The fixture opens a TLocalDB on the
 * configured images folder and KX_Viewer.s3db, and its helpers import the fixture images, run
 * searches, and reach the same database file through a separate SqliteDb connection to set up or
 * read rows behind TLocalDB's back. Sparse files of chosen sizes stand in for images whenever only
 * their length matters. The last test runs the kx_archive probe and checks its printed output.
 */
#include "archive/core/uLocalDB.h"

#include "frame/core/ConversionError.h"
#include "platform/UiText.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Sizes are whole multiples of 2^20 bytes, so the expected MiB counts stay exact.
constexpr int64_t MiB = 1048576;

class ArchiveSearchTest : public kxtest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The base SetUp must run first because it creates the folder and conf that the database
        // is opened on.
        db = std::make_unique<TLocalDB>(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    }

    // The five images of the search group, imported as the basket imports them.
    void importSearchImages()
    {
        // The image number is streamed so a failed import names which fixture failed.
        for (int i = 1; i <= 5; ++i)
            ASSERT_GT(db->ImportDicomFile(kxtest::fixture("search/IMG" + std::to_string(i)), true), 0) << i;
    }

    struct Filter {
        const char *tag, *op, *value;
    };
    int32_t search(const std::vector<Filter>& filters)
    {
        db->ClearFilters();
        for (const Filter& f : filters)
            db->AddFilter(std::string(f.tag).substr(0, 4), std::string(f.tag).substr(5), f.op, f.value);
        // The returned count is of matching rows, so it can exceed the number of names Results
        // gives (the "~ rossi" case has 4 hits over 2 images).
        return db->Search();
    }

    void sql(const std::string& statement)
    {
        // A connection of its own, so statements change the file directly rather than through db.
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        check.prepare(statement).run();
    }
    int64_t number(const std::string& query)
    {
        SqliteDb check(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = check.prepare(query);
        // -1 when the query yields no row.
        return q.step() ? q.int64At(0) : -1;
    }

    std::string images() const { return folder.folder() + "images/"; }
    // A sparse file of that size in the images folder, and its image row.
    void sparseImage(const std::string& name, int64_t bytes)
    {
        fs::create_directories(images());
        { std::ofstream(images() + name).put('x'); }
        // The file gets one byte and is then resized, so its length is exact; GetOrAddImage gives
        // it an image row.
        fs::resize_file(images() + name, static_cast<uintmax_t>(bytes));
        db->GetOrAddImage(name);
    }

    std::unique_ptr<TLocalDB> db;
};

TEST_F(ArchiveSearchTest, EveryOperatorAndFilterCombinationFindsItsImages)
{
    importSearchImages();
    struct Case {
        const char* what;
        std::vector<Filter> filters;
        int32_t hits;
        std::vector<std::string> names;
    };
    // Each case gives the expected row count and the distinct image names in order.
    const std::vector<Case> cases = {
        {"no filter: every image", {}, 5, {"IMG1", "IMG2", "IMG3", "IMG4", "IMG5"}},
        // The first two images hold a second patient name in a sequence item: one hit per matching row.
        {"~ ignores case, repeated hits", {{"0010,0010", "~", "rossi"}}, 4, {"IMG1", "IMG2"}},
        {"=", {{"0008,0060", "=", "CT"}}, 3, {"IMG1", "IMG3", "IMG5"}},
        {"= counts case", {{"0008,0060", "=", "ct"}}, 0, {}},
        {"<", {{"0008,0020", "<", "20200105"}}, 1, {"IMG5"}},
        {"<=", {{"0008,0020", "<=", "20200105"}}, 2, {"IMG1", "IMG5"}},
        {">=", {{"0008,0020", ">=", "20210310"}}, 3, {"IMG2", "IMG3", "IMG4"}},
        {">", {{"0008,0020", ">", "20220720"}}, 1, {"IMG4"}},
        {"two filters", {{"0008,0060", "=", "CT"}, {"0008,0020", ">=", "20200101"}}, 2, {"IMG1", "IMG3"}},
        {"% is a wildcard", {{"0010,0010", "~", "i%s"}}, 1, {"IMG5"}},
        {"_ is a wildcard", {{"0010,0020", "~", "P__1"}}, 1, {"IMG1"}},
        // dcm2xml stores letters of tags in lower case; the grid writes them in upper case.
        {"tag case", {{"0020,000D", "~", "1.3.6"}}, 5, {"IMG1", "IMG2", "IMG3", "IMG4", "IMG5"}},
        {"tag case, stored form", {{"0020,000d", "~", "1.3.6"}}, 5,
            {"IMG1", "IMG2", "IMG3", "IMG4", "IMG5"}},
        {"a value is never SQL", {{"0008,0060", "=", "CT' OR '1'='1"}}, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.filters), c.hits) << c.what;
        EXPECT_EQ(db->Results(), c.names) << c.what;
    }
}

TEST_F(ArchiveSearchTest, NamesOfEveryCharacterSetAreFoundAsTheyAreTyped)
{
    // Three fixtures in different character sets; each name typed as UTF-8 must match once.
    for (const char* file : {"charset/chrH31.dcm", "charset/chrI2.dcm", "charset/nolatin1.dcm"})
        ASSERT_GT(db->ImportDicomFile(kxtest::fixture(file), true), 0) << file;
    struct Case {
        const char* value;
        int32_t hits;
    };
    for (const Case& c : {Case{"山田", 1}, Case{"길동", 1}, Case{"Müller", 1}, Case{"Tarou", 1}})
        EXPECT_EQ(search({{"0010,0010", "~", c.value}}), c.hits) << c.value;
}

TEST_F(ArchiveSearchTest, AnUnknownOperatorFailsBeforeTheDatabaseIsAsked)
{
    importSearchImages();
    const std::string schema = "SELECT COUNT(*) FROM sqlite_master";
    // Counts of schema objects and attribute rows before the bad searches, compared at the end to
    // show nothing was created or changed.
    const int64_t objects = number(schema), rows = number("SELECT COUNT(*) FROM tbl_iod_attribute");
    search({{"0008,0060", "=", "CT"}});
    ASSERT_FALSE(db->Results().empty());
    // Empty, injected, doubled and reversed operators must each throw and leave Results empty.
    for (const char* op : {"LIKE", "= '' OR 1=1 --", "", "==", "=>"}) {
        EXPECT_THROW(search({{"0008,0060", op, "CT"}}), SearchOperatorError) << op;
        EXPECT_THAT(db->Results(), IsEmpty()) << op;
    }
    EXPECT_EQ(number(schema), objects);
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod_attribute"), rows);
}

TEST_F(ArchiveSearchTest, ImagesOnABackupMediumAreFoundOnlyThroughTheRetrieval)
{
    importSearchImages();
    conf->SetLocalDbBackupFolder(folder.folder() + "backup");
    // img3 went to medium 4; the medium is the folder "disc4" holding its copy.
    sql("UPDATE tbl_iod SET storaged = 1, media_id = 4 WHERE name = 'IMG3'");
    const std::string medium = folder.folder() + "disc4/";
    fs::create_directories(medium);
    fs::rename(images() + "IMG3", medium + "IMG3");
    struct Asked {
        std::string start, name;
        int32_t mediaId;
    };
    std::vector<Asked> asked;
    // In this test answer code 2 is Cancel and 1 is a found folder; asked records every question
    // the search puts.
    TRetrieveAnswer answer{2, {}};
    db->Retriever = [&](const std::string& start, const std::string& name, int32_t mediaId) {
        asked.push_back({start, name, mediaId});
        return answer;
    };
    // Setting off: the images still in the images folder, no question.
    EXPECT_EQ(search({{"0008,0060", "=", "CT"}}), 3);
    EXPECT_THAT(db->Results(), ElementsAre("IMG1", "IMG5"));
    EXPECT_THAT(asked, IsEmpty());
    // Setting on: Cancel leaves it out.
    conf->SetLocalDbSearchMedia(true);
    EXPECT_EQ(search({{"0008,0060", "=", "CT"}}), 3);
    EXPECT_THAT(db->Results(), ElementsAre("IMG1", "IMG5"));
    ASSERT_EQ(asked.size(), 1u);
    // The first question starts from an empty folder; after a found answer RetrieveFolder holds
    // the medium and the next question starts there.
    EXPECT_EQ(asked[0].start, "");
    EXPECT_EQ(asked[0].name, "IMG3");
    EXPECT_EQ(asked[0].mediaId, 4);
    EXPECT_FALSE(fs::exists(images() + "IMG3"));
    // Found: copied back, and the folder is where the next question starts.
    answer = {1, medium};
    EXPECT_EQ(search({{"0008,0060", "=", "CT"}}), 3);
    EXPECT_THAT(db->Results(), ElementsAre("IMG1", "IMG3", "IMG5"));
    EXPECT_EQ(kxtest::readFile(images() + "IMG3"), kxtest::readFile(medium + "IMG3"));
    EXPECT_EQ(db->RetrieveFolder, medium);
    search({{"0008,0060", "=", "CT"}});
    EXPECT_EQ(asked.back().start, medium);
    // Five entries: the four untouched images plus IMG3 copied back.
    EXPECT_EQ(std::distance(fs::directory_iterator(images()), fs::directory_iterator()), 5) << "no temporary file left";
    EXPECT_THAT(db->RetrieveProblems(), IsEmpty());

    // A folder that does not hold the file: no result, and the search names the file and its medium.
    fs::remove(images() + "IMG3");
    const std::string other = folder.folder() + "other/";
    fs::create_directories(other);
    answer = {1, other};
    EXPECT_EQ(search({{"0008,0060", "=", "CT"}}), 3);
    EXPECT_THAT(db->Results(), ElementsAre("IMG1", "IMG5"));
    // Text 9733 is filled with the file, the medium id and the chosen folder.
    EXPECT_THAT(db->RetrieveProblems(),
        ElementsAre(FillTextArgs(conf->LangText(9733), {"IMG3", "4", other})));
    EXPECT_FALSE(fs::exists(images() + "IMG3"));
    // A copy that cannot be made (a folder of that name is in the way) is named with the system's reason.
    answer = {1, medium};
    fs::create_directory(images() + "IMG3");
    search({{"0008,0060", "=", "CT"}});
    ASSERT_EQ(db->RetrieveProblems().size(), 1u);
    // Text 9734 with an empty third argument is only the prefix; the longer message shows the
    // system's reason was appended.
    EXPECT_THAT(db->RetrieveProblems()[0], testing::StartsWith(FillTextArgs(conf->LangText(9734), {"IMG3", "4", ""})));
    // The message must be strictly longer than that prefix, so a reason text is present.
    EXPECT_GT(db->RetrieveProblems()[0].size(), FillTextArgs(conf->LangText(9734), {"IMG3", "4", ""}).size());
    EXPECT_THAT(db->Results(), ElementsAre("IMG1", "IMG5"));
    EXPECT_TRUE(fs::is_directory(images() + "IMG3"));
}

TEST_F(ArchiveSearchTest, TheArchiveSizeCountsEveryFileBelowTheImagesFolderInWholeMiB)
{
    EXPECT_EQ(db->GetArchiveSizeMiB(), 0);
    sparseImage("a", 700 * MiB);
    sparseImage("b", 2 * MiB - 1);
    fs::create_directories(images() + "sub");
    { std::ofstream(images() + "sub/c").put('x'); }
    fs::resize_file(images() + "sub/c", 1);
    // 700 MiB + (2 MiB − 1 byte) + 1 byte in the subfolder is exactly 702 MiB.
    EXPECT_EQ(db->GetArchiveSizeMiB(), 702);
}

TEST_F(ArchiveSearchTest, TheSelectionTakesTheLeastUsedImagesThatFitOneMedium)
{
    conf->SetLocalDbThreshold("700");
    sparseImage("often.dcm", 100 * MiB);
    sparseImage("old.dcm", 400 * MiB);
    sparseImage("new.dcm", 200 * MiB);
    sparseImage("last.dcm", 50 * MiB);
    sparseImage("done.dcm", 10 * MiB);
    sql("UPDATE tbl_iod SET nr_access = 3 WHERE name = 'often.dcm'");
    sql("UPDATE tbl_iod SET nr_access = 1, date_last_access = '2024' WHERE name = 'new.dcm'");
    sql("UPDATE tbl_iod SET nr_access = 1, date_last_access = '2020' WHERE name = 'old.dcm'");
    sql("UPDATE tbl_iod SET nr_access = 2 WHERE name = 'last.dcm'");
    sql("UPDATE tbl_iod SET storaged = 1 WHERE name = 'done.dcm'");
    // The same name twice, a name that is no file of the folder and a missing file (size 0).
    sql("INSERT INTO tbl_iod (name, nr_access) VALUES ('old.dcm', 1), ('../escape.dcm', 0), ('gone.dcm', 0)");
    std::vector<std::string> list;
    db->SelectBackupFiles(list);
    // gone (0) + old (400) + new (200) + last (50) = 650; often would make 750.
    EXPECT_THAT(list, ElementsAre("gone.dcm", "old.dcm", "new.dcm", "last.dcm"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod_backup"), 4);
    // Chosen again: the table holds the new choice only.
    conf->SetLocalDbThreshold("300");
    list.clear();
    db->SelectBackupFiles(list);
    // With 300, gone (0) fits but old (400) does not, and the choice stops there.
    EXPECT_THAT(list, ElementsAre("gone.dcm"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod_backup"), 1);
}

TEST_F(ArchiveSearchTest, AFirstFileOverTheMediumChoosesNothingAndABadThresholdIsAnError)
{
    // big.dcm comes first in the order and is over the medium, so nothing is chosen even though
    // small.dcm alone would fit.
    sparseImage("big.dcm", 701 * MiB);
    sparseImage("small.dcm", MiB);
    std::vector<std::string> list;
    db->SelectBackupFiles(list);
    EXPECT_THAT(list, IsEmpty());
    sparseImage("exact.dcm", 700 * MiB);
    // Every other row gets more accesses so exact.dcm comes first.
    sql("UPDATE tbl_iod SET nr_access = 5 WHERE name <> 'exact.dcm'");
    db->SelectBackupFiles(list);
    EXPECT_THAT(list, IsEmpty()) << "a file of exactly one medium does not fit";
    for (const char* bad : {"7x", "700.5", ""}) {
        conf->SetLocalDbThreshold(bad);
        // A threshold that is not a whole number throws ConversionError.
        EXPECT_THROW(db->SelectBackupFiles(list), ConversionError) << bad;
    }
}

TEST_F(ArchiveSearchTest, MarkingAMediumRecordsItsImagesAndDeletesOnlyBackupCopies)
{
    const std::string backup = folder.folder() + "backup/";
    fs::create_directories(backup);
    conf->SetLocalDbBackupFolder(backup);
    conf->SetLocalDbThreshold("100");
    sparseImage("a.dcm", 30 * MiB);
    sparseImage("b.dcm", 30 * MiB);
    sparseImage("c.dcm", 60 * MiB);
    { std::ofstream(backup + "a.dcm") << "old copy"; }
    { std::ofstream(backup + "keep.iso") << "image"; }
    // No medium has been marked yet, so the next one is 1.
    EXPECT_EQ(db->GetNextMediaId(), "1");

    std::vector<std::string> first;
    db->SelectBackupFiles(first);
    ASSERT_THAT(first, ElementsAre("a.dcm", "b.dcm"));
    // Marking records medium 1 on a and b, deletes the copy of a selected image from the backup
    // folder, and keeps other files there and all archive images.
    db->MarkBackupDone(1);
    EXPECT_EQ(db->GetNextMediaId(), "2");
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1 AND media_id = 1"), 2);
    EXPECT_FALSE(fs::exists(backup + "a.dcm"));
    EXPECT_TRUE(fs::exists(backup + "keep.iso"));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        EXPECT_TRUE(fs::exists(images() + name)) << name << ": archive images stay";

    std::vector<std::string> second;
    db->SelectBackupFiles(second);
    // a and b are now stored, so only c.dcm is left to choose.
    ASSERT_THAT(second, ElementsAre("c.dcm"));
    db->MarkBackupDone(2);
    // last_media_id follows the latest mark.
    EXPECT_EQ(number("SELECT last_media_id FROM tbl_system"), 2);
    EXPECT_EQ(number("SELECT media_id FROM tbl_iod WHERE name = 'c.dcm'"), 2);
    EXPECT_EQ(number("SELECT media_id FROM tbl_iod WHERE name = 'a.dcm'"), 1);
    std::vector<std::string> none;
    db->SelectBackupFiles(none);
    EXPECT_THAT(none, IsEmpty());

    // Only the named images of the selection, when a medium names its files.
    sparseImage("d.dcm", MiB);
    sparseImage("e.dcm", MiB);
    std::vector<std::string> third;
    db->SelectBackupFiles(third);
    const std::vector<std::string> onMedium = {"e.dcm"};
    // Only e.dcm is named, so d.dcm stays unstored and is chosen again below.
    db->MarkBackupDone(3, &onMedium);
    EXPECT_EQ(number("SELECT storaged FROM tbl_iod WHERE name = 'd.dcm'"), 0);
    EXPECT_EQ(number("SELECT media_id FROM tbl_iod WHERE name = 'e.dcm'"), 3);

    // A backup folder that is the images folder loses nothing.
    conf->SetLocalDbBackupFolder(images());
    db->SelectBackupFiles(third);
    db->MarkBackupDone(4);
    EXPECT_TRUE(fs::exists(images() + "d.dcm"));
    EXPECT_EQ(number("SELECT media_id FROM tbl_iod WHERE name = 'd.dcm'"), 4);
}

TEST_F(ArchiveSearchTest, WithoutASystemRowThereIsNoNextMedium)
{
    sql("DELETE FROM tbl_system");
    // Without a system row there is no next id, only an empty string.
    EXPECT_EQ(db->GetNextMediaId(), "");
}

TEST_F(ArchiveSearchTest, TheProbeSearchesSelectsAndMarks)
{
    importSearchImages();
    auto probe = [&](std::vector<std::string> args) {
        // The probe binary is run with the program folder, then the subcommand and its arguments.
        args.insert(args.begin(), {kxtest::binDir() + "/kx_archive", folder.folder()});
        return kxtest::run(args);
    };
    kxtest::CommandResult r = probe({"search", "0008,0060", "=", "CT", "0008,0020", ">=", "20200101"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The probe prints "HITS n" and then one name per line.
    EXPECT_EQ(r.out, "HITS 2\nIMG1\nIMG3\n");
    r = probe({"search", "0008,0060", "LIKE", "CT"});
    EXPECT_EQ(r.exitCode, 1);
    // A bad operator gives exit code 1 and a line starting with "failed: ".
    EXPECT_THAT(r.out, testing::StartsWith("failed: "));

    conf->SetLocalDbThreshold("1");
    r = probe({"backup-select"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "IMG1\nIMG2\nIMG3\nIMG4\nIMG5\n");
    r = probe({"backup-mark"});
    EXPECT_EQ(r.out, "MEDIUM 1\n");
    // Backed up and answered Cancel: counted, not listed.
    conf->SetLocalDbSearchMedia(true);
    r = probe({"search", "0008,0060", "=", "CT"});
    // With media search on, the probe's retrieval answers Cancel: three hits and no names listed.
    EXPECT_EQ(r.out, "HITS 3\n");
}

} // namespace
