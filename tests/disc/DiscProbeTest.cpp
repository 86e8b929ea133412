// kx_disc iso and burn: ISO images and discs from the command line, discs written by xorrecord into files
// through a stand-in recorder.
#include "frame/core/ShippedTexts.h"
#include "platform/UiText.h"
#include "tests/common/TestSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <gmock/gmock.h>
#include <map>
#include <set>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kxtest;
using testing::HasSubstr;

namespace {

// The lines of the probe's output that name ISO images: those after "RESULT".
std::vector<std::string> isoPaths(const std::string& out)
{
    std::vector<std::string> lines = linesOf(out), paths;
    bool after = false;
    for (const auto& l : lines) {
        if (after)
            paths.push_back(l);
        after = after || l.starts_with("RESULT ");
    }
    return paths;
}

// Three files of 600 KiB: three media of 1 MiB.
std::vector<std::string> threeMedia(const TempDir& dir)
{
    std::vector<std::string> paths;
    for (const char* name : {"one.dcm", "two.dcm", "three.dcm"}) {
        writeFile(dir.file(name), std::string(600 * 1024, name[1]));
        paths.push_back(dir.file(name));
    }
    return paths;
}

} // namespace

TEST(DiscProbe, DiscsAreWrittenAsLongAsTheAnswerIsYes)
{
    struct Case {
        const char* answer;
        int writes;
    };
    for (auto c : std::initializer_list<Case>{{"yes", 3}, {"no", 1}}) {
        ScratchProgramFolder pf;
        writeFakeWritingRecorder(pf.path());
        TempDir src;
        CommandResult r = run(concat({{binDir() + "/kx_disc", pf.path(), "burn", "--capacity", "1", "--no-autorun",
            "--no-dicomdir", "--label", "Disc", "--answer", c.answer}, threeMedia(src)}));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(resultLine(r.out), "RESULT ok") << c.answer;
        std::vector<std::string> isos = isoPaths(r.out);
        ASSERT_EQ(isos.size(), 3u) << r.out;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(isos[static_cast<size_t>(k)], pf.file("temp/Disc-" + std::to_string(k) + ".iso"));
            std::string disc = pf.file("disc-" + std::to_string(k + 1) + ".img");
            ASSERT_EQ(fs::exists(disc), k < c.writes) << c.answer << " " << disc;
            if (k < c.writes) {
                std::string image = readFile(isos[static_cast<size_t>(k)]);
                EXPECT_EQ(readFile(disc).substr(0, image.size()), image) << "disc " << k + 1 << " holds its image";
            }
        }
        // The write commands name the recorder, the FIFO default, the first speed and mode, and each image.
        EXPECT_THAT(r.out, HasSubstr("COMMAND " + pf.file("cdrecord") + " -v dev=1,0,0 -eject -sao "
            "driveropts=burnfree -pad speed=40 -data " + pf.file("temp/Disc-0.iso")));
        EXPECT_EQ(r.err.find("MESSAGE") != std::string::npos, true) << "the question before the second disc";
    }
}

