#include "frame/core/ShippedTexts.h"
#include "tests/common/TestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"
#include "tests/organize/DeepFolders.h"
#include "tests/runners/JobTestSupport.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kxtest::dicomdirFixture;

namespace {

kxtest::CommandResult probe(const kxtest::ScratchProgramFolder& pf, std::vector<std::string> args)
{
    args.insert(args.begin(), {kxtest::binDir() + "/kx_dicomdir", pf.path()});
    return kxtest::run(args);
}

TEST(KxDicomdirProbe, MakesAndShowsADicomdir)
{
    kxtest::ScratchProgramFolder pf;
    kxtest::TempDir work;
    fs::copy_file(dicomdirFixture("src/ct.dcm"), work.file("IM0001"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), work.file("-X"));
    fs::create_directory(work.file("sub"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), work.file("sub/im0002"));
    fs::create_directory(work.file("SUB"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), work.file("SUB/IM0002"));

    fs::copy_file(dicomdirFixture("src/ct.dcm"), work.file("SUB/IM0003"));

    // A name that is no file ID as it stands is left out, and so is a second file of one SOP instance; each is
    // named with why.
    auto made = probe(pf, {"make", work.path(), work.file("DICOMDIR"), "IM0001", "-X", "sub/im0002", "SUB/IM0002",
                           "SUB/IM0003"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const std::vector<std::string> lines = kxtest::linesOf(made.out);
    ASSERT_EQ(lines.size(), 4u) << made.out;
    EXPECT_EQ(lines[0], "RESULT 0");
    EXPECT_TRUE(lines[1].starts_with("LEFT OUT -X: ")) << lines[1];
    EXPECT_EQ(lines[2], "LEFT OUT sub/im0002: invalid character(s) in filename");
    EXPECT_EQ(lines[3], "LEFT OUT SUB/IM0003: directory record for this SOP instance already exists");

    auto tree = probe(pf, {"tree", work.file("DICOMDIR")});
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_EQ(tree.out, "List of: 2 patients\n"
                        "  (1): CompressedSamples CT1\n"
                        "    Study(1): e+1\n"
                        "      Series(1): CT\n"
                        "        Image(1): IM0001\n"
                        "  (2): CompressedSamples MR1\n"
                        "    Study(1): \n"
                        "      Series(1): MR\n"
                        "        Image(1): SUB/IM0002\n");
    // The XML was read from the temporary folder and is gone.
    for (const std::string& name : kxtest::namesIn(pf.file("temp")))
        EXPECT_FALSE(name.ends_with(".XML")) << name;

    auto collected = probe(pf, {"collect", work.file("DICOMDIR"), "5"});
    EXPECT_EQ(collected.out, work.path() + "/SUB/IM0002\n") << collected.err;
    // Another base folder holds none of the files: the paths still lie inside it.
    auto elsewhere = probe(pf, {"collect", work.file("DICOMDIR"), "0", pf.path()});
    EXPECT_EQ(elsewhere.out, pf.path() + "/IM0001\n" + pf.path() + "/SUB/IM0002\n");
}

// File > Create DICOMDIR over a folder, as the probe builds it: a DICOM file deeper than the longest path the
// system takes cannot go in, and is named with why; the others are in the DICOMDIR.
TEST(KxDicomdirProbe, AFileDeeperThanTheLongestPathIsNamed)
{
    kxtest::ScratchProgramFolder pf;
    kxtest::TempDir work;
    fs::create_directories(work.file("top/sub"));
    fs::copy_file(dicomdirFixture("src/ct.dcm"), work.file("top/IM0001"));
    fs::copy_file(dicomdirFixture("src/mr.dcm"), work.file("top/sub/IM0002"));
    kxtest::DeepFolders deep(work.file("top"));
    deep.writeFile("IM0003", kxtest::readFile(dicomdirFixture("src/ct.dcm")));
    const std::string deepFile = work.file("top/" + deep.relative() + "IM0003");

    auto made = probe(pf, {"over", work.file("DICOMDIR"), work.file("top")});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(kxtest::linesOf(made.out),
              (std::vector<std::string>{"RESULT 0", "LEFT OUT " + deepFile + ": " + ShippedTexts("Lang01").at("10157")}));
    EXPECT_EQ(kxtest::pydicomFileSet(work.file("DICOMDIR")).paths.size(), 2u);
}

// Two runs on one program folder (its temporary folder) show a DICOMDIR each at the same time, again and again,
// two DICOMDIRs of one name: each reads its own, whole.
TEST(KxDicomdirProbe, TwoRunsOnOneProgramFolderEachReadTheirOwnDicomdir)
{
    kxtest::ScratchProgramFolder pf;
    kxtest::TempDir work;
    const std::string loop = "for i in $(seq 15); do \"$0\" \"$1\" tree \"$2\" > \"$3.now\" 2>&1 && "
                             "cmp -s \"$3\" \"$3.now\" || { cat \"$3.now\"; exit 1; }; done";
    std::vector<std::future<kxtest::KilledRun>> runs;
    for (const char* dicomdir : {"made/DICOMDIR", "pydicom/DICOMDIR"}) {
        const std::string want = work.file(std::string(dicomdir).substr(0, std::string(dicomdir).find('/')));
        const kxtest::CommandResult alone = probe(pf, {"tree", dicomdirFixture(dicomdir)});
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        kxtest::writeFile(want, alone.out + alone.err);
        const std::vector<std::string> command = {"sh", "-c", loop, kxtest::binDir() + "/kx_dicomdir", pf.path(),
                                                  dicomdirFixture(dicomdir), want};
        // Bounded, so that a failed wait below cannot hold the test in the future's end.
        runs.push_back(std::async(std::launch::async, [command] {
            return kxtest::runKilledAfter(command, std::chrono::minutes(5),
                                          {.fromChild = "", .fromState = {}, .descendantsToo = true, .atKill = {}});
        }));
    }
    for (auto& run : runs) {
        ASSERT_EQ(run.wait_for(std::chrono::minutes(5)), std::future_status::ready) << "no end within 5 minutes";
        const kxtest::KilledRun r = run.get();
        EXPECT_FALSE(r.killed) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    for (const std::string& name : kxtest::namesIn(pf.file("temp")))
        EXPECT_FALSE(name.ends_with(".XML")) << name;
}

TEST(KxDicomdirProbe, AFileThatIsNotADicomdirSaysWhy)
{
    kxtest::ScratchProgramFolder pf;
    auto tree = probe(pf, {"tree", dicomdirFixture("src/ct.dcm")});
    EXPECT_EQ(tree.exitCode, 1);
    EXPECT_EQ(tree.out, "");
    EXPECT_NE(tree.err.find("not a DICOMDIR"), std::string::npos) << tree.err;
    EXPECT_EQ(probe(pf, {"collect", dicomdirFixture("made/DICOMDIR"), "x"}).exitCode, 2);
}

} // namespace
