// The recorder scans: wodim's report lines into the device, capability and drive tables, the scan order and
// the dev= values, the write speeds, and the probe over a fake recorder and over Debian's wodim.
#include "archive/core/uMediaBurnDevice.h"
#include "tests/common/ProgramSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

using namespace kxtest;
using testing::ElementsAre;

namespace {

// A recorder that answers from a table by its arguments and records each call.
struct RecordedRecorder {
    // The key is the arguments joined by single spaces, the same form in which each call is
    // recorded.
    std::map<std::string, std::pair<int, std::string>> answers; // "-prcap dev=1,0,0" -> exit code, output
    std::vector<std::string> calls;

    TRecorderRunner runner()
    {
        // Any argument list without an answer gets empty output and exit code 1, so a run the test
        // did not prepare counts as failed.
        return [this](const std::vector<std::string>& arguments, std::string& output) {
            std::string call;
            for (const auto& a : arguments)
                call += (call.empty() ? "" : " ") + a;
            calls.push_back(call);
            auto it = answers.find(call);
            output = it == answers.end() ? std::string() : it->second.second;
            return it == answers.end() ? 1 : it->second.first;
        };
    }
};

// A manager whose scan found the devices of these scan lines.
TDeviceManager scanned(RecordedRecorder& recorder, const std::string& scanOutput)
{
    recorder.answers["-scanbus"] = {0, scanOutput};
    // The runner captures this recorder by pointer, so the recorder must outlive the returned
    // manager. Each test declares the recorder before the manager.
    TDeviceManager manager(nullptr, recorder.runner());
    EXPECT_EQ(manager.ScanBus(), 0);
    return manager;
}

// The capabilities of one CD-ROM device (0,0,0) from these -prcap lines.
TDeviceCapabilities capabilitiesOf(const std::string& prcapOutput)
{
    RecordedRecorder recorder;
    recorder.answers["-prcap dev=0,0,0"] = {0, prcapOutput};
    // One removable CD-ROM at 0,0,0, so ReadCapabilities runs "-prcap dev=0,0,0" and parses the
    // given lines.
    TDeviceManager manager = scanned(recorder, "\t0,0,0\t  0) 'V' 'P' 'R' Removable CD-ROM\n");
    EXPECT_EQ(manager.ReadCapabilities(), 0);
    // The capabilities are returned as a value before the local recorder and manager go out of
    // scope.
    return manager.GetCapabilities(0);
}

std::vector<std::string> texts(const TListItems& items)
{
    std::vector<std::string> t;
    // Each item becomes "Value Text", so the speed lists compare as plain strings.
    for (const auto& i : items)
        t.push_back(std::to_string(i.Value) + " " + i.Text);
    return t;
}

} // namespace

TEST(DeviceManager, ScanLineBecomesADevice)
{
    RecordedRecorder recorder;
    // The quoted fields lose their trailing blanks, but the double blank inside the product name
    // stays.
    TDeviceManager m = scanned(recorder,
        "\t0,1,0\t1) 'VENDOR  ' 'PRODUCT  NAME   ' 'R1  ' Removable CD-ROM\n");
    ASSERT_EQ(m.DeviceCount(), 1);
    tDeviceInfo d = m.GetDeviceInfo(0);
    EXPECT_EQ(d.Bus, 0);
    EXPECT_EQ(d.Target, 1);
    EXPECT_EQ(d.Lun, 0);
    EXPECT_EQ(d.Vendor, "VENDOR");
    EXPECT_EQ(d.Product, "PRODUCT  NAME");
    EXPECT_EQ(d.Revision, "R1");
    EXPECT_EQ(d.Removable, 1);
    EXPECT_EQ(d.DeviceType, dtCdRom);
    // DeviceName joins vendor, product and revision with single spaces. Index 1 lies past the only
    // device and gives empty strings from these getters.
    EXPECT_EQ(m.DeviceName(0), "VENDOR PRODUCT  NAME R1");
    EXPECT_EQ(m.GetBus(0) + m.GetTarget(0) + m.GetLun(0), "010");
    EXPECT_EQ(TDeviceManager::DeviceSpec(d), "0,1,0");
    EXPECT_EQ(m.GetBus(1), "");
    EXPECT_EQ(m.DeviceName(1), "");
}

