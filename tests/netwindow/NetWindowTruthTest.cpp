// What the network window tells is what happened: an aborted transfer fails and goes on no disc, a disc holds the
// session's files, Stop stops, names outside ASCII match, each failure says why, the tree shows what the peer has.
#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/uPreview.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/netwindow/NetWindowTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using Files = std::vector<std::string>;
using Light = TNetDicomWindow::LightState;
using Group = TNetDicomWindow::LightGroup;

namespace {

// Tests compare against the same language texts the window shows, looked up by id.
std::string text(int id)
{
    return ConfFile->LangText(id);
}

// Builds a received file's name: the prefix, a dot and the file's SOP Instance UID. For example,
// prefix "MR" and UID 1.2.3 give "MR.1.2.3".
std::string sopFileName(const std::string& prefix, const std::string& file)
{
    return prefix + "." + kxtest::dumpValue(file, "0008,0018");
}

// A copy of a fixture changed by dcmodify's arguments (new UIDs with -gst, -gse, -gin).
std::string madeFrom(const kxtest::TempDir& dir, const std::string& name, const std::string& from,
    const std::vector<std::string>& changes)
{
    std::string file = dir.file(name);
    fs::copy_file(fixture(from), file);
    // dcmodify edits the copy in place. EXPECT is used instead of ASSERT because gtest's ASSERT
    // macros only work in functions returning void.
    kxtest::CommandResult r = kxtest::run(kxtest::concat({{"dcmodify", "-nb"}, changes, {file}}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return file;
}

// A receiving window whose disc step makes ISO images into `isos` (the machine has no recorder).
class Receiving : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh free port. ISO making itself is switched on only by the tests
        // that want a disc.
        port = kxtest::freePort();
        ConfFile->SetStorescpPortNumber(std::to_string(port));
        ConfFile->SetStorescpAddInPreview(true);
        ConfFile->SetLocalDbIndexImages(true);
        ConfFile->SetStorescpMakeIsoOnAssociationFolder(isos.path());
        ConfFile->SetStorescpMakeIsoOnAssociationLabel("RECEIVED");
        ConfFile->SetStorescpMakeIsoOnAssociationIncludeDicomdir(false);
        ConfFile->SetStorescpMakeIsoOnAssociationAutorun(false);
        ConfFile->SetStorescpMakeIsoOnAssociationJoliet(true);
        // Any recorder command the form runs exits with 255.
        p.form->SetRecorderRunner([](const std::vector<std::string>&, std::string&) { return 255; });
    }
    void startReceiver()
    {
        // The same action starts and stops the receiver, as startReceiver and stopReceiver both
        // trigger it.
        p.window->actStorescp->trigger();
        // An ASSERT failing inside a helper returns only from the helper; the test goes on
        // running.
        ASSERT_TRUE(kxtest::waitListening(port));
    }
    void stopReceiver()
    {
        p.window->actStorescp->trigger();
        ASSERT_TRUE(p.waitIdle());
    }
    kxtest::CommandResult send(const Files& files, const std::vector<std::string>& options = {})
    {
        // storescu takes options first, then host and port, then the files.
        return kxtest::run(kxtest::concat({{"storescu"}, options, {"127.0.0.1", std::to_string(port)}, files}));
    }
    bool discRunEnded()
    {
        // The disc run is over once the form no longer has a media burn window.
        return kxtest::waitWhileServing([&] { return !p.form->MediaBurnWindow(); }, 120);
    }
    std::vector<std::string> isoNames()
    {
        return kxtest::namesIn(isos.path());
    }

    // Members are built before SetUp runs, so the main window and its network window already exist
    // when SetUp changes settings.
    kxtest::NetProgram p;
    kxtest::TempDir isos;
    int port = 0;
};

TEST_F(Receiving, AnAbortedTransferFailsKeepsWhatCameWholeAndGoesOnNoDisc)
{
    ConfFile->SetStorescpMakeIsoOnAssociation(true);
    ConfFile->SetStorescpOutputDirectory("received/");
    TNetDicomWindow& w = *p.window;
    startReceiver();
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    // The sender aborts its association after the files, as a killed sender's connection ends.
    send(sent, {"--abort"});
    stopReceiver();
    // After the abort, the receiver group shows Failure. The memo, the status line and exactly one
    // message carry the matching language texts.
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Failure);
    EXPECT_TRUE(w.Memo().contains(QString::fromStdString(text(646))));
    EXPECT_EQ(w.StatusText().toStdString(), text(651));
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_THAT(p.messages.messages[0].text, testing::StartsWith(text(9702) + ": " + text(9714)));
    // What arrived whole is kept: in the list, the basket and the archive.
    EXPECT_EQ(w.ReceivedFiles().size(), 2u);
    EXPECT_EQ(PreviewBasket()->GetCount(), 2);
    EXPECT_EQ(p.form->LocalDB()->GetImageCount(), 2);
    // The session failed, so no burn window opened and no ISO was written.
    EXPECT_EQ(p.form->MediaBurnWindow(), nullptr);
    EXPECT_TRUE(isoNames().empty());
}

