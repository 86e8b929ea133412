// KX_Preview as a new user starts it, and the kx_discview probe's window form.
#include "platform/ProcessRunner.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Every file below a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const std::string& folder)
{
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::error_code ec;
        // The error_code forms keep an entry that cannot be queried from throwing; an entry that
        // is not a regular file is recorded with size 0.
        files[e.path().string()] = {e.is_regular_file(ec) ? e.file_size(ec) : 0, e.last_write_time(ec)};
    }
    return files;
}

std::string probe()
{
    return kxtest::binDir() + "/kx_discview";
}

TEST(KxPreviewProgram, RunsOnAFolderUntilStoppedAndWritesNothing)
{
    const kxtest::TempDir dir;
    const std::string disc = dir.file("disc");
    fs::copy(kxtest::fixture("preview/disc"), disc, fs::copy_options::recursive);
    // Snapshots of the copied disc and of the program's own folder; any file written, changed or
    // removed in either shows as a difference at the end.
    const auto folderBefore = snapshot(disc);
    const auto programBefore = snapshot(kxtest::binDir());

    ChildProcess program;
    ASSERT_EQ(program.start({kxtest::binDir() + "/KX_Preview", disc}, OutputCapture::Separate), 0);
    // It shows the folder's image and waits for the user: still running after a while.
    EXPECT_FALSE(program.wait(std::chrono::milliseconds(3000)).has_value());
    program.requestStop();
    // Only the exit within 20 seconds is checked, not the exit status.
    const std::optional<ExitStatus> status = program.wait(std::chrono::milliseconds(20000));
    ASSERT_TRUE(status.has_value());

    EXPECT_EQ(snapshot(disc), folderBefore);
    EXPECT_EQ(snapshot(kxtest::binDir()), programBefore);
}

TEST(KxDiscviewWindow, TheSnapshotShowsTheImageAndTheStateIsPrinted)
{
    const kxtest::TempDir dir;
    const std::string snap = dir.file("snap.png"), picture = dir.file("picture.png");
    // Traced: next moves from IMG001 to IMG002, two nextframe steps go from frame 1 to 3, and the
    // tick after play wraps back to frame 1 of 3; two zoomin steps give 100 + 2 x 10 = 120; one
    // overlaypos gives corner 1.
    const auto r = kxtest::run({probe(), "window", kxtest::fixture("preview/disc"), "--do",
                                "next,nextframe*2,zoomin*2,overlay,overlaypos,play,tick", "--snap", snap, "--picture",
                                picture});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto f = kxtest::nameValues(r.out);
    for (const auto& [name, value] : std::initializer_list<std::pair<std::string, std::string>>{
             {"File", kxtest::fixture("preview/disc") + "/IMG002"}, {"Entries", "4"}, {"Loaded", "1"},
             {"FrameNo", "1"}, {"FrameCount", "3"}, {"Zoom", "120"}, {"Overlay", "white"}, {"Corner", "1"},
             {"Playing", "1"}})
        EXPECT_EQ(f[name], value) << name;
    EXPECT_EQ(r.err.find("MESSAGE:"), std::string::npos) << r.err;

    // The control's picture is in the snapshot's top left corner, as shown.
    const QImage shot(QString::fromStdString(snap)), shown(QString::fromStdString(picture));
    ASSERT_EQ(shot.size(), QSize(783, 607));
    // 64 x 1.2 = 76.8, which gives 77.
    ASSERT_EQ(shown.size(), QSize(77, 77)); // 64 pixels at 120 percent
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differ += (shot.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);

    // Each malformed command line must end with exit code 2; bad[2] names the failing case.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"window", "--do", "jump"}, {"window", "--do", "width"}, {"window", "--do", "open"}, {"window", "a", "b"}}) {
        std::vector<std::string> argv{probe()};
        argv.insert(argv.end(), bad.begin(), bad.end());
        EXPECT_EQ(kxtest::run(argv).exitCode, 2) << bad[2];
    }
}

} // namespace

TEST(KxDiscviewWindow, AFileNamedInIso8859_1OpensFromTheCommandLineAndItsFolder)
{
    // "Müller.dcm" with the single byte FC: the argument's bytes reach the file as they are.
    const std::string folder = kxtest::fixture("windows/latin1");
    // The byte \xFC stands alone in the name, so the path reaches the file system byte for byte.
    const std::string file = folder + "/M\xFCller.dcm";
    // Whether it is given the file itself or its folder, the probe must open that one file as the
    // only entry.
    for (const std::string& argument : {file, folder}) {
        const auto r = kxtest::run({probe(), "window", argument});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto f = kxtest::nameValues(r.out);
        EXPECT_EQ(f["File"], file) << argument;
        EXPECT_EQ(f["Loaded"], "1") << argument;
        EXPECT_EQ(f["Entries"], "1") << argument;
        EXPECT_EQ(r.err.find("MESSAGE:"), std::string::npos) << r.err;
    }
}