TEST(DeviceManager, ScanLinesThatGiveNoDevice)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // The lines are rejected for these reasons: the slot marks '*' and '?', a host adaptor, empty
    // identification, a missing leading tab, a bus that is not a number, a lun too large to parse,
    // two quoted fields instead of three, a missing ") " device number, and a banner before the
    // tab.
    for (auto c : std::initializer_list<Case>{
             {"\t0,0,0\t  0) *", "empty slot"},
             {"\t0,0,0\t  0) ?", "unknown"},
             {"\t0,7,0\t  7) HOST ADAPTOR", "host adaptor"},
             {"\t0,0,0\t  0) '' '' '' Disk", "no identification"},
             {"0,0,0\t  0) 'A' 'B' 'C' CD-ROM", "no leading tab"},
             {"\tx,0,0\t  0) 'A' 'B' 'C' CD-ROM", "bus is no number"},
             {"\t0,0,99999999999\t  0) 'A' 'B' 'C' CD-ROM", "lun out of range"},
             {"\t0,0,0\t  0) 'A' 'B' CD-ROM", "identification incomplete"},
             {"\t0,0,0 no number here", "no device number"},
             {"Cdrecord-ProDVD-Clone \t0,0,0\t  0) 'A' 'B' 'C' CD-ROM", "banner"},
         }) {
        RecordedRecorder recorder;
        // A fresh recorder per case, so answers and calls do not carry over.
        EXPECT_EQ(scanned(recorder, std::string(c.line) + "\n").DeviceCount(), 0) << c.why;
    }
}

TEST(DeviceManager, AllEmptySlotsGiveNoDeviceAndNoFurtherScan)
{
    RecordedRecorder recorder;
    // A header line plus three empty slots gives no devices. Both later steps then return 255
    // without calling the recorder again.
    TDeviceManager m = scanned(recorder, "scsibus0:\n\t0,0,0\t  0) *\n\t0,1,0\t  1) *\n\t0,2,0\t  2) *\n");
    EXPECT_EQ(m.DeviceCount(), 0);
    EXPECT_EQ(m.ReadCapabilities(), 255);
    EXPECT_EQ(m.CheckDrives(), 255);
    EXPECT_THAT(recorder.calls, ElementsAre("-scanbus"));
}

TEST(DeviceManager, DeviceTypeByTheStartOfTheKind)
{
    struct Case {
        const char* kind;
        uint8_t type;
    };
    // Matching ignores case ("cd-rom drive", "worm"). Kinds that match nothing, and the empty
    // kind, give 255.
    for (auto c : std::initializer_list<Case>{{"CD-ROM", 0}, {"cd-rom drive", 0}, {"Communication", 1},
             {"Disk", 2}, {"Juke Box", 3}, {"Optical Storage", 4}, {"Printer", 5}, {"Processor", 6},
             {"Scanner", 7}, {"Tape", 8}, {"WORM", 9}, {"worm", 9}, {"Enclosure", 255}, {"", 255}})
        EXPECT_EQ(DeviceTypeOf(c.kind), c.type) << c.kind;
    RecordedRecorder recorder;
    // "Removable" before the kind sets Removable and is not read as part of the kind. Without it,
    // Removable is 0.
    TDeviceManager m = scanned(recorder, "\t0,0,0\t 0) 'A' 'B' 'C' Removable Disk\n\t0,1,0\t 1) 'A' 'B' 'C' Tape\n");
    EXPECT_EQ(m.GetDeviceInfo(0).DeviceType, dtDisk);
    EXPECT_EQ(m.GetDeviceInfo(0).Removable, 1);
    EXPECT_EQ(m.GetDeviceInfo(1).DeviceType, dtTape);
    EXPECT_EQ(m.GetDeviceInfo(1).Removable, 0);
}

