// What the windows tell of an import into the archive, and a receiving session and its end, without a window.
#include "archive/core/ImportReport.h"
#include "archive/core/ReceiveSession.h"
#include "frame/core/SqliteDb.h"
#include "platform/UiText.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A result for a file kept out of the archive, with no image id (-1) and the given reason.
TImportResult notArchived(const std::string& reason)
{
    return {TImportResult::NotArchived, -1, reason, {}};
}
const TImportResult kImported{TImportResult::Imported, 7, {}, {}};
const TImportResult kThere{TImportResult::AlreadyArchived, 3, {}, {}};

// Only not-archived results are listed, one reason per line in their order. After twenty, the rest
// become a count in text 9648, so 25 failures give 20 lines and "5", while NotArchivedCount still
// counts all 25.
TEST(ImportReport, NamesEveryFileNotArchivedUpToTwentyAndCountsTheRest)
{
    EXPECT_EQ(NotArchivedReport({kImported, kThere}), "");
    EXPECT_EQ(NotArchivedReport({notArchived("a: why"), kImported, notArchived("b: why")}), "a: why\nb: why");
    std::vector<TImportResult> many(3, kImported);
    std::string want;
    for (int i = 0; i < 25; ++i) {
        many.push_back(notArchived("file " + std::to_string(i)));
        if (i < 20)
            want += (want.empty() ? "" : "\n") + ("file " + std::to_string(i));
    }
    EXPECT_EQ(NotArchivedReport(many), want + "\n" + UiText(9648, "... and %1 more.", {"5"}));
    EXPECT_EQ(NotArchivedCount(many), 25u);
}

// The receiver's result (1 files came, 0 nothing came, -1 aborted), a stop by the user, a failure
// line and the import results together decide the end. Only a user stop with files and no failure
// gives result 1 and a disc; a file not archived turns the light to Failure without changing the
// result, and is told even after an abort.
TEST(ReceiveSessionEnd, LightsStatusAndWhatIsToldFollowTheReceiverAndTheImport)
{
    using Light = TReceiveEnd::Light;
    struct Case {
        const char* what;
        int receiveResult;
        bool stoppedByUser, failed;
        std::vector<TImportResult> imported;
        int result;
        Light light;
        std::string status;
        bool receiveFailed, disc, notArchivedTold;
    };
    const std::string done = UiText(650, "Receive completed"), failed = UiText(651, "Receive failed");
    for (const Case& c : std::initializer_list<Case>{
             {"received, archived", 1, true, false, {kImported, kThere}, 1, Light::Success, done, false, true, false},
             {"received, not archived", 1, true, false, {notArchived("x"), kImported}, 1, Light::Failure,
              UiText(9216, "Receive completed, but %1 files were not archived", {"1"}), false, true, true},
             {"nothing came", 0, true, false, {}, 0, Light::Idle, "", false, false, false},
             {"ended by itself", 1, false, false, {}, -1, Light::Failure, failed, true, false, false},
             {"a failure line", 1, true, true, {kImported}, -1, Light::Failure, failed, true, false, false},
             {"an aborted association", -1, true, false, {notArchived("x")}, -1, Light::Failure, failed, true, false,
              true}}) {
        const TReceiveEnd end = EndOfReceiveSession(c.receiveResult, c.stoppedByUser, c.failed, c.imported);
        EXPECT_EQ(end.result, c.result) << c.what;
        EXPECT_EQ(end.light, c.light) << c.what;
        EXPECT_EQ(end.status, c.status) << c.what;
        EXPECT_EQ(end.receiveFailed, c.receiveFailed) << c.what;
        EXPECT_EQ(end.disc, c.disc) << c.what;
        EXPECT_EQ(!end.notArchived.empty(), c.notArchivedTold) << c.what;
    }
}

// TakeFiles returns only names not taken before. After the first AssociationFailed the result is
// -1, later failures are refused and keep the first reason, and later files are not taken. Start
// clears the files, the result and the reason.
TEST(ReceiveSession, TakesEachFileOnceAndKeepsTheFirstFailure)
{
    ReceiveSession session;
    session.Start();
    EXPECT_EQ(session.TakeFiles({"/r/a.dcm"}), (std::vector<std::string>{"/r/a.dcm"}));
    EXPECT_EQ(session.TakeFiles({"/r/a.dcm", "/r/s/b.dcm", "/elsewhere/c.dcm"}),
              (std::vector<std::string>{"/r/s/b.dcm", "/elsewhere/c.dcm"}));
    EXPECT_EQ(session.Result(), 1);
    EXPECT_TRUE(session.AssociationFailed("first"));
    EXPECT_FALSE(session.AssociationFailed("second"));
    EXPECT_EQ(session.FailureReason(), "first");
    EXPECT_EQ(session.Result(), -1);
    EXPECT_EQ(session.TakeFiles({"/r/a.dcm", "/r/s/b.dcm", "/elsewhere/c.dcm"}), std::vector<std::string>{});
    EXPECT_EQ(session.Result(), -1) << "a file after a failure does not undo it";
    // Disc names are relative to the receive folder; /elsewhere/c.dcm, outside it, is left out,
    // and with no disc asked for the answer is nullopt.
    EXPECT_EQ(session.DiscNames("/r", {.disc = true}), (std::vector<std::string>{"a.dcm", "s/b.dcm"}));
    EXPECT_EQ(session.DiscNames("/r", {.disc = false}), std::nullopt);

    session.Start();
    EXPECT_TRUE(session.Files().empty());
    EXPECT_EQ(session.Result(), 0);
    EXPECT_EQ(session.FailureReason(), "");
}

