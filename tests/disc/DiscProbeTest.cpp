// kx_disc iso and burn: ISO images and discs from the command line, discs written by xorrecord into files
// through a stand-in recorder.
#include "tests/common/TestSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

std::string resultLine(const std::string& out)
{
    for (const auto& l : linesOf(out))
        if (l.starts_with("RESULT "))
            return l;
    return {};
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
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(resultLine(r.out), "RESULT ok");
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
