// The network service against real dcmtk peers on 127.0.0.1.
#include "archive/core/NetDicomService.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::fixture;
using Files = std::vector<std::string>;

namespace {

// Fixture in which each test builds TNetDicomService objects on a test GUI thread, runs one
// operation per service and reads its result there once the job has ended, against real peers
// started by the test.
class NetService : public kxtest::ProgramFolderTest {
protected:
    // Runs once for the suite, so every program started afterwards, peers and the service's own
    // children alike, inherits the LD_PRELOAD and ASAN_OPTIONS values it puts in the environment.
    static void SetUpTestSuite() { kxtest::bindChildrenToLoopback(); }

    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Jobs report through this dispatcher, so it has to be in place before any start() begins
        // an operation.
        SetActionThreadDispatcher(&gui);
    }
    void TearDown() override
    {
        // Action threads are stopped first, so that no job posts to the GUI thread while the
        // clients it would report to are being destroyed there.
        StopAllActionThreads();
        // Services were made on the GUI thread, so they and the instance are released on it too,
        // before the dispatcher is unset.
        gui.runOnGuiThread([&] {
            clients.clear();
            ReleaseInstance();
        });
        SetActionThreadDispatcher(nullptr);
        ProgramFolderTest::TearDown();
    }

    // A window with its own service, made and driven on the GUI thread as the network window does.
    struct Client {
        kxtest::RecordingWindow window;
        // Held by pointer because it can only be made inside the GUI thread lambda, after the
        // Client itself exists.
        std::unique_ptr<TNetDicomService> service;
    };

