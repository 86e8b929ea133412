// kx_archive imports real files, the way the preview basket and the network window import them, and is
// killed (kill -9) at moments spread over the whole import. Whatever the moment, the archive it leaves is whole:
// no row without its file, no broken database; and an import of the same files afterwards completes it: every
// row with its file, every file of the images folder with its rows, no temporary copy left, each instance
// archived once with the bytes of its file.
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/safety/KillTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Source {
    std::string path, uid;
};

// Images of two "discs" whose files have the same names: IM000001 ... IM00000`perDisc` of each (up to 15).
std::vector<Source> sources(int perDisc = 3)
{
    std::vector<Source> files;
    for (const char* disc : {"a", "b"})
        for (int i = 1; i <= perDisc; ++i) {
            const std::string name = (i < 10 ? "IM00000" : "IM0000") + std::to_string(i);
            const std::string path = kxtest::fixture(std::string("safety/import/") + disc + "/" + name);
            files.push_back({path, kxtest::dumpValue(path, "0008,0018")});
        }
    return files;
}

std::vector<std::string> importCommand(const std::string& folder, const std::vector<Source>& files)
{
    std::vector<std::string> command = {kxtest::binDir() + "/kx_archive", folder, "import"};
    for (const Source& s : files)
        command.push_back(s.path);
    return command;
}

} // namespace

TEST(ArchiveKill, AnImportKilledAtAnyMomentLeavesTheArchiveWholeAndTheNextImportCompletesIt)
{
    const std::vector<Source> files = sources();

    // How long a whole import takes here, the shortest of three (the first run also warms the caches): the
    // kills are spread over that time.
    std::chrono::microseconds whole = 600s;
    for (int i = 0; i < 3; ++i) {
        kxtest::ScratchProgramFolder pf;
        const kxtest::KilledRun r = kxtest::runKilledAfter(importCommand(pf.path(), files), 600s);
        ASSERT_FALSE(r.killed);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        whole = std::min<std::chrono::microseconds>(whole, r.ran);
    }

    // Each kill point is a share of the import (parts per million). The machine's speed changes while the test
    // runs: an import that ends before its kill follows the shorter time, and its share is tried once more.
    int cut = 0; // runs killed before the import ended
    std::vector<std::chrono::microseconds> shares = kxtest::killMoments(1'000'000us, 20);
    for (size_t i = 0; i < shares.size(); ++i) {
        const std::chrono::microseconds moment = whole * shares[i].count() / 1'000'000;
        SCOPED_TRACE("killed after " + std::to_string(moment.count() / 1000) + " ms of " + std::to_string(whole.count() / 1000));
        kxtest::ScratchProgramFolder pf;
        const kxtest::KilledRun killed = kxtest::runKilledAfter(importCommand(pf.path(), files), moment);
        cut += killed.killed;
        if (!killed.killed && killed.ran < whole && shares.size() < 40) {
            whole = killed.ran;
            shares.push_back(shares[i]);
        }

        const kxtest::ArchiveOnDisk left = kxtest::archiveOnDisk(pf.folder());
        EXPECT_EQ(left.integrity, "ok");
        EXPECT_EQ(left.rowsWithoutFile, std::vector<std::string>{}) << "a row names a file that never arrived";
        EXPECT_EQ(left.attributesWithoutImage, std::vector<std::string>{});

        const kxtest::CommandResult again = kxtest::run(importCommand(pf.path(), files));
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(("\n" + again.out).find("\n-1\n"), std::string::npos) << "a file not imported: " << again.out;
        const kxtest::ArchiveOnDisk done = kxtest::archiveOnDisk(pf.folder());
        EXPECT_EQ(done.integrity, "ok");
        EXPECT_EQ(done.rowsWithoutFile, std::vector<std::string>{});
        EXPECT_EQ(done.filesWithoutRows, std::vector<std::string>{});
        EXPECT_EQ(done.temporaryFiles, std::vector<std::string>{}) << "a temporary copy stays in the images folder";
        EXPECT_EQ(done.images, files.size());
        for (const Source& s : files) {
            const auto names = done.namesOfInstance.find(s.uid);
            ASSERT_NE(names, done.namesOfInstance.end()) << s.path;
            ASSERT_EQ(names->second.size(), 1u) << s.path;
            EXPECT_TRUE(kxtest::readFile(pf.folder() + "images/" + names->second[0]) == kxtest::readFile(s.path))
                << s.path << " archived as " << names->second[0];
        }
    }
    EXPECT_GE(cut, 14) << "most kills come while the import runs";
}

// Two imports into one program folder at once, of two discs whose files have the same names: each file is
// archived with its own header, never with the other import's.
TEST(ArchiveKill, TwoImportsIntoOneFolderAtOnceArchiveEachFileWithItsOwnHeader)
{
    std::vector<Source> discA, discB;
    const std::vector<Source> files = sources(15);
    for (const Source& s : files)
        (s.path.find("/a/") != std::string::npos ? discA : discB).push_back(s);
    kxtest::ScratchProgramFolder pf;
    auto importing = [&](const std::vector<Source>& files) {
        std::vector<std::string> command = importCommand(pf.path(), files);
        command.insert(command.begin() + 3, "-j1");
        return std::async(std::launch::async, [command] { return kxtest::run(command); });
    };
    auto a = importing(discA);
    auto b = importing(discB);
    for (auto* run : {&a, &b}) {
        const kxtest::CommandResult r = run->get();
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    const kxtest::ArchiveOnDisk done = kxtest::archiveOnDisk(pf.folder());
    EXPECT_EQ(done.integrity, "ok");
    EXPECT_EQ(done.images, discA.size() + discB.size());
    for (const Source& s : files) {
        const auto names = done.namesOfInstance.find(s.uid);
        ASSERT_NE(names, done.namesOfInstance.end()) << s.path << " is archived under another header";
        ASSERT_EQ(names->second.size(), 1u) << s.path;
        EXPECT_TRUE(kxtest::readFile(pf.folder() + "images/" + names->second[0]) == kxtest::readFile(s.path))
            << s.path << " archived as " << names->second[0];
    }
}