TEST_F(Receiving, TheDiscHoldsExactlyThisSessionsFilesFromTheSubfoldersToo)
{
    // Sorting by study puts each file in a subfolder whose name starts with "ST_" under the
    // receive folder.
    ConfFile->SetStorescpSortInSubdir(true);
    ConfFile->SetStorescpSortInSubdirPrefix("ST");
    // An earlier session, without a disc.
    startReceiver();
    // This session runs before MakeIsoOnAssociation is switched on, so it leaves no image.
    ASSERT_EQ(send({fixture("net/beta.dcm")}).exitCode, 0);
    stopReceiver();
    EXPECT_TRUE(isoNames().empty());

    ConfFile->SetStorescpMakeIsoOnAssociation(true);
    startReceiver();
    Files sent{fixture("net/alpha1.dcm"), fixture("net/gamma1.dcm")};
    ASSERT_EQ(send(sent).exitCode, 0);
    stopReceiver();
    EXPECT_EQ(p.window->Lights(Group::Storescp), Light::Success);
    for (const std::string& f : p.window->ReceivedFiles())
        EXPECT_TRUE(f.starts_with(TNetDicomService::ReceiveFolder() + "ST_")) << f << ": in a study's subfolder";
    ASSERT_TRUE(discRunEnded());
    // Exactly one image holds exactly the second session's two files, flat at its root, though
    // they were received in subfolders. beta.dcm from the first session is left out. alpha1 is
    // named with the CT prefix and gamma1 with MR.
    ASSERT_EQ(isoNames().size(), 1u);
    std::string listing = kxtest::run({"isoinfo", "-R", "-f", "-i", isos.file(isoNames()[0])}).out;
    EXPECT_THAT(kxtest::linesOf(listing),
        testing::UnorderedElementsAre("/" + sopFileName("CT", sent[0]), "/" + sopFileName("MR", sent[1])));
}

TEST_F(Receiving, StopEndsTheReceiverAndWithoutAFolderFilesGoToTheReceiveFolder)
{
    // With an empty output folder, files land in AppFolder + "received/", as the path checked
    // below shows.
    ConfFile->SetStorescpOutputDirectory("");
    TNetDicomWindow& w = *p.window;
    startReceiver();
    // Reset leaves the receiver's light as long as it listens.
    w.actResetExecute();
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Running);
    ASSERT_EQ(send({fixture("net/beta.dcm")}).exitCode, 0);
    stopReceiver();
    // Stopping frees the port, and a later send finds no receiver.
    EXPECT_FALSE(kxtest::isListening(port)) << "Stop frees the port";
    EXPECT_NE(send({fixture("net/alpha1.dcm")}).exitCode, 0) << "nobody takes a file sent afterwards";

    // For beta.dcm the expected path is AppFolder + "received/MR." + its SOP Instance UID.
    std::string received = AppFolder + "received/" + sopFileName("MR", fixture("net/beta.dcm"));
    EXPECT_EQ(w.ReceivedFiles(), Files{received});
    EXPECT_TRUE(fs::exists(received));
    EXPECT_EQ(p.form->LocalDB()->GetImageCount(), 1) << "imported as localdb-index-images asks";
    // No received file may land directly in AppFolder.
    for (const auto& entry : fs::directory_iterator(AppFolder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("MR.")) << entry.path();

    // Closing the window stops the receiver too.
    startReceiver();
    // close() accepts, and the port must be freed within 30 seconds while events run.
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(kxtest::waitWhileServing([&] { return !kxtest::isListening(port); }, 30));
}