TEST(DiscProbe, ARefusedImageStopsTheRunBeforeAnyWrite)
{
    ScratchProgramFolder pf;
    writeFakeWritingRecorder(pf.path());
    TempDir src;
    CommandResult r = run(concat({{binDir() + "/kx_disc", pf.path(), "burn", "--capacity", "1", "--no-autorun",
        "--no-dicomdir", "--level", "4", "--charset", "utf-8"}, threeMedia(src)}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(resultLine(r.out), HasSubstr("RESULT failed: "));
    EXPECT_THAT(r.out, HasSubstr("Unknown charset"));
    EXPECT_FALSE(fs::exists(pf.file("disc-1.img")));
    for (const auto& line : linesOf(readFile(pf.file("cdrecord.args"))))
        EXPECT_FALSE(line.ends_with(".iso")) << line;
}

TEST(DiscProbe, AnIsoImageWithTheViewerFromTheCommandLine)
{
    ScratchProgramFolder pf;
    linkDiscViewer(pf.path());
    TempDir out;
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "iso", "--no-dicomdir", "--label", "Exam", "--no-joliet",
        out.path(), fixture("disc/awkward/CT small.dcm"), fixture("disc/awkward/a/img.dcm"), out.file("gone.dcm")});
    // Made, but not with every file given: the one that is gone is named.
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_THAT(resultLine(r.out), testing::StartsWith("RESULT incomplete: "));
    EXPECT_THAT(resultLine(r.out), HasSubstr(out.file("gone.dcm") + ": "));
    EXPECT_THAT(r.out, HasSubstr("MEMO   " + out.file("gone.dcm")));
    EXPECT_THAT(r.out, HasSubstr("COMMAND MKISOFSRC=" + pf.file(".mkisofsrc") + " "));
    EXPECT_THAT(r.out, HasSubstr("-V Exam -iso-level 1 -input-charset utf-8 -r -graft-points"));
    EXPECT_THAT(r.out, HasSubstr("% done, "));
    EXPECT_EQ(isoPaths(r.out), std::vector<std::string>{out.file("Exam.iso")});
    std::string listing = run({"isoinfo", "-R", "-l", "-i", out.file("Exam.iso")}).out;
    EXPECT_THAT(listing, HasSubstr(" CT small.dcm"));
    EXPECT_THAT(listing, HasSubstr("-r-xr-xr-x")) << "the viewer keeps its execute permission";

    // By default the image has a DICOMDIR of its DICOM files, which get file IDs as their names.
    r = run({binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", out.path(),
        fixture("disc/awkward/CT small.dcm"), fixture("disc/awkward/photo \xC3\xBC.jpg")});
    EXPECT_EQ(resultLine(r.out), "RESULT ok") << r.out;
    EXPECT_THAT(r.out, HasSubstr("dcmmkdir"));
    EXPECT_THAT(linesOf(run({"isoinfo", "-R", "-f", "-i", out.file("New.iso")}).out),
        testing::UnorderedElementsAre("/DICOMDIR", "/IM000001", "/photo \xC3\xBC.jpg"));
}

namespace {

// The regular files of an image, read back through Rock Ridge as a mounted disc shows them: path below the
// root -> content.
std::map<std::string, std::string> filesOn(const std::string& iso)
{
    TempDir dir;
    const std::string root = dir.file("root");
    CommandResult x = run({"xorriso", "-osirrox", "on", "-indev", iso, "-extract", "/", root});
    EXPECT_EQ(x.exitCode, 0) << x.err;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[e.path().lexically_relative(root).string()] = readFile(e.path().string());
    return files;
}

} // namespace

// Media of 1 MiB filled with many small files, with DICOM files and their DICOMDIR, and beside the disc
// viewer: every image is at most the medium's capacity, and together the images hold every file once.
TEST(DiscProbe, EveryImageFitsItsMedium)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool viewer;
        bool dicom;
    };
    for (const auto& c : std::vector<Case>{{"many small files", {"--no-autorun", "--no-dicomdir"}, false, false},
             {"DICOM files and their DICOMDIR", {"--no-autorun"}, false, true},
             {"small files beside the viewer", {"--no-dicomdir"}, true, false},
             {"Joliet and UDF", {"--no-autorun", "--no-dicomdir", "--udf", "--level", "3"}, false, false}}) {
        SCOPED_TRACE(c.what);
        ScratchProgramFolder pf;
        if (c.viewer)
            writeSmallDiscViewer(pf.path());
        TempDir src, out;
        std::vector<std::string> files;
        std::multiset<std::string> contents;
        if (c.dicom) {
            for (const auto& e : fs::directory_iterator(fixture("disc/small")))
                files.push_back(e.path().string());
        } else {
            for (int i = 0; i < 400; ++i) {
                const std::string name = src.file("scan-" + std::to_string(i) + ".txt");
                writeFile(name, std::to_string(i) + std::string(2300, 's'));
                files.push_back(name);
            }
        }
        for (const auto& f : files)
            contents.insert(readFile(f));
        CommandResult r = run(concat({{binDir() + "/kx_disc", pf.path(), "iso", "--capacity", "1"}, c.options,
            {out.path()}, files}));
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(resultLine(r.out), "RESULT ok") << r.err;
        const std::vector<std::string> isos = isoPaths(r.out);
        EXPECT_GE(isos.size(), 2u);
        std::multiset<std::string> onMedia;
        for (const std::string& iso : isos) {
            EXPECT_LE(static_cast<int64_t>(fs::file_size(iso)), 1048576) << iso;
            EXPECT_LE(volumeBytes(iso), 1048576) << iso;
            for (const auto& [path, content] : filesOn(iso))
                if (path != "DICOMDIR" && path != "autorun.inf" && !path.starts_with("bin/"))
                    onMedia.insert(content);
        }
        EXPECT_TRUE(onMedia == contents) << onMedia.size() << " files on the media, " << contents.size() << " given";
    }
}

