// The authoring run: the split into media, the disc names and graft lists, the settings file, the command lines,
// the sizes, and the steps of a run over stand-in programs that print what mkisofs and cdrecord print.
#include "archive/core/uMediaBurn.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include "imagefiles/HeaderFields.h"
#include "platform/ProcessRunner.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <set>

namespace fs = std::filesystem;
using namespace kxtest;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Bytes in a mebibyte; sizes below mix it with KiB multiples such as 600 * 1024.
constexpr int64_t MiB = 1048576;

// A manager whose scans found the recorded machine (the writer is device 1); `prcapWriter` stands in for the
// writer's capability report.
TDeviceManager recordedDevices(const std::string& prcapWriter = kPrcapWriterOutput)
{
    // Keys are the recorder's first argument, joined by a space to the second when there is one,
    // matching the calls the scan makes.
    std::map<std::string, std::string> answers = {{"-scanbus", kScanBusOutput},
        {"-prcap dev=1,0,0", prcapWriter}, {"-prcap dev=1,1,0", kPrcapReaderOutput},
        {"-checkdrive dev=1,0,0", kCheckDriveWriterOutput}};
    // Any call missing from the table prints nothing and exits 1, as the fake recorder program
    // does.
    TDeviceManager devices(nullptr, [answers](const std::vector<std::string>& args, std::string& out) {
        std::string call = args.at(0) + (args.size() > 1 ? " " + args[1] : "");
        auto it = answers.find(call);
        out = it == answers.end() ? "" : it->second;
        return it == answers.end() ? 1 : 0;
    });
    // Scanning here means every run built from the returned manager already knows the writer as
    // device 1.
    ScanDevices(devices);
    return devices;
}

// Replaces only the first occurrence; if `from` is absent, find gives npos and
// std::string::replace throws std::out_of_range, so callers must pass text that is there.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class MediaBurnRun : public ProgramFolderTest {
protected:
    // Registers the test GUI thread as the action-thread dispatcher and the recording window,
    // stamped with that thread's id, as the main message receiver, before any run is made.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SetActionThreadDispatcher(&gui);
        mainWindow.guiThread = gui.id();
        SetMainMessageReceiver(&mainWindow);
    }
    // Background work is stopped first, then the run and the instance are released on the GUI
    // thread where makeRun built the run, and only then are the receivers cleared, the reverse of
    // SetUp.
    void TearDown() override
    {
        StopAllActionThreads();
        gui.runOnGuiThread([&] {
            burn.reset();
            ReleaseInstance();
        });
        SetMainMessageReceiver(nullptr);
        SetActionThreadDispatcher(nullptr);
        ProgramFolderTest::TearDown();
    }

    TMediaBurn& makeRun()
    {
        // The run is made on the GUI thread and replaces any earlier one, so a reference a test
        // kept from an earlier call no longer holds; Autorun and the DICOMDIR are switched off so
        // each test opts into them.
        gui.runOnGuiThread([&] { burn = std::make_unique<TMediaBurn>(host, messages, devices); });
        burn->Options.Autorun = false;
        burn->Options.IncludeDicomdir = false;
        return *burn;
    }
    void onGui(const std::function<void()>& work) { gui.runOnGuiThread(work); }

    // A file of `bytes` bytes (sparse) below the test's own folder.
    std::string sized(const std::string& name, int64_t bytes)
    {
        // Created empty and then extended, so even a size of several terabytes (see the free-space
        // test) needs no written data.
        std::string path = files.file(name);
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, "");
        fs::resize_file(path, static_cast<uintmax_t>(bytes));
        return path;
    }
    std::vector<std::vector<std::string>> discNames() const
    {
        // One inner list per medium, in the media's order, holding the names the files get on the
        // disc rather than their source paths.
        std::vector<std::vector<std::string>> media;
        for (const auto& m : burn->Media()) {
            media.emplace_back();
            for (const auto& f : m.Files)
                media.back().push_back(f.DiscName);
        }
        return media;
    }
    bool burnFinishedSent() const
    {
        // True once the recording window has received WM_BURN_FINISHED, which the tests read as
        // the run having told the main window it is done.
        for (const auto& m : mainWindow.messages())
            if (m.msg == WM_BURN_FINISHED)
                return true;
        return false;
    }
    // mkisofs as a stand-in in the program folder: prints progress like genisoimage, then writes the image
    // named after -o unless `writeImage` is off, and exits with `exitCode`. Asked to count (-print-size), it
    // gives the sectors in the file "sectors-per-line" times the lines of the graft list, or 1 without it.
    void fakeMkisofs(int exitCode = 0, bool writeImage = true)
    {
        // The -print-size branch finds the argument after -path-list and multiplies its line count
        // by sectors-per-line; a build instead appends two lines to mkisofs.args (its arguments,
        // then MKISOFSRC), takes the value after -o as the image, and prints two percentage lines
        // that a run turns into progress 10 and 55.
        writeScript(folder.file("mkisofs"),
            "here=$(dirname \"$0\")\n"
            "case \" $* \" in *' -print-size '*)\n"
            "  for a; do [ \"$prev\" = -path-list ] && list=$a; prev=$a; done\n"
            "  if [ -f \"$here/sectors-per-line\" ]; then echo $(( $(wc -l < \"$list\") * $(cat \"$here/sectors-per-line\") ));\n"
            "  else echo 1; fi\n"
            "  exit 0 ;;\n"
            "esac\n"
            "echo \"$*\" >> \"$(dirname \"$0\")/mkisofs.args\"\n"
            "echo \"MKISOFSRC=$MKISOFSRC\" >> \"$(dirname \"$0\")/mkisofs.args\"\n"
            "while [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
            "echo 'Using \"'$MKISOFSRC'\"'\n"
            "echo ' 10.04% done, estimate finish Mon Jan  1 10:00:00 2024'\n"
            "echo 'Total translation table size: 0'\n"
            "echo ' 55.31% done, estimate finish Mon Jan  1 10:00:01 2024'\n" +
            std::string(writeImage ? "echo image > \"$out\"\n" : "") +
            (exitCode ? "echo 'genisoimage: Something went wrong.' >&2\n" : "") +
            "exit " + std::to_string(exitCode) + "\n");
    }
    // cdrecord as a stand-in: the recorded scans, and writes that exit with `writeExit`.
    void fakeCdrecord(int writeExit)
    {
        // Starts from the scanning recorder and inserts, before its catch-all that exits 1, a
        // branch for calls matching *.iso that prints a track line and, when writeExit is not 0, a
        // wodim error line.
        writeFakeRecorder(folder.path());
        std::string script = readFile(folder.file("cdrecord"));
        script = replaced(script, "  *) exit 1 ;;",
            "  *.iso) echo 'Track 01: 1 of 1 MB written.'; [ " + std::to_string(writeExit) +
                " = 0 ] || echo 'wodim: No disk / Wrong disk!'; exit " + std::to_string(writeExit) + " ;;\n"
                "  *) exit 1 ;;");
        writeExecutable(folder.file("cdrecord"), script);
    }
    std::vector<std::string> recorderWrites() const
    {
        // Only lines ending in .iso are writes; scans such as -scanbus or -prcap are skipped.
        std::vector<std::string> writes;
        for (const auto& line : linesOf(readFile(folder.file("cdrecord.args"))))
            if (line.ends_with(".iso"))
                writes.push_back(line);
        return writes;
    }
    bool memoHas(const std::string& text) const
    {
        // Matches whole memo lines, so indentation and punctuation must be given exactly.
        return std::find(host.memo.begin(), host.memo.end(), text) != host.memo.end();
    }

    TestGuiThread gui;
    RecordingWindow mainWindow;
    RecordingBurnHost host;
    RecordingMessageSink messages{MessageAnswer::Ok};
    // Built once per test from the recorded scans; a test may assign a new manager before makeRun
    // so the run sees a different drive report.
    TDeviceManager devices = recordedDevices();
    // Held here and reset on the GUI thread in TearDown.
    std::unique_ptr<TMediaBurn> burn;
    TempDir files;
};

} // namespace

// ---- The split ---------------------------------------------------------------------------------------------

// What a medium holds besides its files' bytes (the image's descriptors and directories, 364 KiB of a medium of
// 1 MiB with Joliet) leaves room for one file of 600 KiB, not for two.
TEST_F(MediaBurnRun, FilesFillMediaByTheCapacity)
{
    // Each case gives the capacity in MiB, the file sizes in order, and the disc names expected on
    // each medium; files are f0, f1 and so on in the given order. For 700 MiB, 400 + 400 MiB do
    // not fit, so f1 opens the second medium and f2's 100 MiB joins it.
    struct Case {
        const char* what;
        int64_t capacityMiB;
        std::vector<int64_t> sizes;
        std::vector<std::vector<std::string>> media;
    };
    // The DVD case leaves 1 MiB beside a 4698 MiB file; the 1 MiB file still fits and the 2 MiB
    // one does not, so there the room besides the files is at most 1 MiB.
    for (const auto& c : std::vector<Case>{
             {"a medium full after the first", 700, {400 * MiB, 400 * MiB, 100 * MiB}, {{"f0"}, {"f1", "f2"}}},
             {"the room besides the files", 1, {600 * 1024, 600 * 1024, 10}, {{"f0"}, {"f1", "f2"}}},
             {"a DVD of 4,928,307,200 bytes", 4700, {4700 * MiB - 2 * MiB, MiB, 2 * MiB}, {{"f0", "f1"}, {"f2"}}},
             {"empty files are files", 1, {0, 0}, {{"f0", "f1"}}},
         }) {
        TMediaBurn& r = makeRun();
        r.Options.CapacityMiB = c.capacityMiB;
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            paths.push_back(sized("f" + std::to_string(i), c.sizes[i]));
        // makeRun gives each case a new run, so the split checked is this case's alone.
        EXPECT_TRUE(r.SplitBasketIntoMedia(paths)) << c.what;
        EXPECT_EQ(discNames(), c.media) << c.what;
        int64_t total = 0;
        for (const auto& m : r.Media()) {
            EXPECT_EQ(m.Data.FileCount, static_cast<int32_t>(m.Files.size()));
            total += m.Data.TotalSize;
        }
        // The media's TotalSize values add up to the bytes given, so no file is dropped or counted
        // twice across media.
        EXPECT_EQ(total, std::accumulate(c.sizes.begin(), c.sizes.end(), int64_t(0))) << c.what;
    }
}