    // Starts one operation and returns its client. Each Client is heap-owned by clients, so the
    // returned reference stays valid as the vector grows.
    Client& start(const std::function<void(TNetDicomService&)>& operation)
    {
        auto client = std::make_unique<Client>();
        // The window learns the GUI thread id before the service that reports to it is built.
        client->window.guiThread = gui.id();
        // The operation runs right after construction in the same GUI thread call; the client is
        // moved into clients only after runOnGuiThread returns, as the lambda uses the local
        // pointer.
        gui.runOnGuiThread([&] {
            client->service = std::make_unique<TNetDicomService>(&client->window);
            operation(*client->service);
        });
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // Waits for the end of the client's job and returns its result as the window reads it then.
    TNetResult finish(Client& client, TActionKind kind)
    {
        // A job that never ends fails the expectation but still reads the result, so the test goes
        // on and reports both.
        EXPECT_TRUE(client.window.waitForEnd()) << "the job did not end";
        TNetResult result;
        gui.runOnGuiThread([&] { result = client.service->Result(kind); });
        return result;
    }

    // For tests that need nothing from the client between starting and finishing the operation.
    TNetResult run(const std::function<void(TNetDicomService&)>& operation, TActionKind kind)
    {
        return finish(start(operation), kind);
    }

    // The settings of the query and retrieve section, pointed at the archive.
    void useArchive(const kxtest::Archive& archive)
    {
        conf->SetMovescuPeer("127.0.0.1");
        conf->SetMovescuPortNumber(std::to_string(archive.port()));
        // KXMOVE and the move port match the archive's host table entry (KXMOVE, localhost,
        // movePort), so the archive sends retrieved files back to the service's own receiver.
        conf->SetMovescuAec("KXARCHIVE");
        conf->SetMovescuAet("KXMOVE");
        conf->SetMovescuPort(std::to_string(archive.movePort()));
    }

    kxtest::TestGuiThread gui;
    // Declared after gui, so any client left is destroyed before the GUI thread object.
    std::vector<std::unique_ptr<Client>> clients;
};

// Predicts the name a storescp gives a stored file: the prefix, a dot and the value of element
// 0008,0018 of the file, e.g. "CT" plus "." plus that value.
std::string sopFileName(const std::string& prefix, const std::string& file)
{
    return prefix + "." + kxtest::dumpValue(file, "0008,0018");
}

// Each case reuses the one archive and changes only the echo settings; the reason is matched as a
// substring, and an empty expected reason matches any Reason because find("") returns 0.
TEST_F(NetService, EchoSucceedsOnlyWithAPeerThatVerifies)
{
    kxtest::Archive archive;
    struct Case {
        std::string what, calledAe;
        int port;
        bool ok;
        std::string reason;
    };
    for (const auto& c : std::vector<Case>{{"peer up", "KXARCHIVE", archive.port(), true, ""},
             {"wrong called AE title", "SOMEONE", archive.port(), false, "Called AE Title Not Recognized"},
             {"peer down", "KXARCHIVE", kxtest::freePort(), false, "Connection refused"}}) {
        conf->SetEchoscuPeer("127.0.0.1");
        conf->SetEchoscuPortNumber(std::to_string(c.port));
        conf->SetEchoscuAec(c.calledAe);
        TNetResult r = run([](TNetDicomService& s) { s.Echo(); }, akEchoscu);
        EXPECT_EQ(r.Succeeded(), c.ok) << c.what << ": " << r.Reason;
        EXPECT_NE(r.Reason.find(c.reason), std::string::npos) << c.what << ": " << r.Reason;
    }
}

// An echoscu in the program folder comes before the system's: these say what a verification needs.
TEST_F(NetService, EchoNeedsASuccessLineOfEitherFormAndExitCodeZero)
{
    struct Case {
        std::string script;
        bool ok;
        std::string reason;
    };
    for (const auto& c : std::vector<Case>{{"echo 'I: Received Echo Response (Success)'", true, ""},
             {"echo 'Echo Response [Status: Success]'", true, ""},
             {"echo 'I: Received Echo Response (Success)'; exit 1", false, "echoscu ended with exit code 1"},
             {"echo 'I: Releasing Association'", false, "no successful echo response"},
             {"echo 'I: Received Echo Response (Success)'; echo 'F: Association Release Failed' >&2", false,
                 "Association Release Failed"}}) {
        // The script is rewritten for each case, and the service runs it in place of the system
        // echoscu, so only the printed lines and the exit code decide the result.
        kxtest::writeScript(AppFolder + "echoscu", c.script + "\n");
        TNetResult r = run([](TNetDicomService& s) { s.Echo(); }, akEchoscu);
        EXPECT_EQ(r.Succeeded(), c.ok) << c.script << ": " << r.Reason;
        // Unlike the previous test the reason is compared exactly, so a verified echo has to leave
        // Reason empty.
        EXPECT_EQ(r.Reason, c.reason) << c.script;
    }
}

TEST_F(NetService, TwoFilesSentArriveAtThePeer)
{
    kxtest::StoreScp peer;
    conf->SetStorescuPortNumber(std::to_string(peer.port()));
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    TNetResult r = run([&](TNetDicomService& s) { s.Store(sent); }, akStorescu);
    EXPECT_TRUE(r.Succeeded()) << r.Reason;
    // Files lists the files sent, in the order given to Store.
    EXPECT_EQ(r.Files, sent);
    EXPECT_TRUE(fs::exists(peer.folder() + "/" + sopFileName("CT", sent[0])));
    EXPECT_TRUE(fs::exists(peer.folder() + "/" + sopFileName("MR", sent[1])));
}

TEST_F(NetService, AFileNotStoredFailsTheSendAlthoughStorescuGoesOn)
{
    kxtest::StoreScp peer;
    conf->SetStorescuPortNumber(std::to_string(peer.port()));
    // With no-halt set, storescu goes on past the file it cannot send and ends with exit code 0,
    // so the failure must come from its output, not from its exit code.
    conf->SetStorescuNoHalt(true);
    kxtest::writeFile(folder.file("notes.dcm"), "not a DICOM file\n");
    Files sent{folder.file("notes.dcm"), fixture("net/alpha1.dcm")};
    Client& client = start([&](TNetDicomService& s) { s.Store(sent); });
    TNetResult r = finish(client, akStorescu);
    // One run of storescu for both files, hence a single exit code.
    EXPECT_EQ(client.service->StoreJob->ExitCodes(), std::vector<int>{0});
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.Reason.find("notes.dcm"), std::string::npos) << r.Reason;
    // Only the file that was stored is reported as sent.
    EXPECT_EQ(r.Files, Files{sent[1]});
}