TEST(NetWindowFailures, RetrievingWhileTheReceiverHoldsThePortSaysSoAndAMissingFolderIsMade)
{
    kxtest::Archive archive;
    archive.load({fixture("net/alpha1.dcm")});
    kxtest::NetProgram p;
    kxtest::pointQueriesAt(archive);
    TNetDicomWindow& w = *p.window;
    ConfFile->SetMovescuOutputDirectory("retrieved/new/");
    // The auto query by patient ID PA1 is followed by the images retrieve. Its output folder
    // "retrieved/new/" is taken relative to the program folder and is created.
    w.SetPatientFilter("", "PA1");
    w.actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    w.actToolBarQRImages->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(w.RetrievedFiles(), Files{p.pf.file("retrieved/new/") + sopFileName("CT", fixture("net/alpha1.dcm"))});
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Success);
    EXPECT_TRUE(p.messages.messages.empty());

    // The receiver listens on the port the retrieve wants for itself.
    ConfFile->SetStorescpPortNumber(std::to_string(archive.movePort()));
    // The receiver now holds archive.movePort(), the port pointQueriesAt gave the retrieve to
    // receive on.
    w.actStorescp->trigger();
    ASSERT_TRUE(kxtest::waitListening(archive.movePort()));
    w.actToolBarQRImages->trigger();
    // The wait is on the query light alone, as the receiver is still running at this point.
    ASSERT_TRUE(kxtest::waitWhileServing([&] { return w.Lights(Group::QueryRetrieve) != Light::Running; }, 60));
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Failure);
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_THAT(p.messages.messages[0].text, testing::StartsWith(text(9704) + ": " + text(9713)));
    w.actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());

    // A folder that cannot be made is named, and nothing starts.
    p.messages.messages.clear();
    // This folder cannot be made. The one message names its full path under the program folder,
    // with language text 9718.
    ConfFile->SetMovescuOutputDirectory("conf.ini/retrieved/");
    w.actToolBarQRImages->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_THAT(p.messages.messages[0].text, testing::HasSubstr(text(9718) + " " + p.pf.file("conf.ini/retrieved/")));
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Failure);
}

TEST(NetWindowFailures, ARefusedQueryIsToldOnce)
{
    kxtest::Archive archive;
    // The archive has nothing loaded, and the called AE is set to a name other than the archive's.
    kxtest::NetProgram p;
    kxtest::pointQueriesAt(archive);
    ConfFile->SetMovescuAec("NOBODY");
    p.window->SetPatientFilter("ALPHA", "");
    p.window->actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(p.window->Lights(Group::QueryRetrieve), Light::Failure);
    // A refused query yields exactly one message, not one per query step.
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_THAT(p.messages.messages[0].text, testing::StartsWith(text(9703) + ": " + text(9711)));
}

