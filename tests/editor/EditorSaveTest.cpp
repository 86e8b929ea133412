// Saves of the header editor as programs run them: the probe kx_editor with the real dcm2xml and dcmodify,
// killed at random moments, run two at a time, and on files of the archive.
#include "frame/core/SqliteDb.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;

namespace {

class EditorSaves : public kxtest::EditorTest {
protected:
    static std::string probe() { return kxtest::binDir() + "/kx_editor"; }

    // The row number the probe gives the top-level element "GGGG|EEEE" of the file.
    static std::string rowOf(const std::string& programFolder, const std::string& file, const std::string& tag)
    {
        const kxtest::CommandResult r = kxtest::run({probe(), programFolder, file});
        for (const std::string& line : kxtest::linesOf(r.out)) {
            const size_t bar = line.find('|');
            if (line.starts_with("ROW ") && bar != std::string::npos && line.compare(bar + 1, tag.size(), tag) == 0 &&
                line.ends_with("|(" + tag.substr(0, 4) + "," + tag.substr(5) + ")"))
                return line.substr(4, bar - 4);
        }
        ADD_FAILURE() << "no row " << tag << " in " << r.out << r.err;
        return "-1";
    }

    // Imports a copy of the editor's test file into the archive of the program folder; the archived file.
    std::string archived(const std::string& name)
    {
        const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_archive", folder.folder(), "import", copyOf(name)});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        return folder.folder() + "images/" + name;
    }

    // The values of the attribute rows of the archived image named `name` for the tag.
    std::vector<std::string> archivedValues(const std::string& name, const std::string& group, const std::string& element)
    {
        SqliteDb db(folder.folder() + "KX_Viewer.s3db");
        SqliteStatement q = db.prepare("SELECT a.value FROM tbl_iod_attribute a JOIN tbl_iod i ON a.id_iod = i.id "
                                       "WHERE i.name = ? AND a.group_number = ? AND a.element_number = ? ORDER BY a.id");
        q.bind(1, name).bind(2, group).bind(3, element);
        std::vector<std::string> values;
        while (q.step())
            values.push_back(q.textAt("value"));
        return values;
    }

    std::string integrity()
    {
        SqliteDb db(folder.folder() + "KX_Viewer.s3db");
        SqliteStatement q = db.prepare("PRAGMA integrity_check");
        return q.step() ? q.textAt("integrity_check") : std::string();
    }

    // The names in the folder of the file other than its own: copies left beside it.
    static std::vector<std::string> besideOf(const std::string& file)
    {
        std::vector<std::string> names = kxtest::namesIn(fs::path(file).parent_path().string());
        std::erase(names, fs::path(file).filename().string());
        return names;
    }
};

TEST_F(EditorSaves, AKilledSaveLeavesTheFileOldOrWholeWithTheChangeAndTheArchiveAgreesWithIt)
{
    // The file lies in the archive, so that its rows must follow it too. Each run changes Patient's Name; the
    // file afterwards is the old one or the one dcmodify makes of it, byte for byte. Half of the runs are killed
    // at a moment of the whole run, half at a moment of dcmodify's (which rewrites 16 MB). After each kill the
    // next start of the program (the probe starts as the program does) or the next save of the file runs: no
    // copy is left beside the file, the journal of the copies is empty after a start, and the rows show the file.
    using std::chrono::microseconds;
    auto timed = [](const std::vector<std::string>& argv) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(kxtest::run(argv).exitCode, 0) << argv[0];
        return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
    };
    const std::string file = archived("big.dcm");
    const std::string nameRow = rowOf(folder.folder(), file, "0010|0010");
    const std::string studyRow = rowOf(folder.folder(), file, "0020|0010");
    const microseconds run = timed({probe(), folder.folder(), file, "set", nameRow, "Warm^Up", "save"});
    EXPECT_EQ(archivedValues("big.dcm", "0010", "0010"), std::vector<std::string>{"Warm^Up"});
    fs::copy_file(file, work.file("timed.dcm"));
    const microseconds rewrite = timed({"dcmodify", "-nb", "-m", "(0010,0010)=Timed", work.file("timed.dcm")});
    fs::remove(work.file("timed.dcm"));

    const unsigned seed = std::random_device()();
    const std::vector<microseconds> inRun = kxtest::killMoments(run, 10, seed);
    const std::vector<microseconds> inDcmodify = kxtest::killMoments(rewrite * 6 / 5, 10, seed + 1);
    int killed = 0;
    std::string old = kxtest::sha256Of(file);
    for (size_t i = 0; i < inRun.size() + inDcmodify.size(); ++i) {
        const bool dcmodifyMoment = i % 2 == 1;
        const microseconds moment = dcmodifyMoment ? inDcmodify[i / 2] : inRun[i / 2];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", killed " +
                     std::to_string(moment.count()) + " us after the start of " +
                     (dcmodifyMoment ? "dcmodify, which takes " + std::to_string(rewrite.count())
                                     : "the run, which takes " + std::to_string(run.count())));
        const std::string name = "Kill^" + std::to_string(i);
        const std::string expected = work.file("expected.dcm");
        fs::copy_file(file, expected, fs::copy_options::overwrite_existing);
        ASSERT_EQ(kxtest::run({"dcmodify", "-nb", "-m", "(0010,0010)=" + name, expected}).exitCode, 0);
        const std::string changed = kxtest::sha256Of(expected);
        fs::remove(expected);

