// The room an ISO image takes, counted before it is built, against genisoimage's own count of the same files
// with the same options (-print-size), and the files a DICOMDIR refers to, against dcmdump's reading of it.
#include "archive/core/DicomdirReferences.h"
#include "archive/core/IsoSpace.h"
#include "tests/common/TestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kxtest;

namespace {

// A name of `length` bytes beginning with the file's number, so that names differ.
std::string nameOf(int number, int length)
{
    // Starts with "F", the number and a dash, then pads with letters chosen by the current length:
    // for number 7 and length 6, "F7-" has 3 bytes, so 'a'+3, 'a'+4 and 'a'+5 give "F7-def". A
    // prefix longer than `length` is cut to it, and a length below 1 still gives one byte.
    std::string name = "F" + std::to_string(number) + "-";
    while (static_cast<int>(name.size()) < length)
        name += static_cast<char>('a' + name.size() % 26);
    return name.substr(0, static_cast<size_t>(std::max(length, 1)));
}

// A group of `count` files that share one name length and one byte size and sit in one folder of
// the image.
struct FileSet {
    int count;
    int nameLength;
    int64_t size;
    std::string folder; // below the root, "" for the root
};

} // namespace

// For each case the same files are counted by TIsoSpace and also listed in a graft list that
// genisoimage sizes with -print-size, so both counts describe one tree under the same options.
TEST(IsoSpace, NeverBelowGenisoimagesCountAndCloseToIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        TIsoLayout layout;
        std::vector<FileSet> sets;
    };
    // 413 files over the root and three folders, with names of 12 to 180 bytes and sizes from 0 to
    // 9000 bytes, so short entries, long entries and empty files all weigh in.
    const std::vector<FileSet> mixed = {{300, 12, 2300, ""}, {40, 60, 9000, "bin/lib"}, {3, 20, 0, "bin/plugins/x"},
        {50, 103, 1, ""}, {20, 180, 5000, "sub"}};
    const std::vector<FileSet> longNames = {{200, 90, 100, ""}, {60, 240, 3000, ""}, {30, 130, 1, "deep/a/b/c"}};
    // Each case pairs genisoimage's options with the TIsoLayout meant to mirror them; across the
    // cases the four layout fields line up with the ISO level, -J, -joliet-long and -udf.
    for (const auto& c : std::vector<Case>{
             {"Rock Ridge, level 1", {"-iso-level", "1"}, {1, false, false, false}, mixed},
             {"level 2, Joliet", {"-iso-level", "2", "-J"}, {2, true, false, false}, mixed},
             {"level 3, Joliet long names", {"-iso-level", "3", "-J", "-joliet-long"}, {3, true, true, false},
                 longNames},
             {"level 4", {"-iso-level", "4"}, {4, false, false, false}, longNames},
             {"level 4, Joliet, UDF", {"-iso-level", "4", "-J", "-udf"}, {4, true, false, true}, mixed},
             {"UDF, long names", {"-iso-level", "1", "-udf"}, {1, false, false, true}, longNames},
             {"one empty file", {"-iso-level", "1", "-J"}, {1, true, false, false}, {{1, 5, 0, ""}}},
         }) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps one case's sources out of the next graft list.
        TempDir dir;
        TIsoSpace space(c.layout);
        std::string graft;
        int number = 0;
        // `number` runs on across all sets, so each source file and each name prefix differs.
        for (const FileSet& set : c.sets)
            for (int i = 0; i < set.count; ++i, ++number) {
                const std::string source = dir.file("src/" + std::to_string(number));
                fs::create_directories(dir.file("src"));
                { std::ofstream(source).put('x'); }
                // The one written byte makes the file exist; resize_file then sets its length,
                // down to 0 for empty sets or up to set.size without writing the bytes.
                fs::resize_file(source, static_cast<uintmax_t>(set.size));
                const std::string disc =
                    (set.folder.empty() ? "" : "/" + set.folder) + "/" + nameOf(number, set.nameLength);
                // One graft point per line, disc path then source, read by -path-list below; these
                // names hold no '=' or backslash, so nothing needs escaping.
                graft += disc + "=" + source + "\n";
                space.AddFile(disc, set.size);
            }
        writeFile(dir.file("graft"), graft);
        // Level 4 takes no UTF-8 names: the names here are ASCII.
        std::vector<std::string> command = {"genisoimage", "-quiet", "-print-size", "-r", "-input-charset",
            "iso8859-1"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.insert(command.end(), {"-graft-points", "-path-list", dir.file("graft")});
        CommandResult r = run(command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // genisoimage's last output line is the image size in sectors; multiplying by kSector
        // compares it in bytes.
        const int64_t counted = std::stoll(linesOf(r.out).back()) * TIsoSpace::kSector;
        // The estimate may be high but never low, and at most 2% plus 16 sectors high: for a count
        // of 1,000,000 bytes it must lie between 1,000,000 bytes and 1,020,000 bytes plus 16
        // sectors.
        EXPECT_GE(space.Bytes(), counted);
        EXPECT_LE(space.Bytes(), counted + counted / 50 + 16 * TIsoSpace::kSector);
    }
}