// A Latin-1 name on a PACS that reads the query's character set: found from the name typed in UTF-8.
TEST(NetWindowQuery, ANameOutsideAsciiMatchesOnAPeerThatChecksCharacterSets)
{
    kxtest::Orthanc orthanc;
    // The test is skipped, not failed, where the Orthanc server is not installed.
    if (!orthanc.available())
        GTEST_SKIP() << "Orthanc is not installed";
    kxtest::TempDir dir;
    // The copy gets new UIDs, the ISO_IR 100 character set, a patient name in that set and patient
    // ID PM4.
    std::string mueller = madeFrom(dir, "mueller.dcm", "net/beta.dcm",
        {"-gst", "-gse", "-gin", "-i", "(0008,0005)=ISO_IR 100", "-m", "(0010,0010)=M\xfcller^Hans", "-m",
            "(0010,0020)=PM4"});
    orthanc.load({mueller, fixture("net/alpha1.dcm")});
    kxtest::NetProgram p;
    ConfFile->SetMovescuPeer("127.0.0.1");
    ConfFile->SetMovescuPortNumber(std::to_string(orthanc.port()));
    ConfFile->SetMovescuAec("ORTHANC");
    // The filter is typed in UTF-8. The caption shows it in UTF-8, with the '^' between name parts
    // shown as a space.
    p.window->SetPatientFilter("M\u00fcller", "");
    p.window->actToolBarQRSearch->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(p.window->Lights(Group::QueryRetrieve), Light::Success);
    // Only one patient node appears: alpha1 does not match the name.
    ASSERT_EQ(p.window->QueryTree().Nodes().size(), 1u);
    EXPECT_EQ(p.window->QueryTree().Nodes()[0]->caption, text(711) + ": M\u00fcller Hans");
    EXPECT_EQ(p.window->QueryTree().Nodes()[0]->patient()->patientId, "PM4");
}

// The study filters take part; a patient without an ID shows its studies; one without a name shows blank.
TEST(NetWindowQuery, TheTreeShowsWhatThePeerHolds)
{
    kxtest::TempDir dir;
    // Three variants are made: gamma2 dated 20050101, alpha1 named ANONYMIZED with an empty ID,
    // and beta with an empty name and ID PN5.
    std::string later = madeFrom(dir, "later.dcm", "net/gamma2.dcm", {"-gst", "-gse", "-gin", "-m", "(0008,0020)=20050101"});
    std::string anonymous = madeFrom(dir, "anonymous.dcm", "net/alpha1.dcm",
        {"-gst", "-gse", "-gin", "-m", "(0010,0010)=ANONYMIZED", "-m", "(0010,0020)="});
    std::string nameless = madeFrom(dir, "nameless.dcm", "net/beta.dcm",
        {"-gst", "-gse", "-gin", "-m", "(0010,0010)=", "-m", "(0010,0020)=PN5"});
    kxtest::Archive archive;
    archive.load({fixture("net/gamma1.dcm"), later, anonymous, nameless});
    kxtest::NetProgram p;
    kxtest::pointQueriesAt(archive);
    TNetDicomWindow& w = *p.window;

    // Collects the dates of the study nodes, in tree order.
    auto studies = [&] {
        std::vector<std::string> list;
        for (const TQueryNode* n : w.QueryTree().Nodes())
            if (n->study())
                list.push_back(n->study()->date);
        return list;
    };
    w.SetPatientFilter("", "PC3");
    // Row 5 of the standard filter grid takes the study date. The expected result shows it narrows
    // the studies to the later one.
    w.StdFilterGrid->SetCell(5, TFilterGrid::ColValue, "20050101");
    w.actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(studies(), std::vector<std::string>{"20050101"}) << "the study date row is a key";

    // The filters are reset, so the date from the previous query does not carry over.
    w.ResetQueryFilters();
    w.SetPatientFilter("ANONYMIZED", "");
    w.actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_GE(w.QueryTree().Nodes().size(), 2u);
    // The first node is the patient with the empty ID.
    EXPECT_EQ(w.QueryTree().Nodes()[0]->patient()->patientId, "");
    // Expanding by name shows exactly one study.
    EXPECT_EQ(studies().size(), 1u) << "a patient without an ID is expanded by its name";

    w.ResetQueryFilters();
    w.SetPatientFilter("", "PN5");
    w.actToolBarQRSearch->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_EQ(w.QueryTree().Nodes().size(), 1u);
    // A patient without a name is captioned with text 711, a colon and a space, and nothing after
    // it.
    EXPECT_EQ(w.QueryTree().Nodes()[0]->caption, text(711) + ": ");
    EXPECT_TRUE(p.messages.messages.empty());
}

} // namespace