TEST_F(NetService, ReceiverStoresASentFileAndReportsIt)
{
    int port = kxtest::freePort();
    conf->SetStorescpPortNumber(std::to_string(port));
    // The output folder is relative to AppFolder, so the file lands in AppFolder + "received/"; it
    // is created before the receiver starts.
    conf->SetStorescpOutputDirectory("received/");
    fs::create_directory(folder.file("received"));
    Client& receiver = start([](TNetDicomService& s) { s.StartStorescp(); });
    // Sending before the receiver listens would be refused, so the test waits for the port in
    // /proc.
    ASSERT_TRUE(kxtest::waitUntilListening(port));

    kxtest::CommandResult sent = kxtest::run({"storescu", "127.0.0.1", std::to_string(port), fixture("net/beta.dcm")});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    // Stopping the receiver ends its job; only then does finish see the end and read the stored
    // files.
    gui.runOnGuiThread([&] { receiver.service->StopStorescp(); });
    TNetResult r = finish(receiver, akStorescp);

    EXPECT_TRUE(r.Succeeded()) << r.Reason;
    std::string stored = AppFolder + "received/" + sopFileName("MR", fixture("net/beta.dcm"));
    EXPECT_EQ(r.Files, Files{stored});
    EXPECT_TRUE(fs::exists(stored));
}

// A receiver's output names the files it stored; only a regular file inside the receive folder counts.
TEST_F(NetService, AReceivedPathCountsOnlyAsAFileInsideTheReceiveFolder)
{
    conf->SetStorescpOutputDirectory("received/");
    const std::string in = folder.file("received/");
    fs::create_directories(in + "sub");
    kxtest::writeFile(in + "good.dcm", "x");
    kxtest::writeFile(folder.file("outside.dcm"), "x");
    fs::create_symlink(folder.file("outside.dcm"), in + "link.dcm");
    fs::create_symlink(in + "good.dcm", in + "sub/inner.dcm");
    std::string lines;
    // Cases in order: an absolute path outside, an escape with "..", a link to a file outside, a
    // directory, a file that does not exist, a plain file inside and a link inside whose target is
    // inside; only the last two are kept.
    for (const std::string& path : {std::string("/etc/passwd"), in + "../outside.dcm", in + "link.dcm", in + "sub",
                                    in + "missing.dcm", in + "good.dcm", in + "sub/inner.dcm"})
        lines += "echo 'I: storing DICOM file: " + path + "'\n";
    // The trailing relative "Received file" line names a file outside the folder and adds nothing
    // to Files.
    kxtest::writeScript(AppFolder + "storescp", lines + "echo 'I: Received file: ../outside.dcm'\n");
    TNetResult r = run([](TNetDicomService& s) { s.StartStorescp(); }, akStorescp);
    EXPECT_EQ(r.Files, (Files{in + "good.dcm", in + "sub/inner.dcm"}));
    std::vector<std::string> log = logLines();
    // Each rejected path is logged in this exact form; the test checks it for the absolute path
    // only.
    EXPECT_NE(std::find(log.begin(), log.end(),
                  "Not taken as a received file (not a file inside " + in + "): /etc/passwd"),
        log.end());
}

TEST_F(NetService, ReceiverOnAPortInUseFails)
{
    // A plain storescp already holds the port, so the receiver cannot bind it.
    kxtest::StoreScp other;
    conf->SetStorescpPortNumber(std::to_string(other.port()));
    TNetResult r = run([](TNetDicomService& s) { s.StartStorescp(); }, akStorescp);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.Reason.find("Address already in use"), std::string::npos) << r.Reason;
    // And it names the program that holds the port.
    const std::vector<pid_t> holder = kxtest::processesWith({"storescp", other.folder()});
    ASSERT_EQ(holder.size(), 1u);
    // The reason must carry the text of UiText 9215 filled with the port, the program name and the
    // holder's process id.
    EXPECT_NE(r.Reason.find(UiText(9215, "(the port %1 is held by %2, process %3)",
                                   {std::to_string(other.port()), "storescp", std::to_string(holder[0])})),
              std::string::npos)
        << r.Reason;
}