TEST(IsoSpace, AFolderCountsItsTreeAndASecondNameNoData)
{
    // AddFolder must count each file and folder of a real tree; the image file is grafted under
    // two names, and the second AddFile with size 0 counts only its entry, which the test expects
    // genisoimage's count to bear out.
    TempDir dir;
    fs::create_directories(dir.file("viewer/lib"));
    fs::create_directories(dir.file("viewer/plugins/platforms"));
    writeFile(dir.file("viewer/KX_Preview"), std::string(100000, 'p'));
    for (int i = 0; i < 25; ++i)
        writeFile(dir.file("viewer/lib/libPart" + std::to_string(i) + ".so.6"), std::string(3000, 'l'));
    writeFile(dir.file("viewer/plugins/platforms/libqxcb.so"), std::string(7000, 'x'));
    writeFile(dir.file("image"), std::string(50000, 'i'));
    TIsoSpace space({1, true, true, false});
    // Matches the "/bin/=" graft below, whose trailing slashes put the folder's contents under
    // /bin.
    space.AddFolder("/bin", dir.file("viewer"));
    space.AddFile("/a long name of an image.dcm", 50000);
    space.AddFile("/IM000001", 0);
    writeFile(dir.file("graft"), "/bin/=" + dir.file("viewer/") + "\n/a long name of an image.dcm=" + dir.file("image")
        + "\n/IM000001=" + dir.file("image") + "\n");
    CommandResult r = run({"genisoimage", "-quiet", "-print-size", "-r", "-J", "-joliet-long", "-input-charset",
        "utf-8", "-graft-points", "-path-list", dir.file("graft")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int64_t counted = std::stoll(linesOf(r.out).back()) * TIsoSpace::kSector;
    EXPECT_GE(space.Bytes(), counted);
    // With far fewer entries than the case table, the allowed excess is a flat 8 sectors.
    EXPECT_LE(space.Bytes(), counted + 8 * TIsoSpace::kSector);
}

TEST(DicomdirReferences, TheFileIdsOfEveryRecordAsDcmdumpReadsThem)
{
    TempDir dir;
    fs::create_directories(dir.file("SUB"));
    // Three files, of which, per the assertion below, dcmmkdir records only two: the second file
    // of one instance is left out.
    fs::copy_file(fixture("disc/sameuid/ct-a.dcm"), dir.file("SUB/CT1"));
    fs::copy_file(fixture("disc/sameuid/mr-explicit.dcm"), dir.file("MR1"));
    fs::copy_file(fixture("disc/sameuid/ct-b.dcm"), dir.file("CT2"));
    CommandResult made = run({"dcmmkdir", "+D", dir.file("DICOMDIR"), "+id", dir.path(), "-Nxc", "+I", "SUB/CT1", "MR1",
        "CT2"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<std::string> dumped;
    // Each dumped line carries a Referenced File ID in brackets; DICOM separates its components
    // with backslashes, turned into slashes to compare with the paths read below.
    for (const auto& line : linesOf(run({"dcmdump", "-q", "+P", "0004,1500", dir.file("DICOMDIR")}).out)) {
        std::string value = line.substr(line.find('[') + 1, line.find(']') - line.find('[') - 1);
        std::replace(value.begin(), value.end(), '\\', '/');
        dumped.push_back(value);
    }
    ASSERT_EQ(dumped.size(), 2u) << "the second file of one instance is left out";
    std::optional<std::vector<std::string>> read = DicomdirReferencedFiles(dir.file("DICOMDIR"));
    ASSERT_TRUE(read.has_value());
    // Equal to dcmdump's list, so the records come back in file order; the set check then names
    // which two files are kept.
    EXPECT_EQ(*read, dumped);
    EXPECT_THAT(*read, testing::UnorderedElementsAre("SUB/CT1", "MR1"));

    // Cut short, or no DICOM file at all: nothing is read.
    const std::string whole = readFile(dir.file("DICOMDIR"));
    // Cuts 3 bytes short of the end, in the middle, and at 140 and 100 bytes: each truncated file
    // must give no result rather than a partial list.
    for (size_t cut : {whole.size() - 3, whole.size() / 2, size_t(140), size_t(100)}) {
        writeFile(dir.file("cut"), whole.substr(0, cut));
        EXPECT_FALSE(DicomdirReferencedFiles(dir.file("cut")).has_value()) << cut;
    }
    EXPECT_FALSE(DicomdirReferencedFiles(dir.file("missing")).has_value());
    // A readable file that is not DICOM at all also gives no result.
    EXPECT_FALSE(DicomdirReferencedFiles(fixture("disc/awkward/photo \xC3\xBC.jpg")).has_value());
}
