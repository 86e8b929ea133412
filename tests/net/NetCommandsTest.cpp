/*
 * Checks that TNetDicomService turns the configuration into command lines for the dcmtk tools
 * echoscu, storescu, storescp, findscu and movescu, with each option in a fixed place. The fixture
 * provides AppFolder and conf, and each test changes settings before calling a builder, so the
 * builders read the configuration when they are called. Other tests check failure paths: values
 * that would read as options must throw ENetArgumentError before anything starts, and settings
 * that are not numbers must throw ConversionError with no job created. The last test checks how
 * output lines of both dcmtk generations are sorted into kinds.
 */
#include "archive/core/NetDicomService.h"

#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using Args = CommandLine;
using kxtest::concat;

namespace {

// Gives each test its own program folder and configuration, plus helpers that spell out the tool
// paths and folder arguments the builders are expected to produce.
class NetCommands : public kxtest::ProgramFolderTest {
protected:
    // The expected tool path comes from the same FindProgram lookup in AppFolder that the service
    // uses, so the tests do not depend on where the tools are installed.
    std::string program(const char* name) const { return FindProgram(name, AppFolder); }
    // The program folder as an argument: without its trailing '/'.
    std::string folderArg(const std::string& below = "") const
    {
        // Both AppFolder and `below` are expected to end in '/', and only the last character is
        // dropped, e.g. "/opt/kx/" + "received/" gives "/opt/kx/received"; with `below` empty,
        // AppFolder loses its own slash.
        std::string f = AppFolder + below;
        return f.substr(0, f.size() - 1);
    }
    Args findscu(const std::string& prefix) const
    {
        // Every query begins with the tool, verbose output, -X, and -od naming a response folder
        // "findscu-<prefix>" inside the program folder.
        return {program("findscu"), "-v", "-X", "-od", folderArg("findscu-" + prefix + "/")};
    }
};

TEST_F(NetCommands, EchoOfAFreshInstallationHasAnEmptyHostAndPort104)
{
    // With the fixture's untouched configuration, debug output is on and the peer is an empty
    // argument that still holds its place before the port.
    EXPECT_EQ(TNetDicomService::EchoscuCommand(), (Args{program("echoscu"), "-v", "-d", "", "104"}));

    conf->SetEchoscuDebugMode(false);
    conf->SetEchoscuAet("KX");
    conf->SetEchoscuAec("PEER AE");
    conf->SetEchoscuPeer("pacs.local");
    conf->SetEchoscuPortNumber(" 1104");
    // With debug off, -d disappears, the AE titles come as option pairs, "PEER AE" stays one
    // argument with its space, and the port's leading space is trimmed.
    EXPECT_EQ(TNetDicomService::EchoscuCommand(),
        (Args{program("echoscu"), "-v", "-aet", "KX", "-aec", "PEER AE", "pacs.local", "1104"}));
}

TEST_F(NetCommands, SendWithAllDefaultsHasTheTimeoutThePduSizeThePeerAndTheFiles)
{
    // The file is given relative to the current directory and is expected to be passed on as an
    // absolute path.
    std::string file = std::filesystem::absolute("some file.dcm").string();
    EXPECT_EQ(TNetDicomService::StorescuCommands({"some file.dcm"}),
        (std::vector<Args>{{program("storescu"), "-v", "-ta", "30", "-pdu", "16384", "127.0.0.1", "104", file}}));
}

TEST_F(NetCommands, SendTakesEveryOptionInItsPlace)
{
    conf->SetStorescuDebugMode(true);
    // Every boolean option is switched on through member pointers; the expected line shows the
    // builder's own fixed order, not the order in which the setters run.
    for (auto set : {&TConfFile::SetStorescuProposeUncompr, &TConfFile::SetStorescuProposeLittle,
             &TConfFile::SetStorescuProposeBig, &TConfFile::SetStorescuProposeLossless,
             &TConfFile::SetStorescuProposeJpeg8, &TConfFile::SetStorescuProposeJpeg12,
             &TConfFile::SetStorescuProposeJ2kLossless, &TConfFile::SetStorescuProposeJ2kLossy,
             &TConfFile::SetStorescuProposeRle, &TConfFile::SetStorescuProposeImplicit, &TConfFile::SetStorescuNoHalt,
             &TConfFile::SetStorescuAbort, &TConfFile::SetStorescuUidPadding, &TConfFile::SetStorescuInventInstance})
        (conf.get()->*set)(true);
    conf->SetStorescuTimeout("5");
    conf->SetStorescuAcseTimeout("6");
    conf->SetStorescuDimseTimeout("7");
    conf->SetStorescuMaxPdu("8192");
    conf->SetStorescuMaxSendPdu("4096");
    conf->SetStorescuRepeat("2");
    conf->SetStorescuInventStudy("");
    conf->SetStorescuAet("ME");
    conf->SetStorescuAec("YOU");
    conf->SetStorescuPeer("peer");
    conf->SetStorescuPortNumber("1104");
    // Everything after the transfer-syntax part is shared by both expectations: timeouts, PDU
    // sizes, repeat, behaviour flags, AE titles, peer, port, then the file last.
    Args options{"-to", "5", "-ta", "6", "-td", "7", "-pdu", "8192", "--max-send-pdu", "4096", "--repeat", "2",
        "--no-halt", "--abort", "-up", "+II", "+IR", "100", "+IP", "25", "-aet", "ME", "-aec", "YOU", "peer", "1104",
        "/a.dcm"};
    EXPECT_EQ(TNetDicomService::StorescuCommands({"/a.dcm"}),
        (std::vector<Args>{concat({{program("storescu"), "-v", "-d", "-x=", "-xe", "-xb", "-xs", "-xy", "-xx", "-xv",
                                       "-xw", "-xr", "-xi"},
            options})}));

    // dcmtk refuses proposals together with a profile: the profile stands alone.
    conf->SetStorescuAssociationNegotiationProfile(true);
    // With the profile switched on, every proposal flag is replaced by -xf, the profile file in
    // the program folder and the name "Default", while the other options stay unchanged.
    EXPECT_EQ(TNetDicomService::StorescuCommands({"/a.dcm"}),
        (std::vector<Args>{
            concat({{program("storescu"), "-v", "-d", "-xf", AppFolder + "storescu.cfg", "Default"}, options})}));
}

TEST_F(NetCommands, CompressedFilesAreSentInARunThatProposesThemThroughTheProfile)
{
    std::string plain = kxtest::fixture("net/alpha1.dcm"), jpeg = kxtest::fixture("net/alpha-jpeg.dcm"),
                rle = kxtest::fixture("net/alpha-rle.dcm");
    Args defaults{"-ta", "30", "-pdu", "16384", "127.0.0.1", "104"};
    Args withProfile = concat({{program("storescu"), "-v", "-xf", AppFolder + "storescu.cfg", "Default"}, defaults});
    // A mixed list is split into two runs: the uncompressed file is sent first in a plain run, and
    // the compressed ones follow in a profile run in their given order (jpeg before rle).
    EXPECT_EQ(TNetDicomService::StorescuCommands({jpeg, plain, rle}),
        (std::vector<Args>{concat({{program("storescu"), "-v"}, defaults, {plain}}),
            concat({withProfile, {jpeg, rle}})}));
    // When only compressed files are given, there is no empty plain run, just the single profile
    // run.
    EXPECT_EQ(TNetDicomService::StorescuCommands({jpeg}), (std::vector<Args>{concat({withProfile, {jpeg}})}));

    conf->SetStorescuAssociationNegotiationProfile(true);
    // When the profile setting itself is on, every file goes into one profile run in the order
    // given, the uncompressed one included.
    EXPECT_EQ(TNetDicomService::StorescuCommands({jpeg, plain}),
        (std::vector<Args>{concat({withProfile, {jpeg, plain}})}));
}

TEST_F(NetCommands, TransferSyntaxComesFromTheFileMetaInformation)
{
    struct Case {
        std::string file, uid;
        bool uncompressed;
    };
    kxtest::TempDir dir;
    // A 200-byte file of 'x' is not a DICOM file, so it must yield an empty UID, just as the
    // missing file does.
    kxtest::writeFile(dir.file("text.dcm"), std::string(200, 'x'));
    for (const auto& c : std::vector<Case>{{kxtest::fixture("net/alpha1.dcm"), "1.2.840.10008.1.2.1", true},
             {kxtest::fixture("net/alpha-jpeg.dcm"), "1.2.840.10008.1.2.4.57", false},
             {kxtest::fixture("net/alpha-rle.dcm"), "1.2.840.10008.1.2.5", false},
             {dir.file("text.dcm"), "", true}, {dir.file("missing.dcm"), "", true}}) {
        std::string uid = ReadTransferSyntaxUid(c.file);
        EXPECT_EQ(uid, c.uid) << c.file;
        // An empty UID counts as uncompressed, so unreadable files fall into the plain run rather
        // than the profile run.
        EXPECT_EQ(IsUncompressedSyntax(uid), c.uncompressed) << c.file;
    }
}

TEST_F(NetCommands, ReceiverStoresIntoItsFolderMadeAbsolute)
{
    // Without a folder set, the files go to the folder "received", never among the program's own files.
    Args base{program("storescp"), "-v", "-ta", "30", "-pdu", "16384", "104", "-od"};
    // By default the output folder is "received" inside the program folder, passed without its
    // trailing slash, and -od comes last.
    EXPECT_EQ(TNetDicomService::StorescpCommand(), concat({base, {folderArg("received/")}}));
    // The retrieve folder, unlike the command argument, keeps its trailing slash.
    EXPECT_EQ(TNetDicomService::RetrieveFolder(), AppFolder + "retrieved/");

    conf->SetStorescpOutputDirectory("images/");
    // A relative output folder is resolved against AppFolder.
    EXPECT_EQ(TNetDicomService::StorescpCommand(), concat({base, {folderArg("images/")}}));
    EXPECT_EQ(TNetDicomService::ReceiveFolder(), AppFolder + "images/");

    conf->SetStorescpOutputDirectory("/data/in/");
    conf->SetStorescpSortInSubdir(true);
    // An absolute folder is kept as given, except for its trailing slash; sorting into subfolders
    // adds -ss followed by its prefix as a separate argument, even when the prefix is empty.
    EXPECT_EQ(TNetDicomService::StorescpCommand(), concat({base, {"/data/in", "-ss", ""}}));
    conf->SetStorescpSortInSubdirPrefix("ST");
    EXPECT_EQ(TNetDicomService::StorescpCommand(), concat({base, {"/data/in", "-ss", "ST"}}));
}

TEST_F(NetCommands, ReceiverTakesEveryOptionInItsPlace)
{
    // The receiver uses +x preference flags, where the sender used -x proposal flags.
    conf->SetStorescpDebugMode(true);
    for (auto set : {&TConfFile::SetStorescpProposeUncompr, &TConfFile::SetStorescpProposeLittle,
             &TConfFile::SetStorescpPreferBig, &TConfFile::SetStorescpPreferLossless,
             &TConfFile::SetStorescpPreferJpeg8, &TConfFile::SetStorescpPreferJpeg12,
             &TConfFile::SetStorescpPreferJ2kLossless, &TConfFile::SetStorescpPreferJ2kLossy,
             &TConfFile::SetStorescpPreferRle, &TConfFile::SetStorescpPreferDeflated,
             &TConfFile::SetStorescpPreferImplicit, &TConfFile::SetStorescpUidPadding})
        (conf.get()->*set)(true);
    // ACSE timeout "0" and max PDU "0" drop their options altogether, so the tail below has no -ta
    // or -pdu, while DIMSE timeout 9 becomes -td 9.
    conf->SetStorescpAcseTimeout("0");
    conf->SetStorescpDimseTimeout("9");
    conf->SetStorescpMaxPdu("0");
    conf->SetStorescpAet("KXRECV");
    conf->SetStorescpPortNumber("11112");
    Args tail{"-td", "9", "-up", "-aet", "KXRECV", "11112", "-od", folderArg("received/")};
    EXPECT_EQ(TNetDicomService::StorescpCommand(),
        concat({{program("storescp"), "-v", "-d", "+x=", "+xe", "+xb", "+xs", "+xy", "+xx", "+xv", "+xw", "+xr", "+xd",
                   "+xi"},
            tail}));
    conf->SetStorescpAssociationNegotiationProfile(true);
    EXPECT_EQ(TNetDicomService::StorescpCommand(),
        concat({{program("storescp"), "-v", "-d", "-xf", AppFolder + "storescp.cfg", "Default"}, tail}));
}

TEST_F(NetCommands, QueriesAskEachLevelWithoutEmptyingTheirFilters)
{
    TNetDicomService service(nullptr);
    Args peer{"127.0.0.1", "104"};
    struct Case {
        std::string what;
        std::vector<TQuery> keys;
        std::function<CommandLine()> build;
        Args want;
    };
    // The cases show the filter rules: "~" wraps the value in asterisks, ">=" gives "value-", "<="
    // gives "-value", and two bounds on one key merge into "a-b". Filter keys come before the
    // level's return keys, a return key that is already filtered is not repeated, and keys of
    // another level are left out.
    std::vector<Case> cases{
        {"patients, no filter", {}, [&] { return service.FindPatientsCommand("qpatient"); },
            concat({findscu("qpatient"), {"-P", "-k", "0008,0052=PATIENT", "-k", "0010,0010=*", "-k", "0010,0020"},
                peer})},
        {"patients, name anywhere, ID and birth date from",
            {{"0010", "0010", "~", "ROSSI"}, {"0010", "0020", "=", "P-1"}, {"0010", "0030", ">=", "19500101"}},
            [&] { return service.FindPatientsCommand("qpatient"); },
            concat({findscu("qpatient"),
                {"-P", "-k", "0008,0052=PATIENT", "-k", "0010,0010=*ROSSI*", "-k", "0010,0020=P-1", "-k",
                    "0010,0030=19500101-"},
                peer})},
        {"patients, only the birth date", {{"0010", "0030", "=", "19500101"}},
            [&] { return service.FindPatientsCommand("qpatient"); },
            concat({findscu("qpatient"),
                {"-P", "-k", "0008,0052=PATIENT", "-k", "0010,0030=19500101", "-k", "0010,0010", "-k", "0010,0020"},
                peer})},
        {"patients, a name outside ASCII says its character set", {{"0010", "0010", "~", "M\u00fcller"}},
            [&] { return service.FindPatientsCommand("qpatient"); },
            concat({findscu("qpatient"),
                {"-P", "-k", "0008,0052=PATIENT", "-k", "0010,0010=*M\u00fcller*", "-k", "0010,0020", "-k",
                    "0008,0005=ISO_IR 192"},
                peer})},
        {"studies of a patient, the study keys of the filter matching",
            {{"0008", "0020", ">=", "20240101"}, {"0008", "0020", "<=", "20241231"}, {"0008", "0050", "~", "A7"},
                {"0010", "0030", "=", "19500101"}},
            [&] { return service.FindStudiesCommand("P1", "qstudy"); },
            concat({findscu("qstudy"),
                {"-S", "-k", "0008,0052=STUDY", "-k", "0010,0020=P1", "-k", "0008,0020=20240101-20241231", "-k",
                    "0008,0050=*A7*", "-k", "0010,0010", "-k", "0020,000D", "-k", "0020,000E", "-k", "0020,0011",
                    "-k", "0008,0030", "-k", "0008,1030"},
                peer})},
        {"studies of a patient without an ID, by its name", {{"0008", "0020", "<=", "20241231"}},
            [&] { return service.FindStudiesCommand("", "qstudy", "ANONYMIZED"); },
            concat({findscu("qstudy"),
                {"-S", "-k", "0008,0052=STUDY", "-k", "0010,0010=ANONYMIZED", "-k", "0010,0020=", "-k",
                    "0008,0020=-20241231", "-k", "0020,000D", "-k", "0020,000E", "-k", "0020,0011", "-k",
                    "0008,0030", "-k", "0008,0050", "-k", "0008,1030"},
                peer})},
        {"series with a modality filter", {{"0008", "0060", "~", "CT"}, {"0010", "0010", "~", "X"}},
            [&] { return service.FindSeriesCommand("1.2.3", "qseries"); },
            concat({findscu("qseries"),
                {"-k", "0008,0060=CT", "-S", "-k", "0008,0052=SERIES", "-k", "0020,000D=1.2.3", "-k", "0010,0020",
                    "-k", "0020,000E", "-k", "0020,0011"},
                peer})},
        {"images of a series", {}, [&] { return service.FindImagesCommand("P1", "1.2", "1.2.3", "qimages"); },
            concat({findscu("qimages"),
                {"-S", "-k", "0008,0052=IMAGE", "-k", "0010,0020=P1", "-k", "0020,000D=1.2", "-k", "0020,000E=1.2.3",
                    "-k", "0020,0011", "-k", "0008,0018", "-k", "0008,0016", "-k", "0020,0013", "-k", "0002,0002"},
                peer})},
    };
    for (const auto& c : cases) {
        // The keys are cleared before each case so that filters do not carry over; the builder
        // runs only after this case's keys are added.
        service.ClearQueryKeys();
        for (const auto& k : c.keys)
            service.AddQueryKey(k.Group, k.Element, k.Operator, k.Value);
        EXPECT_EQ(c.build(), c.want) << c.what;
    }

    conf->SetMovescuDebugMode(true);
    conf->SetMovescuAet("KX");
    conf->SetMovescuAec("PACS");
    conf->SetMovescuPeer("");
    conf->SetMovescuPortNumber("0");
    service.ClearQueryKeys();
    // The movescu settings also shape queries: debug adds -d, and the AE titles come after the
    // keys; an empty peer and port "0" drop the trailing peer and port entirely.
    EXPECT_EQ(service.FindStudiesCommand("P1", "qstudy"),
        concat({findscu("qstudy"),
            {"-S", "-k", "0008,0052=STUDY", "-k", "0010,0020=P1", "-k", "0010,0010", "-k", "0020,000D", "-k",
                "0020,000E", "-k", "0020,0011", "-k", "0008,0020", "-k", "0008,0030", "-k", "0008,0050", "-k",
                "0008,1030", "-d", "-aet", "KX", "-aec", "PACS"}}));
}

TEST_F(NetCommands, RetrieveMovesAnImageOrWithoutItsUidTheSeriesOrTheStudy)
{
    // Each retrieve line contains the level, patient ID P1, the UID keys passed in and the
    // series-number key, in that order.
    auto keys = [](const char* level, Args uids) {
        return concat({{"-S", "-k", std::string("0008,0052=") + level, "-k", "0010,0020=P1"}, uids, {"-k", "0020,0011"}});
    };
    Args back{"-k", "0008,0016", "-k", "0020,0013", "-k", "0002,0002"};
    // The part after the keys: +P 105, the peer and port, and the retrieve folder.
    Args rest{"+P", "105", "127.0.0.1", "104", "-od", folderArg("retrieved/")};
    struct Case {
        std::string series, sop;
        Args want;
    };
    // The level depends on which UIDs are given: an image UID gives IMAGE (with an empty series
    // key if the series is missing), a series alone gives SERIES, and neither gives STUDY.
    for (const auto& c : std::vector<Case>{
             {"1.2.3", "1.2.3.4",
              concat({keys("IMAGE", {"-k", "0020,000D=1.2", "-k", "0020,000E=1.2.3"}), {"-k", "0008,0018=1.2.3.4"}, back})},
             {"1.2.3", "", concat({keys("SERIES", {"-k", "0020,000D=1.2", "-k", "0020,000E=1.2.3"}), back})},
             {"", "", concat({keys("STUDY", {"-k", "0020,000D=1.2"}), back})},
             {"", "1.2.3.4",
              concat({keys("IMAGE", {"-k", "0020,000D=1.2", "-k", "0020,000E="}), {"-k", "0008,0018=1.2.3.4"}, back})}})
        EXPECT_EQ(TNetDicomService::MovescuCommand("P1", "1.2", c.series, c.sop),
                  concat({{program("movescu"), "-v"}, c.want, rest}))
            << "series '" << c.series << "' image '" << c.sop << "'";

    Args series = concat({keys("SERIES", {"-k", "0020,000D=1.2", "-k", "0020,000E=1.2.3"}), back});
    conf->SetMovescuOutputDirectory("retrieved/");
    conf->SetMovescuPreferLossless(true);
    conf->SetMovescuPreferRle(true);
    Args retrieved{"+P", "105", "127.0.0.1", "104", "-od", folderArg("retrieved/")};
    // The preference flags for lossless and RLE come at the very end, after the output folder.
    EXPECT_EQ(TNetDicomService::MovescuCommand("P1", "1.2", "1.2.3", ""),
        concat({{program("movescu"), "-v"}, series, retrieved, {"+xs", "+xr"}}));
    // movescu reads no profile: it accepts every syntax it supports instead.
    conf->SetMovescuAssociationNegotiationProfile(true);
    EXPECT_EQ(TNetDicomService::MovescuCommand("P1", "1.2", "1.2.3", ""),
        concat({{program("movescu"), "-v"}, series, retrieved, {"+xa"}}));
}

TEST_F(NetCommands, AValueThatWouldReadAsAnOptionStartsNothing)
{
    struct Case {
        std::string what;
        std::function<void()> set;
        std::function<void(TNetDicomService&)> start;
        TActionKind kind;
    };
    auto echo = [](TNetDicomService& s) { s.Echo(); };
    auto receive = [](TNetDicomService& s) { s.StartStorescp(); };
    // Every bad value begins with '-', so it could read as an option; the response prefix "../q"
    // fails because it contains a folder.
    std::vector<Case> cases{
        {"calling AE title", [&] { conf->SetEchoscuAet("-d"); }, echo, akEchoscu},
        {"called AE title", [&] { conf->SetEchoscuAec("--help"); }, echo, akEchoscu},
        {"peer", [&] { conf->SetEchoscuPeer("-to"); }, echo, akEchoscu},
        {"negative port", [&] { conf->SetEchoscuPortNumber("-5"); }, echo, akEchoscu},
        {"send peer", [&] { conf->SetStorescuPeer("-xf"); }, [](TNetDicomService& s) { s.Store({"/a.dcm"}); },
            akStorescu},
        {"receiver AE title", [&] { conf->SetStorescpAet("-od"); }, receive, akStorescp},
        {"subfolder prefix",
            [&] {
                conf->SetStorescpSortInSubdir(true);
                conf->SetStorescpSortInSubdirPrefix("-xcr");
            },
            receive, akStorescp},
        {"query AE title", [&] { conf->SetMovescuAec("-k"); },
            [](TNetDicomService& s) { s.FindPatients("qpatient"); }, akFindscuPatient},
        {"response prefix with a folder", [] {}, [](TNetDicomService& s) { s.FindPatients("../q"); },
            akFindscuPatient},
        {"retrieve AE title", [&] { conf->SetMovescuAet("-aem"); },
            [](TNetDicomService& s) { s.Move("P1", "1.2", "", ""); }, akMovescu},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh scratch folder and configuration, and the global ConfFile is
        // pointed at it before `set` runs, so earlier cases leave nothing behind for the service
        // to read.
        kxtest::ScratchProgramFolder fresh;
        AppFolder = fresh.folder();
        conf = std::make_unique<TConfFile>(AppFolder);
        ConfFile = conf.get();
        c.set();
        TNetDicomService service(nullptr);
        EXPECT_THROW(c.start(service), ENetArgumentError) << c.what;
        // The check happens before launch: no Started result is recorded and no query is counted
        // as pending.
        EXPECT_FALSE(service.Result(c.kind).Started) << c.what;
        EXPECT_EQ(service.PendingQueries, 0) << c.what;
    }
}

TEST_F(NetCommands, ANumericSettingThatIsNoNumberIsAConversionError)
{
    conf->SetEchoscuPortNumber("104a");
    conf->SetStorescuAcseTimeout("thirty");
    // An empty max PDU is a conversion error here, unlike "0", which the receiver test shows
    // simply drops the option.
    conf->SetStorescpMaxPdu("");
    TNetDicomService service(nullptr);
    EXPECT_THROW(service.Echo(), ConversionError);
    EXPECT_THROW(service.Store({"/a.dcm"}), ConversionError);
    EXPECT_THROW(service.StartStorescp(), ConversionError);
    // When the conversion fails, no job object is created for the echo, the send or the receiver.
    EXPECT_EQ(service.EchoJob, nullptr);
    EXPECT_EQ(service.StoreJob, nullptr);
    EXPECT_EQ(service.ReceiveJob, nullptr);
}

TEST(NetOutput, LinesOfBothDcmtkGenerationsAreRead)
{
    struct Case {
        std::string line;
        TNetLineKind kind;
        std::string text;
        bool inFolder = false;
    };
    // Lines come with or without a one-letter severity prefix and sometimes after "XMIT:" or
    // "RECV:" markers. Text is the message without these prefixes; for sending, the path after
    // "Sending file: " is trimmed of trailing spaces and kept whole even if it contains
    // "Association Aborted". InFolder marks a bare file name with no path.
    for (const auto& c : std::vector<Case>{
             {"I: Received Echo Response (Success)", TNetLineKind::EchoSuccess, "Received Echo Response (Success)"},
             {"Received Echo Response [Status: Success]", TNetLineKind::EchoSuccess,
                 "Received Echo Response [Status: Success]"},
             {"I: Sending file: /data/a b.dcm ", TNetLineKind::SendingFile, "/data/a b.dcm"},
             {"XMIT: ...I: Sending file: /data/x", TNetLineKind::SendingFile, "/data/x"},
             {"Sending file: /data/Association Aborted", TNetLineKind::SendingFile, "/data/Association Aborted"},
             {"I: Received Store Response (Success)", TNetLineKind::FileStored, "Received Store Response (Success)"},
             {"I: Received Store Response (Warning: Coercion of Data Elements)", TNetLineKind::FileStored,
                 "Received Store Response (Warning: Coercion of Data Elements)"},
             {"Store Response: Status=Success", TNetLineKind::FileStored, "Store Response: Status=Success"},
             {"I: storing DICOM file: /in/CT.1.2", TNetLineKind::FileReceived, "/in/CT.1.2"},
             {"Received file: CT.1.2", TNetLineKind::FileReceived, "CT.1.2", true},
             {"filename: MR.3", TNetLineKind::FileRetrieved, "MR.3", true},
             {"I: Association Aborted", TNetLineKind::AssociationAborted, "Association Aborted"},
             {"E: Store Failed, file: /x:", TNetLineKind::Failure, "Store Failed, file: /x:"},
             {"RECV: .F: Association Request Failed: refused", TNetLineKind::Failure,
                 "Association Request Failed: refused"},
             {"error: --config-file not allowed with --propose-lossless", TNetLineKind::Failure,
                 "error: --config-file not allowed with --propose-lossless"},
             {"Store SCU Failed: no peer", TNetLineKind::Failure, "Store SCU Failed: no peer"},
             {"W: DIMSE Warning: unable to convert", TNetLineKind::Other, ""},
             {"I: Releasing Association", TNetLineKind::Other, ""},
         }) {
        TNetLine got = ReadNetLine(c.line);
        EXPECT_EQ(got.Kind, c.kind) << c.line;
        // For lines of kind Other, neither Text nor InFolder is checked.
        if (c.kind != TNetLineKind::Other) {
            EXPECT_EQ(got.Text, c.text) << c.line;
            EXPECT_EQ(got.InFolder, c.inFolder) << c.line;
        }
    }
}

} // namespace