TEST_F(MediaBurnRun, TheDiscViewerTakesItsRoomOnEveryMedium)
{
    // ViewerSize must equal autorun.inf plus the icon plus the whole discviewer folder, the three
    // things a disc with autorun carries besides the files.
    linkDiscViewer(folder.path());
    int64_t viewer = TMediaBurn::ViewerSize();
    EXPECT_GT(viewer, 1000000);
    int64_t shipped = FileSizeOf(folder.file("autorun.inf")) + FileSizeOf(folder.file("KX_Viewer.ico"));
    EXPECT_GT(shipped, 0);
    int64_t folderSize = 0;
    FolderSizeOf(binDir() + "/discviewer", folderSize);
    EXPECT_EQ(viewer, shipped + folderSize);

    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 200;
    // With the viewer 2 MiB are left, less what the image holds besides: room for the first, not the second.
    std::vector<std::string> paths = {sized("big", 198 * MiB - viewer), sized("small", 1900 * 1024)};
    ASSERT_TRUE(r.SplitBasketIntoMedia(paths));
    EXPECT_EQ(discNames().size(), 1u) << "without the viewer both fit";
    // The same paths are split again; the new split replaces the earlier media rather than adding
    // to them.
    r.Options.Autorun = true;
    ASSERT_TRUE(r.SplitBasketIntoMedia(paths));
    EXPECT_EQ(discNames(), (std::vector<std::vector<std::string>>{{"big"}, {"small"}}));
}

TEST_F(MediaBurnRun, NamesTakenTwiceOrKeptByTheDiscAreRenamed)
{
    TMediaBurn& r = makeRun();
    std::vector<std::string> paths;
    // Clashes are found case-insensitively and renamed with _N before the extension: IMG.DCM takes
    // _3 because img_2.dcm is used. DICOMDIR, autorun.inf and bin are taken from the start, so
    // even their first copies become _2, and Bin takes _3. A leading dot is no extension
    // (.hidden_2), and j/img_2.dcm meets the renamed img_2.dcm and becomes img_2_2.dcm.
    for (const char* name : {"a/img.dcm", "b/img.dcm", "c/IMG.DCM", "d/DICOMDIR", "e/autorun.inf", "f/bin",
             "g/Bin", "h/.hidden", "i/.hidden", "j/img_2.dcm"})
        paths.push_back(sized(name, 1));
    ASSERT_TRUE(r.SplitBasketIntoMedia(paths));
    EXPECT_EQ(discNames(), (std::vector<std::vector<std::string>>{{"img.dcm", "img_2.dcm", "IMG_3.DCM",
        "DICOMDIR_2", "autorun_2.inf", "bin_2", "Bin_3", ".hidden", ".hidden_2", "img_2_2.dcm"}}));
}

TEST_F(MediaBurnRun, GraftListsNameEachFileOnItsLineWithEscapes)
{
    TMediaBurn& r = makeRun();
    // At 1 MiB the 100 KiB and 600 KiB files exceed the roughly 660 KiB left beside the image's
    // overhead, so each gets a medium and a graft list of its own.
    r.Options.CapacityMiB = 1;
    std::string a = sized("x y/a=b\\c.dcm", 100 * 1024), b = sized("plain.dcm", 600 * 1024);
    ASSERT_TRUE(r.SplitBasketIntoMedia({a, b}));
    // '=' becomes '\=' and '\' becomes '\\' on the source side too; the '=' is replaced first, and
    // the '\=' it leaves does not match "\c", so each escape is applied once.
    std::string escapedA = replaced(replaced(a, "=", "\\="), "\\c", "\\\\c");
    // Only the file name goes on the disc: the "x y" folder is dropped, and the space needs no
    // escape.
    EXPECT_EQ(readFile(TMediaBurn::GraftListPath(0)), "/a\\=b\\\\c.dcm=" + escapedA + "\n");
    EXPECT_EQ(readFile(TMediaBurn::GraftListPath(1)), "/plain.dcm=" + b + "\n");
    EXPECT_EQ(TMediaBurn::GraftListPath(1), folder.file("pathlist-1.txt"));
    EXPECT_EQ(TMediaBurn::GraftLine("=\\", "/p=q\\r"), "/\\=\\\\=/p\\=q\\\\r");
}

TEST_F(MediaBurnRun, MissingFilesAndLineBreaksAreLeftOutAndNamed)
{
    TMediaBurn& r = makeRun();
    std::string kept = sized("kept.dcm", 5);
    std::string broken = sized("two\nlines.dcm", 5);
    fs::create_directory(files.file("sub"));
    // SplitIntoMedia takes names relative to a folder; a missing file, a name holding a line break
    // and a folder are each left out with a reason of their own, in the order given, while the
    // readable file still goes on.
    ASSERT_TRUE(r.SplitIntoMedia(files.path(), {"kept.dcm", "gone.dcm", "two\nlines.dcm", "sub"}));
    EXPECT_EQ(discNames(), (std::vector<std::vector<std::string>>{{"kept.dcm"}}));
    EXPECT_EQ(r.Media()[0].Files[0].Path, kept);
    // The missing file's reason is text 9786 filled with the system's words for ENOENT.
    const std::string gone = FillTextArgs(conf->LangText(9786), {std::generic_category().message(ENOENT)});
    EXPECT_EQ(r.LeftOff(), (std::vector<TLeftOff>{{files.file("gone.dcm"), gone},
        {broken, conf->LangText(10150)}, {files.file("sub"), conf->LangText(9787)}}));
    // The memo opens with text 5084 and lists each left-out path indented two spaces; the line
    // break is shown as the two characters \n so the entry stays on one memo line.
    EXPECT_THAT(host.memo, ElementsAre(conf->LangText(5084), "  " + files.file("gone.dcm") + ": " + gone,
        "  " + files.path() + "/two\\nlines.dcm: " + conf->LangText(10150),
        "  " + files.file("sub") + ": " + conf->LangText(9787)));

    host.memo.clear();
    // When nothing at all can go on, the split fails and leaves no media, with text 5083 as the
    // failure; the next check makes sure that text is not empty, so the comparison means
    // something.
    EXPECT_FALSE(r.SplitIntoMedia(files.path(), {"gone.dcm"}));
    EXPECT_TRUE(r.Media().empty());
    EXPECT_EQ(r.Failure(), conf->LangText(5083));
    EXPECT_FALSE(conf->LangText(5083).empty());
}

// A file goes on the media once, whatever paths name it; an instance received twice goes on once (the network
// window's run), while two files of one instance that the user gives are both the user's.
TEST_F(MediaBurnRun, EachFileGoesOnOnceAndAReceivedInstanceOnce)
{
    // The builder is the test's mkisofs script, so the automatic runs below finish without a real
    // image builder.
    fakeMkisofs();
    const std::string a = sized("a.dcm", 5);
    // A link to a.dcm is a third path to the same file and must not add a second copy.
    fs::create_symlink(a, files.file("link.dcm"));
    fs::copy_file(fixture("disc/sameuid/ct-a.dcm"), files.file("CT.1"));
    fs::copy_file(fixture("disc/sameuid/ct-b.dcm"), files.file("CT.2"));
    struct Case {
        const char* what;
        bool received;
        std::vector<std::string> names;
        std::vector<std::string> onMedium;
    };
    // The disc name kept is that of the first path given, a.dcm rather than link.dcm, and for the
    // received instance that of CT.1, the first given.
    for (const auto& c : std::vector<Case>{{"one file by three paths", false, {"a.dcm", "a.dcm", "link.dcm"}, {"a.dcm"}},
             {"two files of one instance from the user", false, {"CT.1", "CT.2"}, {"CT.1", "CT.2"}},
             {"one instance received twice", true, {"CT.1", "CT.2", "CT.1"}, {"CT.1"}}}) {
        SCOPED_TRACE(c.what);
        host.reset();
        TMediaBurn& r = makeRun();
        TAutomaticRun automatic{r.Options, false, false, files.file("out") + "/"};
        // OneFilePerInstance is what tells the received-files run from the user's: without it the
        // same two CT files are both kept.
        automatic.OneFilePerInstance = c.received;
        bool started = false;
        // StartAutomaticRun is called on the GUI thread and returns once the run is under way;
        // waitForEnd then waits for the host's runEnded.
        onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), c.names); });
        ASSERT_TRUE(started);
        ASSERT_TRUE(host.waitForEnd());
        EXPECT_TRUE(host.succeeded) << host.failure;
        EXPECT_EQ(discNames(), std::vector<std::vector<std::string>>{c.onMedium});
        EXPECT_TRUE(r.LeftOff().empty());
    }
    // The shipped settings turn the instance check on for received files and off for backups.
    EXPECT_TRUE(TMediaBurn::ReceivedFilesRunSettings(*conf).OneFilePerInstance);
    EXPECT_FALSE(TMediaBurn::BackupRunSettings(*conf).OneFilePerInstance);
}