TEST(DeviceManager, AtMost128Devices)
{
    std::string lines;
    // Device i sits at bus i/8 and target i%8. Only 128 of the 130 devices are kept, so the last
    // one, i = 127, is bus 15, target 7, lun 0.
    for (int i = 0; i < 130; ++i)
        lines += "\t" + std::to_string(i / 8) + "," + std::to_string(i % 8) + ",0\t" + std::to_string(i) +
            ") 'V' 'P' 'R' Disk\n";
    RecordedRecorder recorder;
    TDeviceManager m = scanned(recorder, lines);
    EXPECT_EQ(m.DeviceCount(), 128);
    EXPECT_EQ(m.GetLun(127), "0");
    EXPECT_EQ(m.GetTarget(127), "7");
    EXPECT_EQ(m.GetBus(127), "15");
}

TEST(DeviceManager, ScansRunPerDeviceInScanOrderWithTheirDevValues)
{
    RecordedRecorder recorder;
    recorder.answers["-prcap dev=1,0,0"] = {0, kPrcapWriterOutput};
    recorder.answers["-prcap dev=1,1,0"] = {0, kPrcapReaderOutput};
    recorder.answers["-checkdrive dev=1,0,0"] = {0, kCheckDriveWriterOutput};
    // The scan gives three entries: a disk at 0, a writer at 1,0,0 and a reader at 1,1,0.
    TDeviceManager m = scanned(recorder, kScanBusOutput);
    ASSERT_EQ(m.DeviceCount(), 3);
    EXPECT_EQ(m.ReadCapabilities(), 0);
    EXPECT_EQ(m.CheckDrives(), 0);
    // -prcap only for the CD-ROM devices, -checkdrive only for the writer.
    EXPECT_THAT(recorder.calls, ElementsAre("-scanbus", "-prcap dev=1,0,0", "-prcap dev=1,1,0",
        "-checkdrive dev=1,0,0"));
    // Entry i stays device i: the disk (entry 0) was not run and kept nothing.
    EXPECT_EQ(m.GetCapabilities(0).Media, 0u);
    EXPECT_FALSE(m.IsWriter(0));
    EXPECT_TRUE(m.IsWriter(1));
    EXPECT_FALSE(m.IsWriter(2));
    EXPECT_TRUE(m.IsCdRom(2));
    EXPECT_FALSE(m.IsCdRom(0));
    EXPECT_TRUE(m.HasFeature(1, ffBurnFree));
    EXPECT_FALSE(m.HasFeature(2, ffBurnFree));
    EXPECT_FALSE(m.HasFeature(3, 0xFFFFFFFF)); // beyond the entries parsed
    // The reader's -prcap lines leave the write speeds at zero and set Loading to 1.
    EXPECT_EQ(m.GetCapabilities(2).MaxWrite, (TSpeed{0, 0, 0}));
    EXPECT_EQ(m.GetCapabilities(2).Loading, 1);
    // The modes are space-joined with a trailing space. An entry with no -checkdrive run, or past
    // the last entry, gives an empty string.
    EXPECT_EQ(m.GetSupportedModes(1), "TAO PACKET SAO SAO/R96P SAO/R96R RAW/R16 RAW/R96P RAW/R96R ");
    EXPECT_EQ(m.GetSupportedModes(0), "");
    EXPECT_EQ(m.GetSupportedModes(3), "");
}

TEST(DeviceManager, ScansThatAllFailGive255)
{
    RecordedRecorder recorder;
    // Every run fails, one with exit 1 and the other with 255. -checkdrive has no answer and so
    // returns 1.
    recorder.answers["-prcap dev=1,0,0"] = {1, kPrcapWriterOutput};
    recorder.answers["-prcap dev=1,1,0"] = {255, ""};
    TDeviceManager m = scanned(recorder, kScanBusOutput);
    EXPECT_EQ(m.ReadCapabilities(), 255);
    EXPECT_TRUE(m.IsWriter(1)); // the output was parsed all the same
    EXPECT_EQ(m.CheckDrives(), 255);
}