// A file that fits the capacity by its bytes but not with what every medium holds besides: the run stops, names
// it, and writes no image.
TEST(DiscProbe, AFileNoMediumHoldsStopsTheRunBeforeAnythingIsWritten)
{
    ScratchProgramFolder pf;
    TempDir src, out;
    const std::string big = src.file("big scan.raw");
    writeFile(big, std::string(900 * 1024, 'b'));
    writeFile(src.file("small.txt"), "small");
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "iso", "--capacity", "1", "--no-autorun",
        "--no-dicomdir", out.path(), src.file("small.txt"), big});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_THAT(resultLine(r.out), HasSubstr("RESULT failed: "));
    EXPECT_THAT(resultLine(r.out), HasSubstr(big + ": 921600 "));
    EXPECT_TRUE(namesIn(out.path()).empty()) << r.out;
}

// The same image twice under two names and another in two transfer syntaxes: dcmmkdir takes one file of each
// SOP instance. All four files are on the medium; those its DICOMDIR leaves out are named with dcmmkdir's
// reason in the output and in the run's result.
TEST(DiscProbe, EveryFileOnTheMediumIsInItsDicomdirOrNamedWithItsReason)
{
    ScratchProgramFolder pf;
    TempDir out;
    const std::string src = fixture("disc/sameuid");
    std::vector<std::string> files;
    for (const char* name : {"ct-a.dcm", "ct-b.dcm", "mr-explicit.dcm", "mr-implicit.dcm"})
        files.push_back(src + "/" + name);
    CommandResult r = run(concat({{binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", out.path()}, files}));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> isos = isoPaths(r.out);
    ASSERT_EQ(isos.size(), 1u) << r.out;

    TempDir disc;
    const std::string root = disc.file("root");
    ASSERT_EQ(run({"xorriso", "-osirrox", "on", "-indev", isos[0], "-extract", "/", root}).exitCode, 0);
    const FileSetRead read = pydicomFileSet(root + "/DICOMDIR");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.paths.size(), 2u);
    // Every file given is on the medium.
    std::multiset<std::string> given, onMedium;
    for (const auto& f : files)
        given.insert(readFile(f));
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename() != "DICOMDIR")
            onMedium.insert(readFile(e.path().string()));
    EXPECT_TRUE(onMedium == given);
    // dcmmkdir keeps the first file of each instance; the DICOMDIR names those, and the other two are named,
    // with the reason, in the output and in the run's result.
    std::multiset<std::string> indexed, first = {readFile(files[0]), readFile(files[2])};
    for (const std::string& id : read.paths)
        indexed.insert(readFile(root + "/" + id));
    EXPECT_TRUE(indexed == first);
    const std::string result = resultLine(r.out);
    EXPECT_THAT(result, HasSubstr("RESULT warning: ")) << r.out;
    // Each with the reason that concerns it, not dcmmkdir's first line about the file (the implicit MR's syntax).
    const std::string duplicate = "directory record for this SOP instance already exists";
    const std::vector<std::string> lines = linesOf(r.out);
    for (const std::string& f : {files[1], files[3]}) {
        auto memo = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.starts_with("MEMO   " + f + " ("); });
        ASSERT_NE(memo, lines.end()) << f << r.out;
        ASSERT_NE(memo + 1, lines.end());
        EXPECT_EQ(*(memo + 1), "MEMO     " + duplicate) << f;
        const size_t at = result.find(f + " (");
        ASSERT_NE(at, std::string::npos) << f;
        const size_t reason = result.find("): ", at);
        ASSERT_NE(reason, std::string::npos) << f;
        EXPECT_EQ(result.substr(reason + 3, duplicate.size()), duplicate) << result;
    }
    for (const std::string& f : {files[0], files[2]})
        EXPECT_THAT(result, testing::Not(HasSubstr(f + " ("))) << f;
}

namespace {

// The names in the folder that are neither hidden nor ISO images whose size is the volume's size (an image cut
// short by a kill is one of them), and the hidden ones.
std::vector<std::string> partialImages(const std::string& folder)
{
    std::vector<std::string> partial;
    for (const std::string& name : namesIn(folder)) {
        const std::string path = folder + "/" + name;
        if (!name.starts_with(".") && volumeBytes(path) != static_cast<int64_t>(fs::file_size(path)))
            partial.push_back(name);
    }
    return partial;
}

} // namespace

