// The archive-size check at start, through kx_backup: which archives start a backup run, what the run makes
// (ISO image files in the backup folder, or discs through a stand-in recorder) and what the archive records.
#include "frame/core/ShippedTexts.h"
#include "platform/UiText.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/SqliteDb.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <system_error>

namespace fs = std::filesystem;
using namespace kxtest;
using testing::HasSubstr;

namespace {

constexpr int64_t MiB = 1048576;

class BackupAtStart : public ProgramFolderTest {
protected:
    // The archive: the five search images (each under 1 MiB, used least) and a sparse file that brings it to
    // `totalMiB` MiB, used most, so that the backup takes the five.
    void archive(int64_t totalMiB)
    {
        {
            TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
            for (int i = 1; i <= 5; ++i)
                ASSERT_GT(db.ImportDicomFile(fixture("search/IMG" + std::to_string(i)), true), 0);
            db.GetOrAddImage("big.dcm");
        }
        sql("UPDATE tbl_iod SET nr_access = 9 WHERE name = 'big.dcm'");
        { std::ofstream(images() + "big.dcm").put('x'); }
        fs::resize_file(images() + "big.dcm", static_cast<uintmax_t>(totalMiB * MiB - MiB / 2));
    }
    // The backup settings: medium and maximum size, the targets, no DICOMDIR and no viewer on the media.
    void settings(const std::string& maxDim, bool discs, bool iso)
    {
        conf->SetLocalDbThreshold("700");
        conf->SetLocalDbThresholdActive(discs);
        conf->SetLocalDbThresholdActiveIso(iso);
        conf->SetLocalDbBackupFolder(folder.folder() + "backup");
        fs::create_directories(folder.folder() + "backup");
        writeSetting("localdb-max-dim", maxDim);
        writeSetting("localdb-backup-label", "Archive");
        conf->SetLocalDbBackupIncludeDicomdir(false);
        conf->SetLocalDbBackupAutorun(false);
        conf->SetLocalDbBackupJoliet(true);
    }
    // A value written into conf.ini as it stands, past the setters' checks.
    void writeSetting(const std::string& key, const std::string& value)
    {
        std::string text = readFile(folder.file("conf.ini"));
        size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) {
            at = text.find("[LocalDB]\n");
            ASSERT_NE(at, std::string::npos);
            text.insert(at + 10, key + "=" + value + "\n");
        } else {
            size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
        writeFile(folder.file("conf.ini"), text);
    }
    void sql(const std::string& statement)
    {
        SqliteDb db(folder.file("KX_Viewer.s3db"));
        db.prepare(statement).run();
    }
    int64_t number(const std::string& query)
    {
        SqliteDb db(folder.file("KX_Viewer.s3db"));
        SqliteStatement q = db.prepare(query);
        return q.step() ? q.int64At(0) : -1;
    }
    CommandResult backup() { return run({binDir() + "/kx_backup", folder.path(), "120"}); }
    std::string images() const { return folder.folder() + "images/"; }