// A file genisoimage goes on without (it could not read it once the split had) is named with genisoimage's words,
// is on the medium no more, and so is never recorded as backed up.
TEST_F(MediaBurnRun, AFileGenisoimageLeavesOutIsNamedAndNotRecorded)
{
    TMediaBurn& r = makeRun();
    const std::string a = sized("a.dcm", 5), b = sized("b.dcm", 5);
    const std::string said = "genisoimage: Permission denied. File " + b + " is not readable - ignoring";
    // This mkisofs prints genisoimage's not-readable warning for b to standard error and still
    // writes the image; with no exit line the script ends with the status of its last echo, so the
    // build itself succeeds.
    writeScript(folder.file("mkisofs"),
        "case \" $* \" in *' -print-size '*) echo 1; exit 0 ;; esac\n"
        "while [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
        "echo '" + said + "' >&2\n"
        "echo image > \"$out\"\n");
    std::vector<std::vector<std::string>> recorded;
    // The callback copies the medium's paths at the moment it is called, so it shows the file list
    // as it was when the medium was recorded.
    r.MediumBackedUp = [&](int k) {
        recorded.emplace_back();
        for (const TMediumFile& f : r.Media()[static_cast<size_t>(k)].Files)
            recorded.back().push_back(f.Path);
    };
    TAutomaticRun automatic{r.Options, true, false, files.file("out") + "/"};
    bool started = false;
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), {"a.dcm", "b.dcm"}); });
    ASSERT_TRUE(started);
    ASSERT_TRUE(host.waitForEnd());
    // The run succeeds, yet failure holds a report: text 10153 filled with the count 1, then the
    // file and genisoimage's words; the same text is shown once as a message and in the memo.
    EXPECT_TRUE(host.succeeded) << host.failure;
    const std::string why = FillTextArgs(conf->LangText(10151), {said});
    EXPECT_EQ(r.LeftOff(), (std::vector<TLeftOff>{{b, why}}));
    EXPECT_EQ(recorded, std::vector<std::vector<std::string>>{{a}});
    EXPECT_EQ(host.failure, FillTextArgs(conf->LangText(10153), {"1"}) + "\n" + b + ": " + why);
    EXPECT_THAT(messages.texts(), ElementsAre(host.failure));
    EXPECT_TRUE(memoHas("  " + b + ": " + why));
}

// ---- Settings file, names and command lines --------------------------------------------------------------

TEST_F(MediaBurnRun, TheSettingsFileHasItsEightLinesEndedByCrLf)
{
    TMediaBurnOptions o;
    // A carriage return and line feed inside a value are removed, so "SYSI=evil" stays part of
    // PUBL and cannot become a line of its own.
    o.Publisher = "Pub\r\nSYSI=evil";
    o.Preparer = "Prep";
    o.System = "Sys";
    o.VolumeSet = "Vol";
    o.Copyright = "Copy";
    o.Abstract = "Abs\n";
    o.Bibliographic = "Bib";
    TMediaBurn::WriteMkisofsrc(o);
    // Fixed order PUBL, PREP, APPI, SYSI, VOLS, COPY, ABST, BIBL, each ended by CR LF; APPI does
    // not come from the options, and Abstract's trailing line feed is dropped.
    EXPECT_EQ(readFile(folder.file(".mkisofsrc")),
        "PUBL=PubSYSI=evil\r\nPREP=Prep\r\nAPPI=Tavro Image Viewer (C)\r\nSYSI=Sys\r\nVOLS=Vol\r\nCOPY=Copy\r\n"
        "ABST=Abs\r\nBIBL=Bib\r\n");
}

// Labels are names: a '/' or '\' is a character of the name, the volume label is at most 32 bytes, a medium's
// number goes into its label and its image's name, and an image never replaces a file.
TEST_F(MediaBurnRun, LabelsAreNamesOfAtMost32BytesAndCarryTheMediumsNumber)
{
    // Fewer than 32 characters fit in 32 bytes: the cut falls before the 'ö' that would straddle the limit.
    const std::string umlauts = "\u00dcber \u00c4rzte f\u00fcr M\u00fcller und S\u00f6hne GmbH";
    // A number of -1 means no medium number. The label keeps '/' and '\' and loses line breaks;
    // the file name turns each slash into '-', and a name that would be empty or start with '.'
    // gets a leading '_': "" gives "_.iso", "../escape" gives "_..-escape.iso". With a number the
    // label is cut first so "-N" still fits: 40 A's and 12 give 29 A's plus "-12", 32 bytes.
    struct Case {
        std::string label;
        int number;
        std::string volume, file;
    };
    for (const auto& c : std::vector<Case>{
             {"New", -1, "New", "New.iso"},
             {"New", 2, "New-2", "New-2.iso"},
             {"CT 15/12/2026", -1, "CT 15/12/2026", "CT 15-12-2026.iso"},
             {"../escape", -1, "../escape", "_..-escape.iso"},
             {"a\\b\nc", -1, "a\\bc", "a-bc.iso"},
             {"", -1, "", "_.iso"},
             {".hidden", 0, ".hidden-0", "_.hidden-0.iso"},
             {umlauts, -1, umlauts.substr(0, 31), umlauts.substr(0, 31) + ".iso"},
             {std::string(40, 'A'), 12, std::string(29, 'A') + "-12", std::string(29, 'A') + "-12.iso"}}) {
        std::string volume = TMediaBurn::VolumeLabel(c.label, c.number);
        EXPECT_EQ(volume, c.volume) << c.label;
        EXPECT_LE(volume.size(), 32u) << c.label;
        EXPECT_EQ(TMediaBurn::IsoFileName(volume), c.file) << c.label;
    }
    EXPECT_GT(umlauts.size(), 32u) << "the case is one of more than 32 bytes";
    writeFile(files.file("New.iso"), "kept");
    writeFile(files.file("New (2).iso"), "kept too");
    // FreeIsoPath counts on from (2) to the first name not taken: New.iso and New (2).iso exist,
    // so New (3).iso.
    EXPECT_EQ(TMediaBurn::FreeIsoPath(files.path(), "New"), files.file("New (3).iso"));
    // The label's slashes become '-' here too, so the name stays in the folder.
    EXPECT_EQ(TMediaBurn::FreeIsoPath(files.path(), "CT 15/12"), files.file("CT 15-12.iso"));
    // On this platform a path is returned unchanged.
    EXPECT_EQ(TMediaBurn::ToCygwinPath("/x/temp/New.iso"), "/x/temp/New.iso");
}

// A hostile label in a folder with an image of the same name: the new image goes beside it, inside the folder.
TEST_F(MediaBurnRun, HostileAndLongLabelsStayInsideTheChosenFolderAndReplaceNothing)
{
    TempDir top;
    const std::string chosen = top.file("chosen/");
    // Files a label could reach if it were used as a path: one above the chosen folder, and one
    // inside it that already has the CT label's file name.
    fs::create_directories(chosen);
    writeFile(top.file("escape.iso"), "outside, kept");
    writeFile(chosen + "CT 15-12-2026.iso", "an older image, kept");
    const std::string umlauts = "\u00dcber \u00c4rzte f\u00fcr M\u00fcller und S\u00f6hne GmbH";
    // No mkisofs script is written here, so the images are built for real and isoinfo can read
    // their volume ids; each label gets a new run and a reset host.
    for (const std::string& label : std::vector<std::string>{"../escape", "CT 15/12/2026", umlauts}) {
        TMediaBurn& r = makeRun();
        r.Options.IncludeDicomdir = false;
        r.Options.Autorun = false;
        r.Options.Label = label;
        host.reset();
        onGui([&] { r.CreateIsoImages({fixture("disc/awkward/CT small.dcm")}, chosen); });
        ASSERT_TRUE(host.waitForEnd());
        ASSERT_TRUE(host.succeeded) << label << ": " << host.failure;
        const std::string iso = r.Media()[0].Data.IsoPath;
        EXPECT_EQ(fs::path(iso).parent_path().string() + "/", chosen) << label;
        // The umlaut label is cut to 31 bytes in the volume, so only the other two are compared
        // whole.
        if (label != umlauts) {
            EXPECT_THAT(run({"isoinfo", "-d", "-i", iso}).out, HasSubstr("Volume id: " + label + "\n")) << label;
        }
    }
    EXPECT_EQ(readFile(top.file("escape.iso")), "outside, kept");
    EXPECT_EQ(readFile(chosen + "CT 15-12-2026.iso"), "an older image, kept");
    EXPECT_THAT(namesIn(top.path()), ElementsAre("chosen", "escape.iso"));
    // The CT label's image goes beside the older one as "(2)".
    EXPECT_THAT(namesIn(chosen), testing::UnorderedElementsAre("CT 15-12-2026.iso", "CT 15-12-2026 (2).iso",
        "_..-escape.iso", TMediaBurn::IsoFileName(TMediaBurn::VolumeLabel(umlauts, -1))));
}

TEST_F(MediaBurnRun, VolumeTextsThatReadZeroAreLeftUnset)
{
    TMediaBurnOptions o;
    o.Publisher = "0";
    o.Preparer = "Radiology";
    o.System = "";
    o.Copyright = "0";
    TMediaBurn::WriteMkisofsrc(o);
    EXPECT_EQ(readFile(TMediaBurn::MkisofsrcPath()), "PREP=Radiology\r\nAPPI=Tavro Image Viewer (C)\r\n");
}