TEST(DeviceManager, CapabilitiesOfAWriter)
{
    TDeviceCapabilities c = capabilitiesOf(kPrcapWriterOutput);
    EXPECT_EQ(c.Media, 0x1FFu);
    EXPECT_EQ(c.Features, uint32_t(ffMode2Form1 | ffMode2Form2 | ffDigitalAudio | ffMultiSession | ffFixedPacket |
        ffRwSubcode | ffRawPwSubcode | ffTestWriting | ffBurnFree | ffC2Pointers | ffMediaCatalog | ffIsrc |
        ffPlaysAudio | ffAllowsLock));
    EXPECT_EQ(c.AudioRestart, 1u);
    EXPECT_EQ(c.SubcodeReturn, 1u);
    EXPECT_EQ(c.AudioControl, uint32_t(acVolumePerChannel | acMutePerChannel | acEjection));
    EXPECT_EQ(c.DigitalOutput, 0u);
    EXPECT_EQ(c.VolumeLevels, 256);
    EXPECT_EQ(c.BufferSizeKB, 2048);
    EXPECT_EQ(c.CopyRevision, 1);
    EXPECT_EQ(c.Loading, 0);
    EXPECT_EQ(c.Rotation, 0);
    // TSpeed holds kB/s, the CD multiple and the DVD multiple in that order, taken from lines such
    // as "11080 kB/s (CD 62x, DVD 8x)".
    EXPECT_EQ(c.MaxRead, (TSpeed{8467, 48, 6}));
    EXPECT_EQ(c.CurrentRead, (TSpeed{8467, 48, 6}));
    EXPECT_EQ(c.MaxWrite, (TSpeed{7056, 40, 5}));
    EXPECT_EQ(c.CurrentWrite, (TSpeed{7056, 40, 5}));
}

TEST(DeviceManager, StatementsSetTheirFlags)
{
    struct Case {
        std::string lines;
        uint32_t TDeviceCapabilities::*field;
        uint32_t want;
    };
    using C = TDeviceCapabilities;
    // Statements count only when indented, and "Does not" sets nothing. Per-channel audio controls
    // and the digital-output details count only after "Does play audio CDs"; the three details
    // together give 0x7. On their own, the subcode and audio-restart lines leave their fields at
    // 0.
    for (const auto& c : std::vector<Case>{
             {"  Does not write DVD-R media\n", &C::Media, 0},
             {"  Does write DVD-R media\n", &C::Media, mfWriteDvdR},
             {"  Does write DVD-RAM media\n", &C::Media, mfWriteDvdRam},
             {"  Does read DVD-R media\n", &C::Media, mfReadDvdR},
             {"Does write CD-R media\n", &C::Media, 0}, // not indented
             {"  Does support ejection of CD via START/STOP command\n", &C::AudioControl, acEjection},
             {"  Does support changing side of disk\n", &C::AudioControl, acChangingSide},
             {"  Does support Individual Disk Present feature\n", &C::AudioControl, acDiscPresent},
             // per-channel controls count only for a drive that plays audio
             {"  Does support individual volume control setting for each channel\n", &C::AudioControl, 0},
             {"  Does play audio CDs\n  Does support digital output on port 2\n", &C::AudioControl, acDigitalPort2},
             {"  Does play audio CDs\n  Does support digital output on port 1\n  Does send digital data LSB-first\n"
              "  Does set LRCK high for left-channel data\n  Does have valid data on falling edge of clock\n",
                 &C::DigitalOutput, 0x7},
             {"  Does send digital data LSB-first\n", &C::DigitalOutput, 0},
             {"  Does return R-W subcode de-interleaved and error-corrected\n", &C::SubcodeReturn, 0},
             {"  Does restart non-streamed digital audio reads accurately\n", &C::AudioRestart, 0},
             {"  Does have load-empty-slot-in-changer feature\n  Does deliver composite A/V data\n"
              "  Does lock media on power up via prevent jumper\n  Does read CD bar code\n",
                 &C::Features, ffLoadEmptySlot | ffCompositeAv | ffLocksOnPowerUp | ffCdBarCode},
         })
        EXPECT_EQ(capabilitiesOf(c.lines).*(c.field), c.want) << c.lines;
}