        killed += kxtest::runKilledAfter({probe(), folder.folder(), file, "set", nameRow, name, "save"}, moment,
                      {.fromChild = dcmodifyMoment ? "dcmodify" : "", .descendantsToo = true, .atKill = {}})
                      .killed;
        const std::string now = kxtest::sha256Of(file);
        EXPECT_TRUE(now == old || now == changed) << "the file is neither the old nor the changed one";

        if (i % 4 < 2) {
            EXPECT_EQ(kxtest::run({probe(), folder.folder(), file}).exitCode, 0); // a start
            EXPECT_EQ(fs::exists(folder.folder() + "journal") ? kxtest::namesIn(folder.folder() + "journal")
                                                               : std::vector<std::string>{},
                std::vector<std::string>{});
        } else {
            EXPECT_EQ(kxtest::run({probe(), folder.folder(), file, "set", studyRow, "N" + std::to_string(i), "save"}).exitCode, 0);
            EXPECT_EQ(kxtest::dumpValue(file, "0020,0010"), "N" + std::to_string(i));
        }
        EXPECT_EQ(besideOf(file), std::vector<std::string>{});
        EXPECT_EQ(archivedValues("big.dcm", "0010", "0010"), std::vector<std::string>{kxtest::dumpValue(file, "0010,0010")});
        EXPECT_EQ(archivedValues("big.dcm", "0020", "0010"), std::vector<std::string>{kxtest::dumpValue(file, "0020,0010")});
        EXPECT_EQ(integrity(), "ok");
        if (HasFailure())
            break;
        old = kxtest::sha256Of(file);
    }
    EXPECT_GT(killed, 0) << "no run was killed: the moments are too late";
}

TEST_F(EditorSaves, ReadsAtOnceInOneProgramFolderEachReadTheirOwnFile)
{
    // Two programs on one folder read the headers of two files at the same time, again and again.
    const std::string a = copyOf("nested.dcm"), b = copyOf("anonymize.dcm");
    auto reading = [&](const std::string& file) {
        return std::async(std::launch::async, [&, file] {
            return kxtest::run({probe(), folder.folder(), file, "get", "0010", "0010"});
        });
    };
    for (int round = 0; round < 20; ++round) {
        auto first = reading(a), second = reading(b);
        const kxtest::CommandResult ra = first.get(), rb = second.get();
        EXPECT_EQ(ra.exitCode, 0) << round << " " << ra.err;
        EXPECT_EQ(rb.exitCode, 0) << round << " " << rb.err;
        EXPECT_NE(ra.out.find("VALUE Rossi^Anna\n"), std::string::npos) << round << " " << ra.out;
        EXPECT_NE(rb.out.find("VALUE Neri^Sara\n"), std::string::npos) << round << " " << rb.out;
    }
}

TEST_F(EditorSaves, TwoSavesOfOneFileBothLandFromOneProgramFolderAndFromTwo)
{
    kxtest::ScratchProgramFolder other;
    const std::string nameRow = rowOf(folder.folder(), editorFixture("mid.dcm"), "0010|0010");
    const std::string studyRow = rowOf(folder.folder(), editorFixture("mid.dcm"), "0020|0010");
    for (const std::string& second : {folder.folder(), other.folder()}) {
        for (int round = 0; round < 10; ++round) {
            const std::string file = copyOf("mid.dcm");
            auto saving = [&](const std::string& programFolder, const std::string& row, const std::string& value) {
                return std::async(std::launch::async, [=] {
                    return kxtest::run({probe(), programFolder, file, "set", row, value, "save"});
                });
            };
            auto a = saving(folder.folder(), nameRow, "Probe^A" + std::to_string(round));
            auto b = saving(second, studyRow, "PB" + std::to_string(round));
            const kxtest::CommandResult ra = a.get(), rb = b.get();
            EXPECT_EQ(ra.exitCode, 0) << ra.err;
            EXPECT_EQ(rb.exitCode, 0) << rb.err;
            EXPECT_EQ(kxtest::dumpValue(file, "0010,0010"), "Probe^A" + std::to_string(round)) << second << " " << round;
            EXPECT_EQ(kxtest::dumpValue(file, "0020,0010"), "PB" + std::to_string(round)) << second << " " << round;
            EXPECT_EQ(besideOf(file), std::vector<std::string>{});
        }
    }
}

TEST_F(EditorSaves, TheArchiveFindsAnArchivedFileByWhatItsEditorWroteIntoIt)
{
    const std::string file = archived("anonymize.dcm");
    auto hits = [&](const std::string& value) {
        const kxtest::CommandResult r =
            kxtest::run({kxtest::binDir() + "/kx_archive", folder.folder(), "search", "0010,0010", "=", value});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return kxtest::linesOf(r.out).empty() ? std::string() : kxtest::linesOf(r.out).front();
    };
    ASSERT_EQ(hits("Neri^Sara"), "HITS 1");
    const std::string nameRow = rowOf(folder.folder(), file, "0010|0010");
    ASSERT_EQ(kxtest::run({probe(), folder.folder(), file, "set", nameRow, "Bruni^Ada", "save"}).exitCode, 0);
    EXPECT_EQ(hits("Bruni^Ada"), "HITS 1");
    EXPECT_EQ(hits("Neri^Sara"), "HITS 0");
    // Anonymized: the name is found nowhere.
    ASSERT_EQ(kxtest::run({probe(), folder.folder(), file, "anonymize", "1"}).exitCode, 0);
    EXPECT_EQ(hits("Bruni^Ada"), "HITS 0");
    EXPECT_EQ(archivedValues("anonymize.dcm", "0010", "0010"), std::vector<std::string>{""});
    EXPECT_EQ(integrity(), "ok");
}

} // namespace