TEST_F(MediaBurnRun, TheIsoBuilderCommandFollowsTheOptions)
{
    TMediaBurn& r = makeRun();
    ASSERT_TRUE(r.SplitBasketIntoMedia({sized("a.dcm", 1)}));
    // One medium is split first so MkisofsCommand(0) has a graft list to name; the expected
    // program is the one FindProgram picks in the program folder.
    std::string mkisofs = FindProgram("mkisofs", AppFolder);
    struct Case {
        const char* what;
        std::function<void(TMediaBurnOptions&)> set;
        std::vector<std::string> middle; // between the character set and -graft-points
        // Defaults expected unless a case says otherwise: ISO level 1 and utf-8.
        std::string level = "1", charset = "utf-8";
    };
    // IsoLevelIndex counts from 0 (2 gives level 3), and an index past the end gives level 4;
    // CharsetIndex 36 gives iso8859-1, and 99, outside the list, gives utf-8. Turning Joliet off
    // drops -joliet-long as well, while -r stays in every case.
    for (const auto& c : std::vector<Case>{
             {"defaults", [](TMediaBurnOptions&) {}, {"-r", "-J", "-joliet-long"}},
             {"no long names", [](TMediaBurnOptions& o) { o.JolietLongNames = false; }, {"-r", "-J"}},
             {"no Joliet: Rock Ridge all the same", [](TMediaBurnOptions& o) { o.Joliet = false; }, {"-r"}},
             {"no Joliet, autorun", [](TMediaBurnOptions& o) { o.Joliet = false; o.Autorun = true; }, {"-r"}},
             {"UDF, level 3, latin-1", [](TMediaBurnOptions& o) { o.Udf = true; o.IsoLevelIndex = 2; o.CharsetIndex = 36; },
                 {"-r", "-J", "-joliet-long", "-udf"}, "3", "iso8859-1"},
             {"level out of range", [](TMediaBurnOptions& o) { o.IsoLevelIndex = 9; o.CharsetIndex = 99; },
                 {"-r", "-J", "-joliet-long"}, "4", "utf-8"},
         }) {
        r.Options = TMediaBurnOptions{};
        r.Options.Autorun = false;
        // A label that starts with '-' must still be the single argument after -V.
        r.Options.Label = "-Label one";
        c.set(r.Options);
        CommandLine want{mkisofs, "-V", "-Label one", "-iso-level", c.level, "-input-charset", c.charset};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        // The image path after -o is blanked on both sides, since only the command's shape is
        // compared.
        want.insert(want.end(), {"-graft-points", "-path-list", folder.file("pathlist-0.txt"), "-gui", "-o", ""});
        CommandLine got = r.MkisofsCommand(0);
        got.back() = "";
        EXPECT_EQ(got, want) << c.what;
        // The settings file reaches the builder only through this one environment entry.
        EXPECT_EQ(got.Environment, std::vector<std::string>{"MKISOFSRC=" + folder.file(".mkisofsrc")});
    }
}