// A file whose name genisoimage cannot write in Joliet from the input character set (ISO 8859-1 bytes read as
// UTF-8): the run fails naming that file, and the chosen folder holds nothing, run after run, so that no run
// numbers its image after a broken one. The log keeps what genisoimage said. With the name's own character set
// the same files make the image.
TEST(DiscProbe, AnImageGenisoimageDoesNotMakeLeavesNothingAndTheFileItRefusedIsNamed)
{
    ScratchProgramFolder pf;
    TempDir src, out;
    const std::string bad = src.file("caf\xe9.dcm");
    writeFile(bad, std::string(60 * 1024, 'c'));
    writeFile(src.file("ok.txt"), "ok");
    const std::vector<std::string> args = {binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", "--no-dicomdir",
        "--label", "FAIL"};
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        CommandResult r = run(concat({args, {out.path(), src.file("ok.txt"), bad}}));
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_THAT(resultLine(r.out), HasSubstr("RESULT failed: " + shippedText("5080") + " " +
            shippedText("9740", {bad, "utf-8"})));
        EXPECT_TRUE(namesIn(out.path()).empty()) << testing::PrintToString(namesIn(out.path()));
    }
    EXPECT_THAT(readFile(pf.file("kx_disc.log")), HasSubstr("Incorrectly encoded string (caf\xe9.dcm) encountered."));
    CommandResult r = run(concat({args, {"--charset", "iso8859-1", out.path(), src.file("ok.txt"), bad}}));
    EXPECT_EQ(resultLine(r.out), "RESULT ok") << r.out << r.err;
    EXPECT_THAT(namesIn(out.path()), testing::ElementsAre("FAIL.iso"));
}