TEST(DeviceManager, CapabilityNumbersAndTexts)
{
    // Numbers that fail to parse ("lots", "x1", "abc") leave their fields at 0. CAV gives Rotation
    // 1, cartridge gives Loading 1, and 24 BCLKs gives BitClockLength 2.
    TDeviceCapabilities c = capabilitiesOf(
        "  Maximum write speed: 11080 kB/s (CD  62x, DVD  8x)\n"
        "  Maximum read  speed: 22160 kB/s (CD 125x, DVD 16x)\n"
        "  Rotational control selected: CAV\n"
        "  Loading mechanism type: cartridge\n"
        "  Buffer size in KB: lots\n"
        "  Copy management revision supported: x1\n"
        "  Current write speed:  abc kB/s (CD  1x, DVD  1x)\n"
        "  Does play audio CDs\n  Does support digital output on port 1\n"
        "  Length of data in BCLKs: 24\n");
    EXPECT_EQ(c.MaxWrite, (TSpeed{11080, 62, 8}));
    EXPECT_EQ(c.MaxRead, (TSpeed{22160, 125, 16}));
    EXPECT_EQ(c.Rotation, 1);
    EXPECT_EQ(c.Loading, 1);
    EXPECT_EQ(c.BufferSizeKB, 0);
    EXPECT_EQ(c.CopyRevision, 0);
    EXPECT_EQ(c.CurrentWrite, (TSpeed{0, 0, 0}));
    EXPECT_EQ(c.BitClockLength, 2);
}

TEST(DeviceManager, SupportedModesKeepTheirLastWordWithoutTheCarriageReturn)
{
    RecordedRecorder recorder;
    // With CRLF endings the carriage return is dropped, so the last mode keeps its trailing-space
    // form and the product stays "P".
    recorder.answers["-prcap dev=0,0,0"] = {0, "  Does write CD-R media\r\n"};
    recorder.answers["-checkdrive dev=0,0,0"] = {0, "Driver flags   : BURNFREE\r\nSupported modes: TAO SAO RAW/R96R\r\n"};
    TDeviceManager m = scanned(recorder, "\t0,0,0\t  0) 'V' 'P' 'R' Removable CD-ROM\r\n");
    EXPECT_EQ(m.ReadCapabilities(), 0);
    EXPECT_EQ(m.CheckDrives(), 0);
    EXPECT_NE(m.GetSupportedModes(0).find("RAW/R96R "), std::string::npos) << m.GetSupportedModes(0);
    EXPECT_EQ(m.GetDeviceInfo(0).Product, "P");
}

TEST(DeviceManager, WriteSpeedsStartWithTheMaximumThenGoUpFrom1x)
{
    RecordedRecorder recorder;
    recorder.answers["-prcap dev=0,0,0"] = {0, "  Maximum write speed:  7056 kB/s (CD  40x, DVD  5x)\n"
                                               "  Maximum read  speed:   150 kB/s (CD   1x, DVD  0x)\n"};
    TDeviceManager m = scanned(recorder, "\t0,0,0\t  0) 'V' 'P' 'R' CD-ROM\n");
    m.ReadCapabilities();
    TListItems items;
    // With true, the list starts with the maximum (Value 40) and then climbs from 1x in fixed
    // steps that stay below 40x. Each step's kB/s is 150 times its CD multiple, for example 8x
    // gives 1200.
    m.FillWriteSpeeds(0, items, true);
    EXPECT_THAT(texts(items), ElementsAre("40 7056 kB/s (CD: 40x, DVD: 5x)", "1 150 kB/s (CD: 1x, DVD: 0x)",
        "2 300 kB/s (CD: 2x, DVD: 0x)", "4 600 kB/s (CD: 4x, DVD: 0x)", "6 900 kB/s (CD: 6x, DVD: 1x)",
        "8 1200 kB/s (CD: 8x, DVD: 1x)", "10 1500 kB/s (CD: 10x, DVD: 1x)", "12 1800 kB/s (CD: 12x, DVD: 1x)",
        "16 2400 kB/s (CD: 16x, DVD: 2x)", "20 3000 kB/s (CD: 20x, DVD: 2x)", "24 3600 kB/s (CD: 24x, DVD: 3x)",
        "32 4800 kB/s (CD: 32x, DVD: 3x)"));
    items.clear();
    // With false, only the 1x entry is listed.
    m.FillWriteSpeeds(0, items, false);
    EXPECT_THAT(texts(items), ElementsAre("1 150 kB/s (CD: 1x, DVD: 0x)"));
}

