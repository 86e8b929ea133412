// Two workstations that build into one folder at once, as into a network folder both reach, leave each other's
// temporary files alone. The two runs here have process tables of their own (PID namespaces, made by
// `unshare -pf --mount-proc`, which needs root): a process number that runs in one may be free in the other, as
// on two computers. The first run's image is held at a known moment by the image builder of its program folder,
// which runs genisoimage itself but lets the image's bytes into the file only when the test says so.
#include "tests/common/TestSupport.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// mkisofs of a program folder: genisoimage, whose image goes into the file `-o` names only once `go` exists; `ready`
// is made once that file is open. Without -o (the count of the image's size) it is genisoimage itself.
std::string heldImageBuilder(const std::string& ready, const std::string& go)
{
    return "#!/bin/bash\n"
           "set -o pipefail\n"
           "out= prev=\n"
           "for a; do\n"
           "  shift\n"
           "  if [ \"$prev\" = -o ]; then out=$a; prev=; continue; fi\n"
           "  if [ \"$a\" = -o ]; then prev=-o; continue; fi\n"
           "  set -- \"$@\" \"$a\"\n"
           "done\n"
           "[ -n \"$out\" ] || exec genisoimage \"$@\"\n"
           "exec 3>>\"$out\"\n"
           "touch '" + ready + "'\n"
           "genisoimage \"$@\" |\n"
           "  { for i in $(seq 12000); do [ -e '" + go + "' ] && break; sleep 0.01; done; cat; } >&3\n";
}

// Whether the file holds the whole image its volume descriptor describes, and every file given.
void expectWholeImage(const std::string& iso, const std::vector<std::string>& names, const std::string& when)
{
    const int64_t bytes = kxtest::volumeBytes(iso);
    ASSERT_GT(bytes, 0) << when << ": " << iso << "\n" << kxtest::run({"isoinfo", "-d", "-i", iso}).out;
    std::error_code ec;
    EXPECT_EQ(static_cast<uintmax_t>(bytes), fs::file_size(iso, ec)) << when;
    const std::string listing = kxtest::run({"isoinfo", "-R", "-f", "-i", iso}).out;
    for (const std::string& name : names)
        EXPECT_NE(listing.find("/" + name + "\n"), std::string::npos) << when << ": " << name << "\n" << listing;
}

std::vector<std::string> temporaryFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : kxtest::namesIn(folder))
        if (name.starts_with(".kx-"))
            found.push_back(folder + "/" + name);
    return found;
}

} // namespace

TEST(SharedFolder, BuildsIntoOneFolderFromTwoProcessTablesLeaveEachOthersImageAlone)
{
    if (kxtest::run({"unshare", "-pf", "--mount-proc", "true"}).exitCode != 0)
        GTEST_SKIP() << "no PID namespace can be made here";
    const std::vector<std::string> names = {"IM000001", "IM000002", "IM000003"};
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back(kxtest::fixture("safety/import/a/" + name));
    const std::string kxDisc = kxtest::binDir() + "/kx_disc";

    struct Case {
        const char* what;
        // What happens in the folder while the first build's image is being written.
        std::function<void(const std::string& folder, const std::string& otherProgramFolder)> meanwhile;
        bool firstMade; // else it fails, saying its image file went
    };
    const Case cases[] = {
        {"a second workstation builds its image there",
         [&](const std::string& folder, const std::string& programFolder) {
             // Its own process number is 1; the first build's, some 60 or more, is free in its process table.
             std::vector<std::string> second = {"unshare", "-pf", "--kill-child", "--mount-proc", kxDisc, programFolder,
                                                "iso", "--no-dicomdir", "--no-autorun", "--label", "Second", folder};
             second.insert(second.end(), files.begin(), files.end());
             const kxtest::CommandResult r = kxtest::run(second);
             EXPECT_EQ(kxtest::resultLine(r.out), "RESULT ok") << r.out << r.err;
             expectWholeImage(folder + "/Second.iso", names, "the second build");
         },
         true},
        {"another program deletes the image file being written",
         [](const std::string& folder, const std::string&) {
             for (const std::string& temporary : temporaryFilesIn(folder))
                 fs::remove(temporary);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::TempDir shared, control;
        kxtest::ScratchProgramFolder first, second;
        const std::string ready = control.file("ready"), go = control.file("go");
        kxtest::writeFile(first.file("mkisofs"), heldImageBuilder(ready, go));
        fs::permissions(first.file("mkisofs"), fs::perms::owner_all);

        // The first build runs as a process some sixty numbers into a process table of its own.
        std::vector<std::string> command = {"unshare", "-pf", "--kill-child", "--mount-proc", "bash", "-c",
                                            "for i in $(seq 60); do /bin/true; done; \"$0\" \"$@\"; exit $?", kxDisc,
                                            first.path(), "iso", "--no-dicomdir", "--no-autorun", "--label", "First",
                                            shared.path()};
        command.insert(command.end(), files.begin(), files.end());
        // Bounded, so that a failed wait below cannot hold the test in the future's end.
        std::future<kxtest::KilledRun> firstRun = std::async(std::launch::async, [command] {
            return kxtest::runKilledAfter(command, 120s,
                                          {.fromChild = "", .fromState = {}, .descendantsToo = true, .atKill = {}});
        });
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (!fs::exists(ready) && firstRun.wait_for(1ms) != std::future_status::ready &&
               std::chrono::steady_clock::now() < until) {
        }
        if (!fs::exists(ready)) {
            kxtest::writeFile(go, "");
            ADD_FAILURE() << "the first build did not come to write its image within 120 s: " << firstRun.get().out;
            continue;
        }

        c.meanwhile(shared.path(), second.path());
        kxtest::writeFile(go, "");
        ASSERT_EQ(firstRun.wait_for(120s), std::future_status::ready) << "the first build did not end within 120 s";
        const kxtest::KilledRun r = firstRun.get();
        EXPECT_FALSE(r.killed) << r.out;
        if (c.firstMade) {
            EXPECT_EQ(kxtest::resultLine(r.out), "RESULT ok") << r.out;
            expectWholeImage(shared.file("First.iso"), names, "the first build");
        } else {
            // Told as what it is, not as the image builder's last words (its count of what it wrote).
            const std::string line = kxtest::resultLine(r.out);
            EXPECT_TRUE(line.starts_with("RESULT failed: " + kxtest::shippedText("5080"))) << r.out;
            const std::string gone = kxtest::shippedText("10210");
            ASSERT_FALSE(gone.empty());
            EXPECT_NE(line.find(gone.substr(0, gone.find("%1"))), std::string::npos) << line;
            EXPECT_EQ(line.find("extents written"), std::string::npos) << line;
            EXPECT_FALSE(fs::exists(shared.file("First.iso")));
        }
        EXPECT_EQ(temporaryFilesIn(shared.path()), std::vector<std::string>{});
    }
}