namespace {

// The command run as a user who may not read every file (root may): the program folder and `folders` open to all.
std::vector<std::string> asUnprivilegedUser(std::vector<std::string> command, const std::vector<std::string>& folders)
{
    if (::geteuid() != 0)
        return command;
    for (const std::string& folder : folders)
        EXPECT_EQ(run({"chmod", "-R", "a+rwX", folder}).exitCode, 0) << folder;
    command.insert(command.begin(),
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--pdeathsig", "KILL"});
    return command;
}

} // namespace

// Files given that cannot go on the medium: one that is gone, one whose name holds a line break, a pipe and one the
// user may not read. The image holds the rest; the run's result, its exit status and the log name each with why.
TEST(DiscProbe, EveryFileLeftOffTheMediumIsNamedWithWhyAndTheRunIsNotWhole)
{
    ScratchProgramFolder pf;
    TempDir src, out;
    writeFile(src.file("kept.dcm"), "kept");
    writeFile(src.file("two\nlines.dcm"), "x");
    ASSERT_EQ(::mkfifo(src.file("pipe").c_str(), 0666), 0);
    const auto cannotRead = [](int code) { return shippedText("9786", {std::generic_category().message(code)}); };
    struct Case {
        std::string file, reason;
    };
    const std::vector<Case> cases = {{src.file("gone.dcm"), cannotRead(ENOENT)},
        {src.file("two\nlines.dcm"), shippedText("10150")}, {src.file("pipe"), shippedText("9787")},
        {src.file("secret.dcm"), cannotRead(EACCES)}};
    std::vector<std::string> command = {binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", "--no-dicomdir",
        out.path(), src.file("kept.dcm")};
    for (const Case& c : cases)
        command.push_back(c.file);
    command = asUnprivilegedUser(command, {pf.path(), src.path(), out.path()});
    writeFile(src.file("secret.dcm"), "x");
    ::chmod(src.file("secret.dcm").c_str(), 0);

    // Bounded: a run that opened the pipe would wait for a writer for ever. Its standard error goes into a file of
    // its own, so that the output holds only what it printed.
    TempDir errors;
    const std::string errorFile = errors.file("err");
    command.insert(command.begin(), {"sh", "-c", "exec \"$@\" 2>\"$0\"", errorFile});
    const KilledRun r = runKilledAfter(command, std::chrono::minutes(2),
        {.fromChild = "", .fromState = {}, .descendantsToo = true, .atKill = {}});
    EXPECT_FALSE(r.killed) << "no end within 2 minutes: " << r.out << readFile(errorFile);
    EXPECT_EQ(r.exitCode, 3) << r.out << readFile(errorFile);
    const std::string result = resultLine(r.out);
    EXPECT_THAT(result, testing::StartsWith("RESULT incomplete: " + shippedText("10153", {"4"}))) << r.out;
    const std::string log = readFile(pf.file("kx_disc.log"));
    for (const Case& c : cases) {
        const std::string named = TMediaBurn::ShownPath(c.file) + ": " + c.reason;
        EXPECT_THAT(result, HasSubstr(named));
        EXPECT_THAT(log, HasSubstr(named + "\n"));
    }
    const std::vector<std::string> isos = isoPaths(r.out);
    ASSERT_EQ(isos.size(), 1u) << r.out;
    EXPECT_EQ(linesOf(run({"isoinfo", "-R", "-f", "-i", isos[0]}).out), std::vector<std::string>{"/kept.dcm"});
}

// Without long Joliet names, two files whose names differ only past their 64th character (received files of
// 62-character UIDs) get one Joliet name: genisoimage makes no image, and the run names both files.
TEST(DiscProbe, TwoFilesOfOneJolietNameAreBothNamed)
{
    ScratchProgramFolder pf;
    TempDir src, out;
    const std::string uid = "1.2.826.0.1.3680043.8.498.12345678901234567890123456789012345";
    ASSERT_EQ(uid.size(), 61u);
    const std::string a = src.file("CT." + uid + "1"), b = src.file("CT." + uid + "2");
    writeFile(a, "a");
    writeFile(b, "b");
    CommandResult r = run({binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", "--no-dicomdir",
        "--no-joliet-long", out.path(), a, b});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string failed = "RESULT failed: " + shippedText("5080") + " ";
    EXPECT_THAT(resultLine(r.out), testing::AnyOf(failed + shippedText("10152", {a, b}),
        failed + shippedText("10152", {b, a}))) << r.out;
    EXPECT_TRUE(namesIn(out.path()).empty());
}

// A folder for the images that cannot be made says so, not that the disc is full.
TEST(DiscProbe, AFolderForTheImagesThatCannotBeMadeIsToldAsSuch)
{
    ScratchProgramFolder pf;
    TempDir src;
    writeFile(src.file("plain"), "a file, not a folder");
    for (const std::string& folder : {std::string("/proc/kx-images"), src.file("plain/images")}) {
        SCOPED_TRACE(folder);
        CommandResult r = run({binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun", "--no-dicomdir", folder,
            src.file("plain")});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_THAT(resultLine(r.out), HasSubstr("RESULT failed: " + shippedText("9743", {folder, ""})));
        EXPECT_THAT(resultLine(r.out), testing::Not(HasSubstr(shippedText("5040"))));
        EXPECT_FALSE(fs::exists(folder));
    }
}

// kx_disc killed at random moments while it builds an image, genisoimage with it: the chosen folder never holds a
// part of an image under an image's name, and the next run deletes what the killed ones left.
TEST(DiscProbe, AKilledBuildLeavesNoPartOfAnImageUnderItsName)
{
    ScratchProgramFolder pf;
    TempDir src, out;
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        std::string bytes(1024 * 1024, '\0');
        for (size_t j = 0; j < bytes.size(); j += 97)
            bytes[j] = static_cast<char>(i + j);
        files.push_back(src.file("scan-" + std::to_string(i) + ".raw"));
        writeFile(files.back(), bytes);
    }
    const std::vector<std::string> args = concat({{binDir() + "/kx_disc", pf.path(), "iso", "--no-autorun",
        "--no-dicomdir", "--label", "Killed", out.path()}, files});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run(args).exitCode, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    fs::remove(out.file("Killed.iso"));
    const unsigned seed = std::random_device()();
    int killed = 0;
    for (const auto moment : killMoments(span, 16, seed)) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(moment.count()) + " us of " +
                     std::to_string(span.count()));
        killed += runKilledAfter(args, moment).killed;
        EXPECT_TRUE(partialImages(out.path()).empty()) << testing::PrintToString(namesIn(out.path()));
        if (HasFailure())
            break;
    }
    EXPECT_GT(killed, 0);
    CommandResult r = run(args);
    EXPECT_EQ(resultLine(r.out), "RESULT ok") << r.out << r.err;
    for (const std::string& name : namesIn(out.path()))
        EXPECT_FALSE(name.starts_with(".")) << name << " left by a killed run";
    EXPECT_TRUE(partialImages(out.path()).empty());
}