    static std::string firstLine(const std::string& out) { return out.substr(0, out.find('\n')); }
};

TEST_F(BackupAtStart, OnlyAnArchivePastItsMaximumByOneMediumStartsARun)
{
    struct Case {
        const char* what;
        int64_t archiveMiB;
        bool discs, iso;
        const char* check;
    };
    for (auto c : std::initializer_list<Case>{{"both flags off", 1500, false, false, "CHECK none"},
             {"an excess of 600 MiB", 1300, false, true, "CHECK none"},
             {"an excess of 800 MiB", 1500, false, true, "CHECK started"}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(images());
        fs::create_directories(images());
        sql("DELETE FROM tbl_iod");
        sql("DELETE FROM tbl_iod_attribute");
        archive(c.archiveMiB);
        settings("700", c.discs, c.iso);
        CommandResult r = backup();
        EXPECT_EQ(firstLine(r.out), c.check) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(fs::exists(images() + "IMG1")) << "archive images stay";
    }
}

TEST_F(BackupAtStart, TheIsoTargetWritesTheLeastUsedImagesIntoTheBackupFolderAndRecordsThem)
{
    archive(1500);
    settings("700", false, true);
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
    EXPECT_THAT(r.out, HasSubstr("RESULT ok")) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("OUT " + conf->LangText(5042)));
    // The image carries the medium's number.
    const std::string iso = folder.file("backup/Archive-1.iso");
    ASSERT_TRUE(fs::exists(iso)) << r.out;
    std::vector<std::string> listing = linesOf(run({"isoinfo", "-J", "-f", "-i", iso}).out);
    EXPECT_THAT(listing, testing::UnorderedElementsAre("/IMG1", "/IMG2", "/IMG3", "/IMG4", "/IMG5"));
    EXPECT_THAT(run({"isoinfo", "-d", "-i", iso}).out, HasSubstr("Volume id: Archive-1\n"));
    const std::string firstImage = readFile(iso);
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1 AND media_id = 1"), 5);
    EXPECT_EQ(number("SELECT storaged FROM tbl_iod WHERE name = 'big.dcm'"), 0);
    EXPECT_EQ(number("SELECT last_media_id FROM tbl_system"), 1);
    EXPECT_EQ(readFile(images() + "IMG3"), readFile(fixture("search/IMG3"))) << "images intact";
    // The next start finds the archive as large as before: what is left that fits goes on medium 2.
    { std::ofstream(images() + "more.dcm") << std::string(1000, 'm'); }
    sql("INSERT INTO tbl_iod (name) VALUES ('more.dcm')");
    r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
    EXPECT_THAT(r.out, HasSubstr("RESULT ok")) << r.out << r.err;
    EXPECT_EQ(number("SELECT storaged FROM tbl_iod WHERE name = 'big.dcm'"), 0);
    EXPECT_EQ(number("SELECT media_id FROM tbl_iod WHERE name = 'more.dcm'"), 2);
    EXPECT_EQ(number("SELECT last_media_id FROM tbl_system"), 2);
    // Medium 1's image is still there, whole, beside medium 2's: the archive's records point at both.
    EXPECT_EQ(readFile(iso), firstImage);
    EXPECT_THAT(linesOf(run({"isoinfo", "-J", "-f", "-i", folder.file("backup/Archive-2.iso")}).out),
        testing::ElementsAre("/more.dcm"));
    EXPECT_THAT(namesIn(folder.file("backup")), testing::ElementsAre("Archive-1.iso", "Archive-2.iso"));
}

// A run that can never start says so, once: the first file to back up is larger than a medium; discs are
// wanted and there is no recorder. Nothing is written and nothing recorded.
TEST_F(BackupAtStart, ARunThatCanNeverStartSaysSoOnce)
{
    struct Case {
        const char* what;
        bool discs;
        int64_t medium;
        int text;
    };
    for (auto c : std::initializer_list<Case>{{"a first file larger than a medium", false, 1, 9732},
             {"discs and no recorder", true, 700, 5082}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(images());
        fs::create_directories(images());
        sql("DELETE FROM tbl_iod");
        sql("DELETE FROM tbl_iod_attribute");
        archive(1500);
        settings("700", c.discs, !c.discs);
        conf->SetLocalDbThreshold(std::to_string(c.medium));
        writeSetting("localdb-max-dim", "1");
        // The five images of 0.5 MiB come first; with a medium of 1 MiB they would fit: make the first larger.
        if (c.medium == 1)
            fs::resize_file(images() + "IMG1", 2 * MiB);
        CommandResult r = backup();
        const std::string said = conf->LangText(c.text);
        size_t first = r.err.find(said);
        EXPECT_NE(first, std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "once:\n" << r.err;
        EXPECT_EQ(r.err.find(conf->LangText(5008)), std::string::npos) << r.err;
        EXPECT_TRUE(namesIn(folder.file("backup")).empty());
        EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1"), 0);
    }
}

TEST_F(BackupAtStart, WithBothFlagsTheRunWritesDiscs)
{
    writeFakeWritingRecorder(folder.path());
    archive(1500);
    settings("700", true, true);
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
    EXPECT_THAT(r.out, HasSubstr("RESULT ok")) << r.out << r.err;
    EXPECT_TRUE(fs::exists(folder.file("disc-1.img"))) << r.out;
    EXPECT_THAT(readFile(folder.file("cdrecord.args")), HasSubstr(folder.file("backup/Archive-1.iso")));
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1 AND media_id = 1"), 5);
}

TEST_F(BackupAtStart, ABadSizeSettingIsReportedAndNothingStarts)
{
    archive(1500);
    settings("lots", false, true);
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK none");
    EXPECT_THAT(r.err, HasSubstr(FillTextArgs(ShippedTexts("Lang01").at("9551"), {"lots"}))); // the program's language
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1"), 0);
}

// Images under the long names the archive gives received files go to an ISO image with the shipped settings
// (Joliet off, ISO level 1, no DICOMDIR), with a DICOMDIR, and with Joliet at level 4. Read back from the image
// (extracted as a mounted disc shows it) they are found by their names and come back byte for byte.
TEST_F(BackupAtStart, BackedUpImagesComeBackByTheirNamesFromTheMediumWhateverItsSettings)
{
    struct Case {
        const char* what;
        bool dicomdir, joliet;
        int level;
    };
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fixture("disc/longnames")))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 5u);
    for (auto c : std::initializer_list<Case>{{"the shipped settings", false, false, 0},
             {"with a DICOMDIR", true, false, 0}, {"Joliet at ISO level 4", false, true, 3}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(images());
        fs::create_directories(images());
        fs::remove_all(folder.file("backup"));
        sql("DELETE FROM tbl_iod");
        sql("DELETE FROM tbl_iod_attribute");
        sql("UPDATE tbl_system SET last_media_id = 0");
        {
            TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
            for (const std::string& name : names)
                ASSERT_GT(db.ImportDicomFile(fixture("disc/longnames/" + name), true), 0) << name;
            db.GetOrAddImage("big.dcm");
        }
        sql("UPDATE tbl_iod SET nr_access = 9 WHERE name = 'big.dcm'");
        { std::ofstream(images() + "big.dcm").put('x'); }
        fs::resize_file(images() + "big.dcm", static_cast<uintmax_t>(1500 * MiB));
        // The shipped backup settings but for the target and the three of the case.
        conf->SetLocalDbThreshold("700");
        conf->SetLocalDbThresholdActive(false);
        conf->SetLocalDbThresholdActiveIso(true);
        conf->SetLocalDbBackupFolder(folder.folder() + "backup");
        fs::create_directories(folder.file("backup"));
        writeSetting("localdb-max-dim", "700");
        conf->SetLocalDbBackupIncludeDicomdir(c.dicomdir);
        conf->SetLocalDbBackupJoliet(c.joliet);
        conf->SetLocalDbBackupIsoLevel(std::to_string(c.level));
        CommandResult r = backup();
        ASSERT_EQ(firstLine(r.out), "CHECK started") << r.out << r.err;
        ASSERT_THAT(r.out, HasSubstr("RESULT ok")) << r.out << r.err;
        const std::string iso = folder.file("backup/Backup-1.iso");
        ASSERT_TRUE(fs::exists(iso)) << r.out;

        TempDir disc;
        const std::string medium = disc.file("medium");
        CommandResult x = run({"xorriso", "-osirrox", "on", "-indev", iso, "-extract", "/", medium});
        ASSERT_EQ(x.exitCode, 0) << x.err;
        if (c.dicomdir) {
            const FileSetRead read = pydicomFileSet(medium + "/DICOMDIR");
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(read.paths.size(), names.size());
            EXPECT_EQ(read.missing, std::vector<std::string>{});
        }
        // The images folder's copies go; the search asks for the medium, and the user points at the disc.
        for (const std::string& name : names)
            fs::remove(images() + name);
        conf->SetLocalDbSearchMedia(true);
        TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        std::vector<std::string> asked;
        db.Retriever = [&](const std::string&, const std::string& name, int32_t mediaId) {
            asked.push_back(name + " on " + std::to_string(mediaId));
            return TRetrieveAnswer{1, medium + "/"};
        };
        db.ClearFilters();
        db.Search();
        EXPECT_EQ(asked.size(), names.size());
        for (const std::string& name : names) {
            EXPECT_THAT(asked, testing::Contains(name + " on 1"));
            ASSERT_TRUE(fs::exists(images() + name)) << name << " was not retrieved; the medium holds "
                                                     << testing::PrintToString(namesIn(medium));
            EXPECT_EQ(readFile(images() + name), readFile(fixture("disc/longnames/" + name))) << name;
        }
        conf->SetLocalDbSearchMedia(false);
    }
}

// An archive file whose name genisoimage cannot put on the medium (ISO 8859-1 bytes, read as UTF-8 for Joliet):
// each start names it, leaves the backup folder empty and records nothing, so no start numbers its image after a
// broken one.
TEST_F(BackupAtStart, AFileGenisoimageRefusesIsNamedAndLeavesNoImage)
{
    archive(1500);
    settings("700", false, true);
    conf->SetLocalDbBackupIsoCharset("37"); // utf-8, the system's
    const std::string bad = "caf\xe9.dcm";
    writeFile(images() + bad, std::string(4096, 'c'));
    {
        TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
        db.GetOrAddImage(bad);
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        CommandResult r = backup();
        EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
        EXPECT_THAT(r.out, HasSubstr("RESULT failed: " + conf->LangText(5080) + " " +
            FillTextArgs(conf->LangText(9740), {images() + bad, "utf-8"}))) << r.out << r.err;
        EXPECT_TRUE(namesIn(folder.file("backup")).empty()) << testing::PrintToString(namesIn(folder.file("backup")));
        EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1"), 0);
    }
}

// A backup folder that cannot be made says so, not that the disc is full.
TEST_F(BackupAtStart, ABackupFolderThatCannotBeMadeIsToldAsSuch)
{
    archive(1500);
    settings("700", false, true);
    conf->SetLocalDbBackupFolder("/proc/kx-backup");
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
    // The run ends at once, during the start-up: the user is told by a message.
    EXPECT_THAT(r.out, HasSubstr("RESULT failed: ")) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr("MESSAGE: " + FillTextArgs(conf->LangText(9743), {"/proc/kx-backup", ""})))
        << r.out << r.err;
    EXPECT_THAT(r.out + r.err, testing::Not(HasSubstr(conf->LangText(5040))));
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1"), 0);
}