// ---- The probe over a recorder program -----------------------------------------------------------------------

TEST(DiscProbe, DevicesOfAFakeRecorder)
{
    ScratchProgramFolder pf;
    // The fake recorder appends each argument list to cdrecord.args. The probe prints each step's
    // exit code, then one line per device, then writer details and speeds.
    writeFakeRecorder(pf.path());
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "devices"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> want = {"scanbus 0", "capabilities 0", "checkdrive 0",
        "device 0 0,0,0 type=2 removable=0 writer=0 burnfree=0 name=ATA ST3500418AS CC38",
        "device 1 1,0,0 type=0 removable=1 writer=1 burnfree=1 name=HL-DT-ST DVDRAM GH24NSD1 LG00",
        "device 2 1,1,0 type=0 removable=1 writer=0 burnfree=0 name=TSSTcorp CDROM SH-D163C SB02",
        "maxwrite 1 7056 40 5", "modes 1 TAO PACKET SAO SAO/R96P SAO/R96R RAW/R16 RAW/R96P RAW/R96R ",
        "speed 1 40 7056 kB/s (CD: 40x, DVD: 5x)", "speed 1 1 150 kB/s (CD: 1x, DVD: 0x)"};
    std::vector<std::string> got = linesOf(r.out);
    // After the lines shown come ten more speed lines for device 1, from 2x up to the last step,
    // 32x.
    ASSERT_EQ(got.size(), want.size() + 10) << r.out;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(want.size())), want);
    EXPECT_EQ(got.back(), "speed 1 32 4800 kB/s (CD: 32x, DVD: 3x)");
    // The disk at 0,0,0 gets no -prcap, and only the writer gets -checkdrive.
    EXPECT_THAT(linesOf(readFile(pf.file("cdrecord.args"))),
        ElementsAre("-scanbus", "-prcap dev=1,0,0", "-prcap dev=1,1,0", "-checkdrive dev=1,0,0"));
}

TEST(DiscProbe, AFailingScanStopsTheChain)
{
    ScratchProgramFolder pf;
    writeFile(pf.file("scan.txt"), "\t0,0,0\t  0) 'V' 'P' 'R' CD-ROM\n");
    // The script prints the scan only for -scanbus and exits 3 on every call. The scan lines are
    // still parsed into a device, but the failed scan stops -prcap and -checkdrive from running.
    writeScript(pf.file("cdrecord"), "here=$(dirname \"$0\")\necho \"$*\" >> \"$here/cdrecord.args\"\n"
        "[ \"$1\" = -scanbus ] && cat \"$here/scan.txt\"\nexit 3\n");
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "devices"});
    EXPECT_THAT(linesOf(r.out), ElementsAre("scanbus 3", "device 0 0,0,0 type=0 removable=0 writer=0 burnfree=0 "
        "name=V P R"));
    EXPECT_THAT(linesOf(readFile(pf.file("cdrecord.args"))), ElementsAre("-scanbus"));
}

TEST(DiscProbe, WodimWithoutADriveFindsNothing)
{
    // Any /dev/sr* entry means a real drive could answer the scan, so the test is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/dev"))
        if (entry.path().filename().string().starts_with("sr"))
            GTEST_SKIP() << "this machine has an optical drive";
    ScratchProgramFolder pf; // no cdrecord of its own: Debian's wodim
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "devices"});
    // With no drive, the scan reports 255, and no device or later step follows.
    EXPECT_THAT(linesOf(r.out), ElementsAre("scanbus 255"));
}