TEST_F(NetService, CompressedFilesTravelInTheirOwnSyntaxes)
{
    int port = kxtest::freePort();
    conf->SetStorescpPortNumber(std::to_string(port));
    conf->SetStorescpOutputDirectory("received/");
    // With the negotiation profile on, the receiver is expected to accept the compressed files in
    // their own syntaxes.
    conf->SetStorescpAssociationNegotiationProfile(true);
    fs::create_directory(folder.file("received"));
    Client& receiver = start([](TNetDicomService& s) { s.StartStorescp(); });
    ASSERT_TRUE(kxtest::waitUntilListening(port));

    // The sender is pointed at the receiver started above, not at a separate peer.
    conf->SetStorescuPortNumber(std::to_string(port));
    Files sent{fixture("net/alpha-jpeg.dcm"), fixture("net/beta.dcm"), fixture("net/alpha-rle.dcm")};
    TNetResult r = run([&](TNetDicomService& s) { s.Store(sent); }, akStorescu);
    EXPECT_TRUE(r.Succeeded()) << r.Reason;
    gui.runOnGuiThread([&] { receiver.service->StopStorescp(); });
    TNetResult received = finish(receiver, akStorescp);
    EXPECT_TRUE(received.Succeeded()) << received.Reason;
    ASSERT_EQ(received.Files.size(), 3u);
    for (const auto& f : sent) {
        std::string name = AppFolder + "received/" + sopFileName(f == sent[1] ? "MR" : "CT", f);
        // Element 0002,0010 of each stored file must equal that of the file sent; beta.dcm is
        // stored under the MR prefix, the others under CT.
        EXPECT_EQ(kxtest::dumpValue(name, "0002,0010"), kxtest::dumpValue(f, "0002,0010")) << f;
    }
}

TEST_F(NetService, PatientQueryWithANameFilterReturnsOnlyThatPatient)
{
    kxtest::Archive archive;
    archive.load({fixture("net/alpha1.dcm"), fixture("net/alpha2.dcm"), fixture("net/beta.dcm")});
    useArchive(archive);
    // A result file left by an earlier query must be gone after this one.
    kxtest::writeFile(AppFolder + "qpatient0002.dcm", "from an earlier query");

    Client& client = start([](TNetDicomService& s) {
        // The name filter uses the "~" form with "LPHA"; of the three files loaded only the ALPHA
        // patient is expected to answer.
        s.AddQueryKey("0010", "0010", "~", "LPHA");
        s.FindPatients("qpatient");
    });
    TNetResult r = finish(client, akFindscuPatient);
    EXPECT_TRUE(r.Succeeded()) << r.Reason;
    // Results are numbered from 0001 in AppFolder with the prefix given to FindPatients.
    ASSERT_EQ(r.Files, Files{AppFolder + "qpatient0001.dcm"});
    EXPECT_EQ(kxtest::dumpValue(r.Files[0], "0010,0010"), "ALPHA^ONE");
    EXPECT_EQ(kxtest::dumpValue(r.Files[0], "0010,0020"), "PA1");
    EXPECT_FALSE(fs::exists(AppFolder + "qpatient0002.dcm"));
    gui.runOnGuiThread([&] {
        // The query stays pending until QueryFinished is called, which takes the count from 1 back
        // to 0.
        EXPECT_EQ(client.service->PendingQueries, 1);
        client.service->QueryFinished();
        EXPECT_EQ(client.service->PendingQueries, 0);
    });
}