// Settings are {archive, disc}. The import is asked for whenever archive is set, even after a
// failure. A disc is made only when the result is 1 and disc is set; a file left out of the
// archive does not prevent it.
TEST(ReceiveSession, EndImportsAsSetAndMakesADiscOnlyAfterASuccessThatAsksForOne)
{
    struct Case {
        const char* what;
        bool stopped, failed;
        ReceiveSession::Settings settings;
        std::vector<TImportResult> imported;
        int result;
        bool importAsked, disc;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"stopped, archived, disc", true, false, {true, true}, {kImported}, 1, true, true},
             {"stopped, no disc set", true, false, {true, false}, {kImported}, 1, true, false},
             {"stopped, not archived", true, false, {false, true}, {}, 1, false, true},
             {"a file not archived", true, false, {true, true}, {notArchived("x")}, 1, true, true},
             {"ended by itself", false, false, {true, true}, {kImported}, -1, true, false},
             {"ended with a failure", true, true, {true, true}, {kImported}, -1, true, false}}) {
        ReceiveSession session;
        session.Start();
        session.TakeFiles({"/r/a.dcm"});
        if (c.stopped)
            session.Stop();
        std::vector<std::string> asked;
        bool importCalled = false;
        const TReceiveEnd end = session.End(c.failed, "why", c.settings, [&](const std::vector<std::string>& files) {
            importCalled = true;
            asked = files;
            return c.imported;
        });
        EXPECT_EQ(end.result, c.result) << c.what;
        EXPECT_EQ(session.Result(), c.result) << c.what;
        EXPECT_EQ(importCalled, c.importAsked) << c.what;
        if (c.importAsked) {
            EXPECT_EQ(asked, std::vector<std::string>{"/r/a.dcm"}) << c.what;
        }
        EXPECT_EQ(end.disc, c.disc) << c.what;
        EXPECT_EQ(session.FailureReason(), "why") << c.what << ": the receiver's reason when no line told one";
    }
}

// Close stops the session and passes every taken file to the import only when archive is set; the
// End that follows then reports the session as stopped by the user.
TEST(ReceiveSession, ClosingStopsTheSessionAndImportsAsSet)
{
    for (bool archive : {true, false}) {
        ReceiveSession session;
        session.Start();
        session.TakeFiles({"/r/a.dcm", "/r/b.dcm"});
        std::vector<std::string> asked;
        session.Close({.archive = archive}, [&](const std::vector<std::string>& files) {
            asked = files;
            return std::vector<TImportResult>{kImported, kImported};
        });
        EXPECT_EQ(asked, archive ? session.Files() : std::vector<std::string>{}) << archive;
        // Closed by the window, the session counts as stopped by the user.
        EXPECT_EQ(session.End(false, {}, {}, {}).result, 1) << archive;
    }
}

class ImportFilesTest : public kxtest::ProgramFolderTest {};

TEST_F(ImportFilesTest, EachFileComesWithWhatBecameOfItAndWhy)
{
    TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    const std::vector<std::string> files = {archiveFixture("ct.dcm"), archiveFixture("notdicom.dcm"),
                                            archiveFixture("ct.dcm")};
    std::vector<size_t> heard;
    const std::vector<TImportResult> results =
        db.ImportFiles(files, true, [&](size_t i, const TImportResult&) { heard.push_back(i); });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(heard, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(results[0].Kind, TImportResult::Imported);
    EXPECT_GT(results[0].ImageId, 0);
    EXPECT_EQ(results[1].Kind, TImportResult::NotArchived);
    // A file dcm2xml cannot read gets a reason starting with text 9206, filled with the file's
    // name and "dcm2xml".
    EXPECT_TRUE(results[1].Reason.starts_with(FillTextArgs(conf->LangText(9206), {files[1], "dcm2xml"})))
        << results[1].Reason;
    // Importing the same file again reports AlreadyArchived with the first import's image id.
    EXPECT_EQ(results[2].Kind, TImportResult::AlreadyArchived);
    EXPECT_EQ(results[2].ImageId, results[0].ImageId);
}

TEST_F(ImportFilesTest, AfterTheArchiveRefusesAFileTheOthersAreNotTriedAndSaySo)
{
    TLocalDB db(conf->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    const std::vector<std::string> files = {kxtest::fixture("search/IMG1"), kxtest::fixture("search/IMG2"),
                                            kxtest::fixture("search/IMG3")};
    // A second connection on the same file takes a write lock that lasts through the import, so
    // the archive refuses the first file.
    SqliteDb other(folder.file("KX_Viewer.s3db"));
    other.exec("BEGIN IMMEDIATE"); // another program writes the archive and keeps it locked
    const std::vector<TImportResult> results = db.ImportFiles(files, true);
    other.exec("ROLLBACK");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_NE(results[0].Reason.find("database is locked"), std::string::npos) << results[0].Reason;
    EXPECT_TRUE(results[0].Error);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(results[i].Kind, TImportResult::NotArchived);
        // The files after it are not tried: each one's reason is text 9206 holding text 9214,
        // which names the first file.
        EXPECT_EQ(results[i].Reason,
                  FillTextArgs(conf->LangText(9206), {files[i], FillTextArgs(conf->LangText(9214), {files[0]})}));
    }
    // No image reached the archive.
    EXPECT_EQ(db.GetImageCount(), 0);
}

} // namespace
