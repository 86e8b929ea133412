// A damaged database file (the archive, a destination's catalogue) is told in the program's own words, with
// SQLite's cause on the line beneath and no statement; an empty (0-byte) archive file is made afresh as installed.
#include "archive/core/CalibrationStore.h"
#include "archive/core/DicomDictionaryTable.h"
#include "archive/core/uLocalDB.h"
#include "archive/core/uOrganizeDB.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/SystemValues.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/common/ProgramSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text, and SQLite's cause on the line beneath; no statement.
void expectToldAsDamage(const std::string& told, const std::string& path, const std::string& what)
{
    const std::vector<std::string> lines = kxtest::linesOf(told);
    ASSERT_EQ(lines.size(), 2u) << what << ": " << told;
    EXPECT_TRUE(kxtest::EndsWithDatabaseFailureText(lines[0], path)) << what << ": " << told;
    EXPECT_FALSE(lines[1].empty()) << what;
    for (const char* sql : {"SELECT", "INSERT", "UPDATE", "DELETE", "FROM ", "tbl_"})
        EXPECT_EQ(told.find(sql), std::string::npos) << what << ": " << told;
}

struct Reader {
    std::string what;
    std::function<void()> read;
};

// Each user of the archive file, with reads that reach the whole of its tables.
std::vector<Reader> archiveReaders()
{
    return {
        {"archive", [] {
             TLocalDB archive(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
             archive.GetImageCount();
             archive.FindImageByValue("1.2.3");
         }},
        {"dictionary", [] {
             DicomDictionaryTable dictionary;
             dictionary.Groups();
             dictionary.ListAll();
         }},
        {"login", [] {
             LoginSwitchedOn();
             LogSession(false);
         }},
        {"calibrations", [] { CalibrationStore(AppFolder + "KX_Viewer.s3db").All(); }},
    };
}

} // namespace

TEST(DamagedArchive, EveryUserOfACutArchiveTellsItInTheProgramsWordsWithSqlitesCauseBeneath)
{
    // Inside the header, after the first page, half way, short of the last page.
    for (int cut = 0; cut < 4; ++cut) {
        kxtest::ScratchProgram program;
        const std::string path = AppFolder + "KX_Viewer.s3db";
        const uintmax_t size = fs::file_size(path);
        const uintmax_t at[] = {50, 4096, size / 2, size - 4096};
        fs::resize_file(path, at[cut]);
        SCOPED_TRACE("cut at " + std::to_string(at[cut]) + " of " + std::to_string(size));
        bool dictionaryFailed = false;
        for (const Reader& reader : archiveReaders()) {
            try {
                reader.read();
            } catch (const std::exception& e) {
                expectToldAsDamage(e.what(), path, reader.what);
                dictionaryFailed = dictionaryFailed || reader.what == "dictionary";
            }
        }
        EXPECT_TRUE(dictionaryFailed) << "the dictionary fills the file: a cut reaches it";
    }
}

TEST(DamagedArchive, ACutCatalogueOfADestinationIsToldTheSameWayAndAnEmptyOneIsMadeAgain)
{
    kxtest::ScratchProgram program;
    kxtest::TempDir destination;
    const std::string catalogue = destination.file(kOrganizeCatalogueName);
    fs::copy_file(AppFolder + kOrganizeCatalogueName, catalogue);
    fs::resize_file(catalogue, 50);
    try {
        OpenOrganizeDB(destination.path()).FindFolderByTag("0010", "0020", "P1", 1);
        FAIL() << "a cut catalogue was read";
    } catch (const SqliteError& e) {
        expectToldAsDamage(e.what(), catalogue, "catalogue");
    }
    CloseOrganizeDB();

    // An empty catalogue is none: a new one is made over it.
    fs::resize_file(catalogue, 0);
    EXPECT_FALSE(HasOrganizeCatalogue(destination.path()));
    CreateOrganizeDB(destination.path()).AddTemplateOption("PatientID", "1");
    EXPECT_TRUE(HasOrganizeCatalogue(destination.path()));
    EXPECT_TRUE(OrganizeDB()->HasTemplate());
    CloseOrganizeDB();
}

TEST(EmptyArchive, AnEmptyArchiveFileIsMadeAfreshAsInstalled)
{
    kxtest::ScratchProgramFolder installed;
    int64_t dictionaryRows = 0;
    {
        SqliteDb fresh(installed.file("KX_Viewer.s3db"));
        SqliteStatement count = fresh.prepare("SELECT COUNT(*) AS n FROM tbl_data_dictionary");
        ASSERT_TRUE(count.step());
        dictionaryRows = count.int64At("n");
    }
    ASSERT_GT(dictionaryRows, 0);

    kxtest::ScratchProgram program;
    const std::string path = AppFolder + "KX_Viewer.s3db";
    fs::resize_file(path, 0);
    TLocalDB archive(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    EXPECT_TRUE(archive.MadeAfresh());
    EXPECT_GT(fs::file_size(path), 0u);
    EXPECT_EQ(archive.GetImageCount(), 0);
    EXPECT_GT(archive.ImportDicomFile(kxtest::fixture("archive/ct.dcm"), true), 0);
    EXPECT_EQ(archive.GetImageCount(), 1);
    EXPECT_EQ(DicomDictionaryTable().RowCount(), dictionaryRows);
    EXPECT_FALSE(LoginSwitchedOn());
    EXPECT_NO_THROW(LogSession(false));

    // Only an empty file: an archive with rows is opened as it is.
    TLocalDB again(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    EXPECT_FALSE(again.MadeAfresh());
    EXPECT_EQ(again.GetImageCount(), 1);
}