TEST_F(MediaBurnRun, TheWriteCommandFollowsTheOptionsAndTheDrive)
{
    struct Case {
        const char* what;
        std::function<void(TWriteOptions&, TMediaBurnOptions&)> set;
        std::vector<std::string> options; // between dev= and the image
        std::string prcap = kPrcapWriterOutput;
    };
    // Two drive reports edited from the recorded one: one without burn-free support, one without
    // ejection.
    std::string noBurnFree = replaced(kPrcapWriterOutput, "Does support Buffer-Underrun-Free", "Does not support "
        "Buffer-Underrun-Free");
    std::string noEject = replaced(kPrcapWriterOutput, "Does support ejection", "Does not support ejection");
    auto none = [](TWriteOptions&, TMediaBurnOptions&) {};
    // FifoSizeMiB " 4" and "-x" add no fs=, while "8" gives fs=8m. Burn-free is
    // driveropts=burnfree, noburnfree when BufferProtection is off, and absent when the drive
    // lacks it. WriteModeCode 0, 1, 2 and 5 give -sao, -tao, -tao with pregap=0, and -raw96p.
    for (const auto& c : std::vector<Case>{
             {"defaults", none, {"-eject", "-sao", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
             {"FIFO 4", [](TWriteOptions& w, TMediaBurnOptions&) { w.FifoSizeMiB = " 4"; },
                 {"-eject", "-sao", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
             {"FIFO 8", [](TWriteOptions& w, TMediaBurnOptions&) { w.FifoSizeMiB = "8"; },
                 {"fs=8m", "-eject", "-sao", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
             {"FIFO not a number", [](TWriteOptions& w, TMediaBurnOptions&) { w.FifoSizeMiB = "-x"; },
                 {"-eject", "-sao", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
             {"no buffer protection", [](TWriteOptions& w, TMediaBurnOptions&) { w.BufferProtection = false; },
                 {"-eject", "-sao", "driveropts=noburnfree", "-pad", "speed=40", "-data"}},
             {"drive without burn-free", none, {"-eject", "-sao", "-pad", "speed=40", "-data"}, noBurnFree},
             {"drive that cannot eject", none, {"-sao", "driveropts=burnfree", "-pad", "speed=40", "-data"}, noEject},
             {"simulate, TAO, no pad, no fixate, multi-session, no speed",
                 [](TWriteOptions& w, TMediaBurnOptions& o) {
                     // Simulate gives -dummy where -eject stood, Fixate off gives -nofix,
                     // PadTracks off drops -pad, an empty Speed drops speed=, and IsoFormatIndex 1
                     // writes -multi instead of -data.
                     w.Simulate = true; w.Eject = false; w.WriteModeCode = 1; w.PadTracks = false; w.Fixate = false;
                     w.Speed = {}; o.IsoFormatIndex = 1; },
                 {"-dummy", "-tao", "driveropts=burnfree", "-nofix", "-multi"}},
             {"TAO without pre-gap", [](TWriteOptions& w, TMediaBurnOptions&) { w.WriteModeCode = 2; },
                 {"-eject", "-tao", "pregap=0", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
             {"raw modes", [](TWriteOptions& w, TMediaBurnOptions&) { w.WriteModeCode = 5; },
                 {"-eject", "-raw96p", "driveropts=burnfree", "-pad", "speed=40", "-data"}},
         }) {
        // Assigned before makeRun so this case's run is built over this case's drive report.
        devices = recordedDevices(c.prcap);
        TMediaBurn& r = makeRun();
        r.Options.CapacityMiB = 1;
        // At 1 MiB the first 600 KiB file fills a medium, and the second shares one with the
        // 1-byte file.
        ASSERT_TRUE(r.SplitBasketIntoMedia({sized("a", 600 * 1024), sized("b", 600 * 1024), sized("c", 1)}));
        r.IsoFolder = files.path() + "/";
        r.Write.RecorderDevice = 1;
        TListItems speeds;
        devices.FillWriteSpeeds(1, speeds, true);
        // The first speed the writer's report offers, which every case expects as speed=40.
        r.Write.Speed = speeds.front();
        r.Write.WriteModeCode = 0;
        c.set(r.Write, r.Options);
        CommandLine want{FindProgram("cdrecord", AppFolder), "-v", "dev=1,0,0"};
        want.insert(want.end(), c.options.begin(), c.options.end());
        want.push_back("");
        CommandLine got = r.CdrecordCommand(2);
        EXPECT_EQ(got.back(), "") << "the image is named once the build has begun";
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST_F(MediaBurnRun, TheWriteProgressStepsWithTheTransferTime)
{
    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 700;
    // One 70 MiB file, so the interval formula in the comment below has 71680 KiB to transfer.
    ASSERT_TRUE(r.SplitBasketIntoMedia({sized("a", 70 * MiB)}));
    struct Case {
        const char* speed;
        int interval;
    };
    // 71680 KiB at 7056 kB/s: t = 10.16 s, (5 + 10.16 + 25) / 100 s = 401 ms; at 150 kB/s: t = 477.87 s,
    // (238 + 477.87 + 25) / 100 s = 7408 ms. A speed that cannot be read counts as 150 kB/s.
    for (auto c : std::initializer_list<Case>{{"7056 kB/s (CD: 40x, DVD: 5x)", 401}, {"150 kB/s (CD: 1x, DVD: 0x)", 7408},
             {"", 7408}, {"fast", 7408}}) {
        // The speed's text is what the interval follows: the number it starts with is read as
        // kB/s, and text that starts with none falls back to 150 kB/s.
        r.Write.Speed = {c.speed, 1};
        EXPECT_EQ(r.WriteTimerInterval(1), c.interval) << c.speed;
    }
}

TEST_F(MediaBurnRun, TheProjectSizeAndTheMediaNeeded)
{
    struct Case {
        int64_t bytes;
        int files;
        int64_t capacity;
        const char* size;
        int media;
    };
    // SizeText rounds to two decimals and drops them for whole values: 12949340 bytes are 12.35
    // MiB, and 734003199 bytes still read 700. MediaNeeded here is one more than the whole
    // capacities the bytes fill: exactly 700 MiB needs 2, one byte less needs 1, and five full
    // 4470 MiB media need 6. ContentText reads "N File" for every count, 0 included.
    for (auto c : std::initializer_list<Case>{{0, 0, 700, "0 MiB (0 Bytes)", 1},
             {12949340, 3, 700, "12.35 MiB (12949340 Bytes)", 1}, {734003200, 2, 700, "700 MiB (734003200 Bytes)", 2},
             {734003199, 2, 700, "700 MiB (734003199 Bytes)", 1}, {5 * 4470 * MiB, 9, 4470, "22350 MiB (23435673600 Bytes)", 6}}) {
        TProjectSize s = TMediaBurn::CalculateSize(c.bytes, c.files, c.capacity);
        EXPECT_EQ(s.SizeText, c.size);
        EXPECT_EQ(s.ContentText, std::to_string(c.files) + " File");
        EXPECT_EQ(s.MediaNeeded, c.media) << c.bytes;
    }
}

TEST_F(MediaBurnRun, WriteModesFromTheDrivesModes)
{
    auto codes = [](const std::string& modes) {
        std::vector<int32_t> c;
        for (const auto& item : TMediaBurn::WriteModes(modes))
            c.push_back(item.Value);
        return c;
    };
    // Eight words give six codes, 0 to 5, and the three words of the second line give only code 3,
    // so codes do not follow the words one to one.
    EXPECT_THAT(codes("TAO PACKET SAO SAO/R96P SAO/R96R RAW/R16 RAW/R96P RAW/R96R "), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_THAT(codes("PACKET SAO/R96P RAW/R96R "), ElementsAre(3));
    EXPECT_THAT(codes(""), ElementsAre());
    // The SAO entry, first when the drive offers SAO, carries language text 5012.
    EXPECT_EQ(TMediaBurn::WriteModes("SAO ").front().Text, conf->LangText(5012));
}

TEST_F(MediaBurnRun, AutomaticRunsTakeTheirSettings)
{
    // The settings are stored as strings, so each is parsed: threshold "4470" becomes CapacityMiB
    // 4470, "2" becomes IsoLevelIndex 2.
    conf->SetLocalDbThreshold("4470");
    conf->SetLocalDbBackupFolder("backup");
    conf->SetLocalDbBackupIsoLevel("2");
    conf->SetLocalDbBackupIsoCharset("99");
    conf->SetLocalDbBackupJoliet(false);
    conf->SetLocalDbBackupJolietLongNames(true);
    conf->SetLocalDbBackupPublisher("Radiology");
    conf->SetLocalDbThresholdActive(true);
    conf->SetLocalDbThresholdActiveIso(true);
    TAutomaticRun backup = TMediaBurn::BackupRunSettings(*conf);
    EXPECT_EQ(backup.Options.CapacityMiB, 4470);
    EXPECT_EQ(backup.Options.IsoLevelIndex, 2);
    EXPECT_EQ(backup.Options.CharsetIndex, -1) << "an index outside the list: the system's entry";
    EXPECT_FALSE(backup.Options.Joliet);
    EXPECT_TRUE(backup.Options.JolietLongNames);
    EXPECT_EQ(backup.Options.Publisher, "Radiology");
    EXPECT_TRUE(backup.BackupRun);
    EXPECT_TRUE(backup.WriteAfterBuild) << "discs win when both are on";
    // A relative backup folder is taken under the program folder and ends in '/'.
    EXPECT_EQ(backup.IsoFolder, folder.file("backup/"));
    EXPECT_EQ(backup.Options.Label, "Backup") << "the shipped label";
    conf->SetLocalDbThresholdActive(false);
    EXPECT_FALSE(TMediaBurn::BackupRunSettings(*conf).WriteAfterBuild);
    conf->SetLocalDbBackupIsoFormat("x");
    // An ISO format that is not a number makes BackupRunSettings throw rather than fall back.
    EXPECT_THROW(TMediaBurn::BackupRunSettings(*conf), std::exception);

    conf->SetStorescpMakeIsoOnAssociationLabel("Received");
    conf->SetStorescpMakeIsoOnAssociationIsoCharset("35");
    // Without a stored capacity the received-files run uses 700 MiB, and its folder defaults to
    // iso/ in the program folder.
    TAutomaticRun received = TMediaBurn::ReceivedFilesRunSettings(*conf);
    EXPECT_EQ(received.Options.CapacityMiB, 700);
    EXPECT_EQ(received.Options.CharsetIndex, 35);
    EXPECT_FALSE(received.BackupRun);
    EXPECT_FALSE(received.WriteAfterBuild);
    EXPECT_EQ(received.IsoFolder, folder.file("iso/"));
    // Stored empty, the label and the folder are their visible defaults, never a hidden ".iso".
    conf->SetStorescpMakeIsoOnAssociationLabel(" ");
    conf->SetStorescpMakeIsoOnAssociationFolder("");
    received = TMediaBurn::ReceivedFilesRunSettings(*conf);
    // A label of blanks counts as unset and takes the shipped label.
    EXPECT_EQ(received.Options.Label, "Ricevute");
    EXPECT_EQ(received.IsoFolder, folder.file("iso/"));
}

// ---- Runs over stand-in programs --------------------------------------------------------------------------

TEST_F(MediaBurnRun, AnIsoRunBuildsEveryMediumRecordsBackupsAndEnds)
{
    // A backup run whose images the mkisofs script builds into out/, with autorun on and the small
    // viewer in the program folder; its media are recorded once their images are built.
    fakeMkisofs();
    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 1;
    r.Options.Autorun = true;
    writeSmallDiscViewer(folder.path());
    std::vector<int> recorded;
    r.MediumBackedUp = [&](int k) { recorded.push_back(k); };
    std::string out = files.file("out");
    TAutomaticRun automatic{r.Options, true, false, out + "/"};
    automatic.Options.Label = "Backup";
    automatic.Options.CapacityMiB = 1;
    // With the viewer and what the image holds besides, a medium has room for one of the two.
    std::vector<std::string> names = {fs::path(sized("one", 300 * 1024)).filename(), "two"};
    sized("two", 200 * 1024);
    bool started = false;
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), names); });
    ASSERT_TRUE(started);
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_TRUE(host.succeeded) << host.failure;
    // Both media are recorded, in order, once their images are built.
    EXPECT_THAT(recorded, ElementsAre(0, 1));
    ASSERT_EQ(r.Media().size(), 2u);
    EXPECT_EQ(r.Media()[1].Data.IsoPath, out + "/Backup-1.iso");
    EXPECT_EQ(readFile(out + "/Backup-0.iso"), "image\n");
    EXPECT_TRUE(mainWindow.waitFor([](const auto& m) { return !m.empty(); }));
    EXPECT_TRUE(burnFinishedSent());
    // Progress from the lines, full at each end.
    EXPECT_THAT(host.progressValues, ElementsAre(0, 10, 55, 100, 0, 10, 55, 100));
    // Text 5042 appears once per image built.
    EXPECT_EQ(std::count(host.memo.begin(), host.memo.end(), conf->LangText(5042)), 2);
    std::vector<std::string> args = linesOf(readFile(folder.file("mkisofs.args")));
    // Two builds, two lines each: the arguments, then MKISOFSRC.
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], "MKISOFSRC=" + folder.file(".mkisofsrc"));
    // The media of a set are numbered in their labels as in their images' names.
    EXPECT_THAT(args[0], testing::StartsWith("-V Backup-0 "));
    EXPECT_THAT(args[2], testing::StartsWith("-V Backup-1 "));
    // With autorun the viewer goes in each graft list.
    EXPECT_EQ(linesOf(readFile(TMediaBurn::GraftListPath(1))),
        (std::vector<std::string>{"/two=" + files.file("two"), "/autorun.inf=" + folder.file("autorun.inf"),
            "/bin/=" + folder.file("discviewer/"), "/bin/KX_Viewer.ico=" + folder.file("KX_Viewer.ico")}));
}

TEST_F(MediaBurnRun, AFailedImageEndsTheRunWithoutRecordOrWrite)
{
    fakeCdrecord(0);
    struct Case {
        const char* what;
        int exitCode;
        bool writeImage;
    };
    // Two ways a build fails: a non-zero exit, and a zero exit that leaves no image file; both
    // must end the run the same way.
    for (auto c : std::initializer_list<Case>{{"exit code", 2, true}, {"no image", 0, false}}) {
        fakeMkisofs(c.exitCode, c.writeImage);
        // The end flag is cleared by hand so waitForEnd waits for this case's run.
        host.ended = false;
        messages.messages.clear();
        TMediaBurn& r = makeRun();
        r.Write.RecorderDevice = 1;
        bool recorded = false;
        // A backup run, so a successful image would be reported through MediumBackedUp; the flag
        // must stay false.
        r.BackupRun = true;
        r.MediumBackedUp = [&](int) { recorded = true; };
        std::string file = sized("a.dcm", 100);
        onGui([&] { r.BurnDisks({file}); });
        ASSERT_TRUE(host.waitForEnd()) << c.what;
        EXPECT_FALSE(host.succeeded) << c.what;
        EXPECT_THAT(host.failure, HasSubstr(conf->LangText(5080))) << c.what;
        if (c.exitCode) {
            EXPECT_THAT(host.failure, HasSubstr("Something went wrong")) << c.what;
        }
        EXPECT_FALSE(recorded) << c.what;
        EXPECT_TRUE(recorderWrites().empty()) << c.what;
        EXPECT_THAT(messages.texts(), ElementsAre(host.failure));
        EXPECT_FALSE(burnFinishedSent()) << "the open window stays for another try";
        // BurnDisks builds its images in the program folder's temp folder rather than a chosen
        // one.
        EXPECT_TRUE(fs::path(r.Media()[0].Data.IsoPath).parent_path() == fs::path(folder.file("temp"))) << c.what;
    }
}

TEST_F(MediaBurnRun, DiscsAreWrittenOneAfterTheOtherAskingBeforeEach)
{
    fakeMkisofs();
    struct Case {
        MessageAnswer answer;
        size_t writes;
        int lastProgress;
    };
    // Ok at each question writes all three discs; Cancel at the first question, asked before disc
    // 2, stops after one write.
    for (auto c : std::initializer_list<Case>{{MessageAnswer::Ok, 3, 100}, {MessageAnswer::Cancel, 1, 100}}) {
        fakeCdrecord(0);
        fs::remove(folder.file("cdrecord.args"));
        for (int k = 0; k < 3; ++k) // as the next start empties the temporary folder
            fs::remove(folder.file("temp/Disc-" + std::to_string(k) + ".iso"));
        host.reset();
        // A new sink answering this case's way replaces the fixture's.
        messages = RecordingMessageSink(c.answer);
        TMediaBurn& r = makeRun();
        r.Options.CapacityMiB = 1;
        r.Options.Label = "Disc";
        r.Write.RecorderDevice = 1;
        r.Write.Speed = {"7056 kB/s (CD: 40x, DVD: 5x)", 40};
        r.Write.WriteModeCode = 0;
        // A backup medium counts as made once its disc is written, not when its image is built.
        std::vector<int> recorded;
        r.BackupRun = true;
        r.MediumBackedUp = [&](int k) { recorded.push_back(k); };
        // Three 600 KiB files at 1 MiB make three media.
        std::vector<std::string> paths = {sized("a", 600 * 1024), sized("b", 600 * 1024), sized("c", 600 * 1024)};
        onGui([&] { r.BurnDisks(paths); });
        ASSERT_TRUE(host.waitForEnd());
        EXPECT_TRUE(host.succeeded) << host.failure;
        std::vector<std::string> writes = recorderWrites();
        ASSERT_EQ(writes.size(), c.writes);
        EXPECT_EQ(recorded.size(), c.writes);
        for (size_t i = 0; i < recorded.size(); ++i)
            EXPECT_EQ(recorded[i], static_cast<int>(i));
        for (size_t i = 0; i < writes.size(); ++i)
            EXPECT_THAT(writes[i], testing::EndsWith(folder.file("temp/Disc-" + std::to_string(i) + ".iso")));
        // One question per disc after the first; the first question is text 5071, " 2 ", text 5072
        // and "3", naming disc 2 and the count 3.
        EXPECT_EQ(messages.messages.size(), c.writes == 3 ? 2u : 1u);
        EXPECT_EQ(messages.messages.front().text, conf->LangText(5071) + " 2 " + conf->LangText(5072) + "3");
        EXPECT_TRUE(memoHas(conf->LangText(5074)));
        // Text 5073 appears only when the user cancelled.
        EXPECT_EQ(memoHas(conf->LangText(5073)), c.writes == 1);
        EXPECT_EQ(std::count(host.memo.begin(), host.memo.end(), conf->LangText(5044)), c.writes == 1 ? 2 : 3);
        ASSERT_FALSE(host.timer.empty());
        // The first timer call turns it on at WriteTimerInterval(1), and the last turns it off.
        EXPECT_EQ(host.timer.front(), std::make_pair(true, r.WriteTimerInterval(1)));
        EXPECT_EQ(host.timer.back().first, false);
        EXPECT_EQ(host.progressValues.back(), c.lastProgress);
        EXPECT_TRUE(mainWindow.waitFor([](const auto& m) { return !m.empty(); }));
    }
}

TEST_F(MediaBurnRun, AFailedWriteEndsTheRunWithItsReason)
{
    fakeMkisofs();
    // The recorder exits 1 on its first write and prints wodim's no-disk line; the run must stop
    // there, with that line in its failure.
    fakeCdrecord(1);
    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 1;
    r.Write.RecorderDevice = 1;
    std::vector<std::string> paths = {sized("a", 600 * 1024), sized("b", 600 * 1024)};
    onGui([&] { r.BurnDisks(paths); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_FALSE(host.succeeded);
    EXPECT_THAT(host.failure, HasSubstr(conf->LangText(5081)));
    EXPECT_THAT(host.failure, HasSubstr("No disk / Wrong disk!"));
    EXPECT_FALSE(memoHas(conf->LangText(5044)));
    // Of two media only the first is written.
    EXPECT_EQ(recorderWrites().size(), 1u);
    // The failure is shown once, as a warning.
    EXPECT_TRUE(messages.messages.size() == 1 && messages.messages[0].kind == MessageKind::Warning);
}

// A file that fits no medium, even alone, stops the split before any medium or graft list is made, and the
// failure names it with its size and the room of an empty medium.
TEST_F(MediaBurnRun, AFileNoMediumHoldsIsNamedAndNothingIsMade)
{
    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 1;
    // Removed first so the check below proves the failed split created no list.
    fs::remove(TMediaBurn::GraftListPath(0));
    // exact is 1 MiB and fails because the image's own overhead is taken from the medium too;
    // larger is 2 MiB; fits takes 600 KiB and must not be named.
    std::string fits = sized("fits", 600 * 1024), exact = sized("exact", MiB), larger = sized("larger", 2 * MiB);
    EXPECT_FALSE(r.SplitBasketIntoMedia({fits, exact, larger}));
    EXPECT_TRUE(r.Media().empty());
    EXPECT_FALSE(fs::exists(TMediaBurn::GraftListPath(0)));
    EXPECT_THAT(r.Failure(), testing::StartsWith(conf->LangText(5088)));
    // The room of an empty medium in bytes, which the failure quotes after each file's size.
    const int64_t room = MiB - r.EmptyMediumSpace().Bytes();
    EXPECT_GT(room, 600 * 1024);
    EXPECT_THAT(r.Failure(), HasSubstr(exact + ": " + std::to_string(MiB) + " "));
    EXPECT_THAT(r.Failure(), HasSubstr(" " + std::to_string(room)));
    EXPECT_THAT(r.Failure(), HasSubstr(larger + ": "));
    EXPECT_THAT(r.Failure(), testing::Not(HasSubstr(fits)));
}

// When the image builder counts more than the medium holds (a DICOMDIR larger than its room), the last files move
// on to the next medium, a new one after the last, until each image fits; the moved files keep names of their
// own on the next medium. An image larger than its medium all the same ends the run before it is written or
// recorded.
TEST_F(MediaBurnRun, FilesMoveOnUntilTheBuildersCountFitsAndAnImageTooLargeEndsTheRun)
{
    fakeMkisofs();
    // The stand-in counts 100 sectors a graft line: a medium of 1 MiB (512 sectors) takes five lines.
    writeFile(folder.file("sectors-per-line"), "100\n");
    TMediaBurn& r = makeRun();
    r.Options.CapacityMiB = 1;
    std::vector<int> recorded;
    r.MediumBackedUp = [&](int k) { recorded.push_back(k); };
    // Nine files of 10 bytes, one medium by the split; the last has the name of the first.
    std::vector<std::string> all;
    // Names f0 to f7 over folders d0 and d1, then other/f0, whose name clashes with d0/f0 on the
    // first medium.
    for (int i = 0; i < 8; ++i)
        all.push_back("d" + std::to_string(i % 2) + "/f" + std::to_string(i));
    all.push_back("other/f0");
    for (const std::string& name : all)
        sized(name, 10);
    bool started = false;
    TAutomaticRun automatic{r.Options, true, false, files.file("out") + "/"};
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), all); });
    ASSERT_TRUE(started);
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_TRUE(host.succeeded) << host.failure;
    // Nine lines make 900 sectors, over the 512; the first five lines make 500 and fit, so four
    // files move to a new medium, reported once by text 5090 with 4.
    ASSERT_EQ(r.Media().size(), 2u);
    EXPECT_EQ(r.Media()[0].Files.size(), 5u);
    EXPECT_EQ(r.Media()[1].Files.size(), 4u);
    EXPECT_EQ(r.Media()[0].Data.FileCount, 5);
    EXPECT_EQ(r.Media()[1].Data.TotalSize, 40);
    // The builder's count, 500 sectors of 2048 bytes, is kept as the image size.
    EXPECT_EQ(r.Media()[0].Data.ImageBytes, 500 * 2048);
    EXPECT_THAT(recorded, ElementsAre(0, 1));
    EXPECT_EQ(std::count(host.memo.begin(), host.memo.end(), FillTextArgs(conf->LangText(5090), {"4"})), 1);
    std::vector<std::string> second;
    for (const auto& f : r.Media()[1].Files)
        second.push_back(f.DiscName);
    // other/f0 is renamed on the first medium but, alone with its name on the second, becomes f0
    // again; the graft list check below finds /f0= only once.
    EXPECT_THAT(second, ElementsAre("f5", "f6", "f7", "f0"));
    // Named once settled: the medium that gave files away is one of two.
    EXPECT_EQ(r.Media()[0].Data.IsoPath, files.file("out/New-0.iso"));
    const std::string graft = readFile(TMediaBurn::GraftListPath(1));
    EXPECT_EQ(graft.find("/f0="), graft.rfind("/f0="));

    // A single file whose image the builder counts too large.
    host.reset();
    recorded.clear();
    // One file at 600 sectors is 1,228,800 bytes against 1,048,576, and with nothing to move the
    // run fails with text 5091 naming one file, the count and the capacity.
    writeFile(folder.file("sectors-per-line"), "600\n");
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), {"d0/f0"}); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_FALSE(host.succeeded);
    EXPECT_EQ(host.failure, FillTextArgs(conf->LangText(5091), {"1", std::to_string(600 * 2048), std::to_string(MiB)}));
    EXPECT_TRUE(recorded.empty());

    // An image the builder counted right but made larger than its medium is not recorded either.
    host.reset();
    fs::remove(folder.file("sectors-per-line"));
    std::string script = readFile(folder.file("mkisofs"));
    // The count now falls back to 1 sector, but the image made is 2 MiB, so the built file's size
    // is checked as well.
    script = replaced(script, "echo image > \"$out\"", "truncate -s 2M \"$out\"");
    writeExecutable(folder.file("mkisofs"), script);
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), {"d0/f0"}); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_FALSE(host.succeeded);
    EXPECT_EQ(host.failure, FillTextArgs(conf->LangText(5091), {"1", std::to_string(2 * MiB), std::to_string(MiB)}));
    EXPECT_TRUE(recorded.empty());
}

// The automatic runs keep the files' names on the medium; with a DICOMDIR each DICOM file also goes under its
// file ID, the same data twice named. The disc authoring's own runs put DICOM files under their IDs only.
TEST_F(MediaBurnRun, AutomaticRunsKeepTheNamesAndAddTheFileIds)
{
    // An automatic run with a DICOMDIR over the longnames fixture plus IMG_0001 and a JPEG, all
    // given by their own names.
    TMediaBurn& r = makeRun();
    r.Options.IncludeDicomdir = true;
    const std::string src = fixture("disc/longnames");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(src))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    fs::copy_file(fixture("disc/awkward/IMG_0001"), files.file("IMG_0001"));
    fs::copy_file(fixture("disc/awkward/photo \xC3\xBC.jpg"), files.file("photo.jpg"));
    for (const auto& n : names)
        fs::copy_file(src + "/" + n, files.file(n));
    std::vector<std::string> given = names;
    given.insert(given.end(), {"IMG_0001", "photo.jpg"});
    TAutomaticRun automatic{r.Options, false, false, files.file("out") + "/"};
    automatic.Options.IncludeDicomdir = true;
    automatic.Options.Autorun = false;
    bool started = false;
    onGui([&] { started = r.StartAutomaticRun(automatic, files.path(), given); });
    ASSERT_TRUE(started);
    ASSERT_TRUE(host.waitForEnd());
    ASSERT_TRUE(host.succeeded) << host.failure;
    ASSERT_EQ(r.Media().size(), 1u);
    TempDir disc;
    const std::string root = disc.file("root");
    const std::string iso = r.Media()[0].Data.IsoPath;
    // The image is unpacked with xorriso to list and read what a disc reader would see.
    ASSERT_EQ(run({"xorriso", "-osirrox", "on", "-indev", iso, "-extract", "/", root}).exitCode, 0);
    // Every given name stays, plus IM000001 to IM000005 and the DICOMDIR.
    std::vector<std::string> expected = given;
    for (int i = 1; i <= 5; ++i)
        expected.push_back("IM00000" + std::to_string(i));
    expected.push_back("DICOMDIR");
    EXPECT_THAT(namesIn(root), testing::UnorderedElementsAreArray(expected));
    // The ids follow the sorted order of the fixture's names: IM00000i holds the bytes of the
    // i-th.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(readFile(root + "/IM00000" + std::to_string(i)),
            readFile(root + "/" + names[static_cast<size_t>(i - 1)]));
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(root + "/DICOMDIR");
    EXPECT_EQ(read.paths.size(), 6u);
    EXPECT_EQ(read.missing, std::vector<std::string>{});
    // The data is on the image once: both names point at the same sectors.
    std::map<std::string, std::string> extents;
    // From isoinfo's listing the bracketed field is kept as a file's location, keyed by the
    // trimmed name two characters after the closing bracket; lines without both brackets, or too
    // short, are skipped.
    for (const auto& line : linesOf(run({"isoinfo", "-R", "-l", "-i", iso}).out)) {
        size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && close + 3 <= line.size())
            extents[std::string(TrimBlanks(line.substr(close + 2)))] = line.substr(open, close - open);
    }
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "IM00000" + std::to_string(i), name = names[static_cast<size_t>(i - 1)];
        ASSERT_TRUE(extents.count(id) && extents.count(name)) << id;
        // Same extent for the id and the original name: one copy of the data under two directory
        // entries.
        EXPECT_EQ(extents[id], extents[name]) << id;
    }
}