TEST_F(NetService, RetrievedStudyLandsInTheReceiveFolder)
{
    kxtest::Archive archive;
    Files study{fixture("net/alpha1.dcm"), fixture("net/alpha2.dcm")};
    archive.load({study[0], study[1], fixture("net/beta.dcm")});
    useArchive(archive);
    conf->SetMovescuOutputDirectory("retrieved/");
    fs::create_directory(folder.file("retrieved"));

    std::string studyUid = kxtest::dumpValue(study[0], "0020,000d");
    // Retrieval by patient id and study UID, with the series and image keys left empty.
    TNetResult r = run([&](TNetDicomService& s) { s.Move("PA1", studyUid, "", ""); }, akMovescu);
    EXPECT_TRUE(r.Succeeded()) << r.Reason;
    Files want{AppFolder + "retrieved/" + sopFileName("CT", study[0]), AppFolder + "retrieved/" + sopFileName("CT", study[1])};
    // Sorted because Files is compared as a sorted list here.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(r.Files, want);
    for (const auto& f : want)
        EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(NetService, ProbeRetrievesAWholeSeriesOrStudyAtItsLevel)
{
    kxtest::Archive archive;
    archive.load({fixture("net/alpha1.dcm"), fixture("net/alpha2.dcm"), fixture("net/gamma1.dcm"),
        fixture("net/gamma2.dcm")});
    useArchive(archive);
    conf->SetMovescuOutputDirectory("retrieved/");
    const std::string out = AppFolder + "retrieved/";
    fs::create_directory(out);
    // kx_net runs one operation from the command line with the settings of the given program
    // folder and prints the outcome.
    std::string probe = kxtest::binDir() + "/kx_net";
    auto uid = [](const std::string& file, const char* tag) { return kxtest::dumpValue(fixture(file), tag); };
    struct Case {
        std::string level;
        std::vector<std::string> keys;
        Files want;
    };
    for (const auto& c : std::vector<Case>{
             {"series",
                 {"PatientID=PA1", "StudyInstanceUID=" + uid("net/alpha1.dcm", "0020,000d"),
                     "SeriesInstanceUID=" + uid("net/alpha1.dcm", "0020,000e")},
                 {"net/alpha1.dcm", "net/alpha2.dcm"}},
             {"study", {"PatientID=PC3", "StudyInstanceUID=" + uid("net/gamma2.dcm", "0020,000d")},
                 {"net/gamma2.dcm"}}}) {
        // The output folder is emptied for each case, so files from the series case cannot count
        // for the study case.
        fs::remove_all(out);
        fs::create_directory(out);
        kxtest::CommandResult r = kxtest::run(kxtest::concat({{probe, folder.path(), "retrieve", c.level}, c.keys}));
        EXPECT_EQ(r.exitCode, 0) << c.level << "\n" << r.out << r.err;
        std::string level = c.level == "series" ? "SERIES" : "STUDY";
        // The probe's output must show the query level passed as a key to the retrieving program.
        EXPECT_NE(r.out.find(" -k 0008,0052=" + level + " "), std::string::npos) << r.out;
        Files want;
        for (const auto& f : c.want)
            want.push_back(out + sopFileName(c.level == "series" ? "CT" : "MR", fixture(f)));
        std::sort(want.begin(), want.end());
        std::string listed;
        for (const auto& f : want)
            listed += f + "\n";
        // The output must end with "RESULT ok" followed by each retrieved path, sorted, one per
        // line.
        EXPECT_TRUE(r.out.ends_with("\nRESULT ok\n" + listed)) << r.out;
    }
}

TEST_F(NetService, ProbeRunsAnOperationAsTheWindowDoes)
{
    kxtest::Archive archive;
    archive.load({fixture("net/alpha1.dcm"), fixture("net/beta.dcm")});
    useArchive(archive);
    conf->SetEchoscuPeer("127.0.0.1");
    conf->SetEchoscuPortNumber(std::to_string(archive.port()));
    conf->SetEchoscuAec("KXARCHIVE");
    std::string probe = kxtest::binDir() + "/kx_net";

    // The probe, like the window, reads the echo settings saved in the folder just above.
    kxtest::CommandResult echo = kxtest::run({probe, folder.path(), "echo"});
    EXPECT_EQ(echo.exitCode, 0) << echo.out << echo.err;
    EXPECT_NE(echo.out.find("Received Echo Response (Success)\n"), std::string::npos) << echo.out;
    EXPECT_TRUE(echo.out.ends_with("\nRESULT ok\n")) << echo.out;

    kxtest::CommandResult query = kxtest::run({probe, folder.path(), "query", "patient", "PatientID=PB2"});
    EXPECT_EQ(query.exitCode, 0) << query.out << query.err;
    // A patient query lists its single result file after "RESULT ok".
    EXPECT_TRUE(query.out.ends_with("\nRESULT ok\n" + AppFolder + "qpatient0001.dcm\n")) << query.out;

    // A called AE title that starts with a dash is refused before any program runs: exit code 1
    // and a failed result naming the value.
    conf->SetEchoscuAec("-x");
    kxtest::CommandResult refused = kxtest::run({probe, folder.path(), "echo"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.starts_with("RESULT failed: '-x' is not accepted")) << refused.out;
}

} // namespace