// A file the backup chose that is gone when the run makes its medium: the medium holds the others, the run names
// the file with why (its result, its exit status and KX_Viewer.log), and the archive records only what is on it.
TEST_F(BackupAtStart, AChosenFileThatIsGoneIsNamedAndNotRecordedAsBackedUp)
{
    archive(1500);
    settings("700", false, true);
    fs::remove(images() + "IMG3");
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK started") << r.err;
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    const std::string named = images() + "IMG3: " + FillTextArgs(conf->LangText(9786),
        {std::generic_category().message(ENOENT)});
    EXPECT_THAT(r.out, HasSubstr("RESULT incomplete: " + FillTextArgs(conf->LangText(10153), {"1"}) + "\n" + named))
        << r.out << r.err;
    EXPECT_THAT(readFile(folder.file("KX_Viewer.log")), HasSubstr(named + "\n"));
    EXPECT_THAT(linesOf(run({"isoinfo", "-J", "-f", "-i", folder.file("backup/Archive-1.iso")}).out),
        testing::UnorderedElementsAre("/IMG1", "/IMG2", "/IMG4", "/IMG5"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1 AND media_id = 1"), 4);
    EXPECT_EQ(number("SELECT storaged FROM tbl_iod WHERE name = 'IMG3'"), 0);
}

TEST_F(BackupAtStart, ASelectionWhoseFilesAreGoneStartsNoMedium)
{
    archive(1500);
    settings("700", false, true);
    for (int i = 1; i <= 5; ++i)
        fs::remove(images() + "IMG" + std::to_string(i));
    // The archive is still past its maximum; the five chosen files are missing and the split finds no medium.
    CommandResult r = backup();
    EXPECT_EQ(firstLine(r.out), "CHECK none") << r.out << r.err;
    EXPECT_TRUE(namesIn(folder.file("backup")).empty());
    EXPECT_EQ(number("SELECT COUNT(*) FROM tbl_iod WHERE storaged = 1"), 0);
}

} // namespace