TEST_F(MediaBurnRun, WithoutARecorderOrAFileNothingStarts)
{
    fakeMkisofs();
    TMediaBurn& r = makeRun();
    // No RecorderDevice is set, so BurnDisks must end at once with text 5082.
    std::string file = sized("a", 1);
    onGui([&] { r.BurnDisks({file}); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_EQ(host.failure, conf->LangText(5082));
    host.ended = false;
    onGui([&] { r.CreateIsoImages({files.file("gone")}, files.path()); });
    ASSERT_TRUE(host.waitForEnd());
    // Nothing to write, and why: the file given is named.
    EXPECT_EQ(host.failure, conf->LangText(5083) + "\n\n" + FillTextArgs(conf->LangText(10153), {"1"}) + "\n" +
        files.file("gone") + ": " + FillTextArgs(conf->LangText(9786), {std::generic_category().message(ENOENT)}));
    // The builder was never called for either attempt.
    EXPECT_FALSE(fs::exists(folder.file("mkisofs.args")));
    // An automatic run that cannot start still ends, so the main window closes it.
    host.ended = false;
    bool started = true;
    // A default TAutomaticRun with a missing file: StartAutomaticRun returns false yet still
    // reports the end and sends WM_BURN_FINISHED.
    onGui([&] { started = r.StartAutomaticRun(TAutomaticRun{}, files.path(), {"gone"}); });
    EXPECT_FALSE(started);
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(mainWindow.waitFor([](const auto& m) { return !m.empty(); }));
    EXPECT_TRUE(burnFinishedSent());
}

TEST_F(MediaBurnRun, NotEnoughFreeSpaceStopsBeforeTheBuild)
{
    fakeMkisofs();
    TMediaBurn& r = makeRun();
    // /dev/shm is small next to a sparse file of 8 TiB, on a medium of 16 TiB.
    r.Options.CapacityMiB = int64_t(1) << 24;
    std::string huge = sized("huge", int64_t(1) << 43);
    onGui([&] { r.CreateIsoImages({huge}, "/dev/shm"); });
    ASSERT_TRUE(host.waitForEnd());
    // The folder, what the image needs and what is free there.
    const std::string said = FillTextArgs(conf->LangText(5040),
        {"/dev/shm", std::to_string(r.Media()[0].Data.ImageBytes), "\x01"});
    // The \x01 byte takes the free-space slot in the expected text and marks where the unknown
    // number goes.
    const size_t free = said.find('\x01');
    ASSERT_NE(free, std::string::npos);
    EXPECT_THAT(host.failure, testing::StartsWith(said.substr(0, free)));
    EXPECT_THAT(host.failure, testing::EndsWith(said.substr(free + 1)));
    // The number starts at the marker's position and runs for the failure's length less the fixed
    // text, which is the filled text without its one marker byte: failure.size() - (said.size() -
    // 1) bytes.
    const std::string bytes = host.failure.substr(free, host.failure.size() - (said.size() - 1));
    EXPECT_TRUE(!bytes.empty() && std::all_of(bytes.begin(), bytes.end(), ::isdigit)) << host.failure;
    // The check came before the build, so mkisofs never wrote its arguments.
    EXPECT_FALSE(fs::exists(folder.file("mkisofs.args")));
}

// ---- Real images --------------------------------------------------------------------------------------------

namespace {

// The Referenced File ID and Referenced SOP Instance UID of each record of a DICOMDIR. dcmdump prints every
// value of the first tag, then every value of the second, each in record order.
std::vector<std::pair<std::string, std::string>> dicomdirReferences(const std::string& dicomdir)
{
    // dcmdump prints all 0004,1500 values first, then all 0004,1511 values; lines go to the two
    // lists by their tag and are paired by index, the i-th id with the i-th uid.
    std::vector<std::string> ids, uids;
    for (const auto& line : linesOf(run({"dcmdump", "-q", "+P", "0004,1500", "+P", "0004,1511", dicomdir}).out)) {
        size_t open = line.find('['), close = line.find(']');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::string value = line.substr(open + 1, close - open - 1);
        (line.starts_with("(0004,1500)") ? ids : uids).push_back(value);
    }
    // Unequal counts fail the test, and the pairs stop at the shorter list.
    EXPECT_EQ(ids.size(), uids.size());
    std::vector<std::pair<std::string, std::string>> refs;
    for (size_t i = 0; i < ids.size() && i < uids.size(); ++i)
        refs.emplace_back(ids[i], uids[i]);
    return refs;
}

std::vector<std::string> rootNames(const std::string& folder)
{
    std::vector<std::string> names;
    // Direct children only, sorted, so the root can be compared as an ordered list.
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(MediaBurnRun, AnImageOfAwkwardNamesCarriesItsDicomdirAndTheViewer)
{
    // A real image with DICOMDIR, autorun and the built viewer linked into the program folder.
    linkDiscViewer(folder.path());
    TMediaBurn& r = makeRun();
    r.Options.IncludeDicomdir = true;
    r.Options.Autorun = true;
    r.Options.Label = "Study 2024";
    std::string src = fixture("disc/awkward");
    std::vector<std::string> names = {"CT small.dcm", "mr.small.v2.dcm", "a=b\\c.dcm", "a/img.dcm", "b/img.dcm",
        "IMG_0001", "DICOMDIR", "report.dcm", "photo \xC3\xBC.jpg"};
    std::vector<std::string> paths;
    for (const auto& n : names)
        paths.push_back(src + "/" + n);
    TempDir out;
    onGui([&] { r.CreateIsoImages(paths, out.path()); });
    ASSERT_TRUE(host.waitForEnd());
    ASSERT_TRUE(host.succeeded) << host.failure;
    // The image is named after the label in the chosen folder.
    std::string iso = out.file("Study 2024.iso");
    ASSERT_EQ(r.Media().size(), 1u);
    EXPECT_EQ(r.Media()[0].Data.IsoPath, iso);

    std::string volume = run({"isoinfo", "-d", "-i", iso}).out;
    EXPECT_THAT(volume, HasSubstr("Volume id: Study 2024\n"));
    EXPECT_THAT(volume, HasSubstr("Application id: Tavro Image Viewer (C)\n"));

    TempDir disc;
    CommandResult x = run({"xorriso", "-osirrox", "on", "-indev", iso, "-extract", "/", disc.file("d")});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    std::string d = disc.file("d");
    // The root holds one DICOMDIR, the ids IM000001 to IM000007, the two files kept by name, and
    // autorun.inf and bin from autorun.
    EXPECT_THAT(rootNames(d), ElementsAre("DICOMDIR", "IM000001", "IM000002", "IM000003", "IM000004", "IM000005",
        "IM000006", "IM000007", "IMG_0001", "autorun.inf", "bin", "photo \xC3\xBC.jpg"));
    EXPECT_EQ(readFile(d + "/photo \xC3\xBC.jpg"), readFile(src + "/photo \xC3\xBC.jpg"));
    // IM000003 carries the file with '=' and '\' in its name, the third given.
    EXPECT_EQ(readFile(d + "/IM000003"), readFile(src + "/a=b\\c.dcm"));
    EXPECT_EQ(readFile(d + "/autorun.inf"), "[autorun]\r\nopen=bin/KX_Preview\r\nicon=bin/KX_Viewer.ico\r\n");
    EXPECT_EQ(readFile(d + "/bin/KX_Viewer.ico"), readFile(folder.file("KX_Viewer.ico")));

    // Every reference names a file on the disc with that SOP Instance UID; every DICOM file is referred to.
    auto refs = dicomdirReferences(d + "/DICOMDIR");
    // Eight references; each must name an existing file whose SOP Instance UID (0008,0018) is the
    // one the record gives.
    EXPECT_EQ(refs.size(), 8u);
    for (const auto& [id, uid] : refs) {
        ASSERT_TRUE(fs::exists(d + "/" + id)) << id;
        EXPECT_EQ(dumpValue(d + "/" + id, "0008,0018"), uid) << id;
    }
    // Another reader finds them all.
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(d + "/DICOMDIR");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.paths.size(), 8u);
    EXPECT_EQ(read.missing, std::vector<std::string>{});
    // The graft list names the files themselves, never the links dcmmkdir read.
    std::string graft = readFile(TMediaBurn::GraftListPath(0));
    // The source path keeps its escapes: '=' as '\=' and '\' as '\\'.
    EXPECT_THAT(graft, HasSubstr("/IM000003=" + src + "/a\\=b\\\\c.dcm\n"));
    EXPECT_THAT(graft, testing::Not(HasSubstr("dicomdir-staging")));

    // The viewer starts from the disc in an empty environment, with the Qt libraries of the disc.
    for (const auto& e : fs::recursive_directory_iterator(d))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    std::string widgets = d + "/bin/lib/libQt6Widgets.so.6", xcb = d + "/bin/plugins/platforms/libqxcb.so";
    // The viewer is started from the extracted disc with only DISPLAY set, and stopped once both
    // the Qt widgets library and the xcb plugin of the disc are mapped.
    std::vector<std::string> mapped = mappedFilesOnceStarted(d + "/bin/KX_Preview", display.name(), {widgets, xcb});
    EXPECT_THAT(mapped, testing::Contains(widgets));
    EXPECT_THAT(mapped, testing::Contains(xcb));
    // Any Qt 6 library mapped must come from the disc's bin/lib, never from the host.
    for (const auto& file : mapped)
        EXPECT_TRUE(file.find("libQt6") == std::string::npos || file.starts_with(d + "/bin/lib/")) << file;
}

TEST_F(MediaBurnRun, FilesDcmmkdirLeavesOutStayOnTheDisc)
{
    TMediaBurn& r = makeRun();
    r.Options.IncludeDicomdir = true;
    // A file of a SOP class no DICOMDIR profile takes (a file that lacks attributes the records need goes in,
    // the attributes invented).
    std::string report = files.file("report.dcm");
    fs::copy_file(fixture("dicomdir/src/oddclass.dcm"), report);
    std::string ct = fixture("disc/awkward/CT small.dcm");
    std::string jpeg = fixture("disc/awkward/photo \xC3\xBC.jpg");
    TempDir out;
    onGui([&] { r.CreateIsoImages({ct, report}, out.path()); });
    ASSERT_TRUE(host.waitForEnd());
    ASSERT_TRUE(host.succeeded) << host.failure;
    // Text 5085 heads the list of files dcmmkdir would not take, each named with its IM id, then
    // dcmmkdir's reason indented four spaces.
    EXPECT_TRUE(memoHas(conf->LangText(5085)));
    EXPECT_TRUE(memoHas("  " + report + " (IM000002)"));
    EXPECT_TRUE(memoHas("    invalid SOP class (1.2.826.0.1.3680043.8.1055.9.1) for STD-GEN-CD/DVD-RAM profile"));
    std::string listing = run({"isoinfo", "-R", "-f", "-i", out.file("New.iso")}).out;
    // The report stays on the disc as IM000002 although no record refers to it.
    EXPECT_THAT(linesOf(listing), testing::UnorderedElementsAre("/DICOMDIR", "/IM000001", "/IM000002"));
    // The first command shown is the DICOMDIR maker.
    EXPECT_THAT(host.commands.front(), HasSubstr("dcmmkdir"));

    // Without a DICOM file there is no DICOMDIR to make; without a maker there is none at all.
    host.reset();
    onGui([&] { r.CreateIsoImages({jpeg}, out.path()); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_TRUE(host.succeeded) << host.failure;
    // With only a JPEG the run succeeds and notes text 5087.
    EXPECT_TRUE(memoHas(conf->LangText(5087)));
    host.reset();
    // Without a MakeDicomdir function, a run that asks for a DICOMDIR fails with text 118.
    r.MakeDicomdir = nullptr;
    onGui([&] { r.CreateIsoImages({ct}, out.path()); });
    ASSERT_TRUE(host.waitForEnd());
    EXPECT_EQ(host.failure, conf->LangText(118));
}

namespace {

// Whether this process may make a mount namespace of its own and bind a file over another in it.
bool mayHideFiles()
{
    TempDir dir;
    writeFile(dir.file("hidden"), "x");
    // unshare -m with private propagation runs mount in a new mount namespace, so a bind of
    // /dev/null over a file of the temporary folder ends with that process and never reaches the
    // host; exit 0 means the bind worked.
    return run({"unshare", "-m", "--propagation", "private", "mount", "--bind", "/dev/null", dir.file("hidden")})
               .exitCode
        == 0;
}

// The host's copies of the libraries: every file of that name in the library folders, as its real path.
std::vector<std::string> hostCopies(const std::vector<std::string>& names)
{
    std::set<std::string> found;
    for (const std::string& name : names)
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/", "/lib/x86_64-linux-gnu/", "/usr/lib/", "/lib/"}) {
            std::error_code ec;
            // canonical resolves links, so a soname link and its target, or a folder reached
            // through a link, give one path, and the set keeps it once; names not found set ec and
            // are skipped.
            fs::path real = fs::canonical(std::string(dir) + name, ec);
            if (!ec)
                found.insert(real.string());
        }
    return {found.begin(), found.end()};
}

} // namespace

// The viewer on a disc starts on a desktop that lacks the xcb helper libraries: the host's copies are hidden in a
// mount namespace of its own, and it shows its image on an X server all the same.
TEST_F(MediaBurnRun, TheDiscsViewerShowsAnImageWhereTheHostHasNoXcbHelpers)
{
    // Skipped where mount namespaces cannot be made, since the host's libraries could not be
    // hidden then.
    if (!mayHideFiles())
        GTEST_SKIP() << "this machine does not let a test hide files in a mount namespace of its own";
    linkDiscViewer(folder.path());
    TMediaBurn& r = makeRun();
    r.Options.IncludeDicomdir = false;
    r.Options.Autorun = true;
    // An image with autorun and the viewer but no DICOMDIR, holding the test image under its own
    // name.
    const std::string image = fixture("preview/texts.dcm");
    TempDir out;
    onGui([&] { r.CreateIsoImages({image}, out.path()); });
    ASSERT_TRUE(host.waitForEnd());
    ASSERT_TRUE(host.succeeded) << host.failure;
    TempDir disc;
    const std::string d = disc.file("d");
    CommandResult x = run({"xorriso", "-osirrox", "on", "-indev", r.Media()[0].Data.IsoPath, "-extract", "/", d});
    ASSERT_EQ(x.exitCode, 0) << x.err;

    // Hidden: the helpers the xcb plugin needs beyond the C library and the X client core, and the host's copy
    // of every X helper and Qt library the disc carries (the others stay: the hiding itself needs them).
    std::vector<std::string> names = {"libxcb-icccm.so.4", "libxcb-image.so.0", "libxcb-keysyms.so.1",
        "libxcb-render-util.so.0", "libxcb-util.so.1", "libxcb-xkb.so.1", "libX11-xcb.so.1", "libSM.so.6",
        "libICE.so.6", "libXcursor.so.1", "libxkbcommon-x11.so.0", "libxkbcommon.so.0"};
    // Adds the disc's own X, xkbcommon, SM, ICE and Qt 6 libraries, whose host copies must be
    // hidden too so that only the disc's copies can be loaded.
    for (const auto& e : fs::directory_iterator(d + "/bin/lib")) {
        std::string name = e.path().filename().string();
        for (const char* family : {"libxcb-", "libX", "libxkbcommon", "libSM", "libICE", "libQt6"})
            if (name.starts_with(family))
                names.push_back(name);
    }
    std::vector<std::string> hidden = hostCopies(names);
    // At least twelve host paths must be found, or hiding them would prove little.
    ASSERT_GE(hidden.size(), 12u);
    std::string script = "#!/bin/sh\n";
    for (const std::string& path : hidden)
        script += "mount --bind /dev/null '" + path + "' || exit 97\n";
    TempDir screen;
    VirtualDisplay display(screen.path());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // The viewer replaces the script, with an environment holding only DISPLAY, and shows
    // texts.dcm from the disc root.
    script += "exec env -i DISPLAY=" + display.name() + " '" + d + "/bin/KX_Preview' '" + d + "/texts.dcm'\n";
    writeScript(disc.file("hide-and-start"), script);

    ChildProcess viewer;
    // unshare gives the script its own mount namespace, so the binds hide the host libraries from
    // the viewer alone; output is merged for the failure message.
    ASSERT_EQ(viewer.start({FindProgram("unshare"), "-m", "--propagation", "private", disc.file("hide-and-start")},
                  OutputCapture::Merged),
        0);
    // An image on the screen: many grey levels, where a window of widgets has a few.
    int greys = 0;
    std::string mapped;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 200 ms for up to 60 s while the viewer runs; at 64 grey levels its memory maps
    // are read while it still lives, and since unshare and the script exec into it, its pid is the
    // one started.
    while (std::chrono::steady_clock::now() < deadline && !viewer.wait(std::chrono::milliseconds(200))) {
        greys = greyLevelsOnScreen(screen.file("Xvfb_screen0"));
        if (greys >= 64) {
            mapped = readFile("/proc/" + std::to_string(viewer.pid()) + "/maps");
            break;
        }
    }
    // After the stop request the output is drained until read returns 0, then the process is
    // reaped.
    viewer.requestStop();
    std::string output;
    char block[4096];
    while (size_t n = viewer.read(block, sizeof block))
        output.append(block, n);
    viewer.wait();
    EXPECT_GE(greys, 64) << "no image on the screen; the viewer said:\n" << output;
    // The xcb helpers and the plugin must be mapped from the disc: bin/plugins/platforms for
    // libqxcb.so, bin/lib for the rest.
    for (const char* lib : {"libxcb-icccm.so.4", "libXcursor.so.1", "libSM.so.6", "libqxcb.so"})
        EXPECT_NE(mapped.find(d + "/bin/" + (std::string(lib) == "libqxcb.so" ? "plugins/platforms/" : "lib/") + lib),
            std::string::npos)
            << lib << " from the disc";
}
