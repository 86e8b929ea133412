/*
 * Tests the free helpers of uFunctions: rounding, splitting and scanning text, small string
 * helpers, file kinds by extension, folder walks and sizes, free space, folder creation, and
 * EmptyFolder with its guard. sparseFile and makeTree build fixtures on disk inside a TempDir.
 * ProgramGlobals installs the AppFolder and ConfFile globals for one test and clears them
 * afterwards. The guard test needs those globals in place before IsGuardedFolder and EmptyFolder
 * run, since the program and images folders only count as guarded through them.
 */
#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kxtest::TempDir;
using kxtest::writeFile;
using List = std::vector<std::string>;

namespace {

// Kept as int64_t so that 3 * GiB and 5 * GiB do not overflow a 32-bit int.
constexpr int64_t GiB = int64_t(1) << 30;

// ftruncate sets the size without writing data, so multi-GiB files take almost no disk. An ASSERT
// failure here returns from this helper only, not from the test.
void sparseFile(const std::string& path, int64_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Each file's content is its own relative name, and missing parent folders are created first.
void makeTree(const std::string& root, std::initializer_list<const char*> files)
{
    for (const char* f : files) {
        fs::path p = fs::path(root) / f;
        fs::create_directories(p.parent_path());
        writeFile(p.string(), f);
    }
}

// Sets the program globals for one test and puts them back.
struct ProgramGlobals {
    std::string folder;
    TConfFile conf;
    // folder is initialized before conf because it is declared first, so conf gets the path with
    // its trailing '/'.
    ProgramGlobals(const std::string& programFolder) : folder(AddTrailingBackslash(programFolder)), conf(folder)
    {
        AppFolder = folder;
        ConfFile = &conf;
    }
    // Clearing the pointer stops later tests from seeing a ConfFile that dies with this object.
    ~ProgramGlobals()
    {
        AppFolder.clear();
        ConfFile = nullptr;
    }
};

} // namespace

// Halves go away from zero: -2.5 gives -3, 2.5 gives 3 and -1.25 at one decimal gives -1.3, while
// -0.4 rounds to 0.
TEST(Functions, RoundDecimalsRoundsHalvesAwayFromZero)
{
    struct Case { int n; double x, want; };
    for (auto c : std::initializer_list<Case>{{0, -2.5, -3}, {2, 1.234, 1.23}, {2, 1.125, 1.13}, {1, 0.25, 0.3},
                                              {0, 2.5, 3}, {0, 3.5, 4}, {0, -0.4, 0}, {1, -1.25, -1.3},
                                              {3, 2.0005, 2.001}, {0, 7, 7}})
        EXPECT_DOUBLE_EQ(RoundDecimals(c.n, c.x), c.want) << c.n << " " << c.x;
}

// Empty pieces are kept, so "" gives one empty piece and "a," gives two. A multi-character
// separator must match whole ("x<y" is not split), and an empty separator returns the text
// unsplit.
TEST(Functions, SplitTextKeepsEveryPiece)
{
    struct Case { const char* text; const char* sep; List want; };
    for (const auto& c : std::initializer_list<Case>{{"a,b", ",", {"a", "b"}},
                                                     {"a,,b", ",", {"a", "", "b"}},
                                                     {"", ",", {""}},
                                                     {"a,", ",", {"a", ""}},
                                                     {",a", ",", {"", "a"}},
                                                     {"x<>y<>z", "<>", {"x", "y", "z"}},
                                                     {"x<y", "<>", {"x<y"}},
                                                     {"abc", "", {"abc"}}})
        EXPECT_EQ(SplitText(c.text, c.sep), c.want) << "'" << c.text << "' by '" << c.sep << "'";
}

// SetDelimitedList replaces the list's old contents. Blanks and tabs split like the delimiter,
// though a run of them makes no empty item, and "" gives an empty list. Quotes keep blanks inside
// one item, and a doubled quote stands for one quote. Non-ASCII bytes stay in their item.
TEST(Functions, DelimitedListsSplitAtTheDelimiterAndAtBlanks)
{
    struct Case { const char* text; List want; };
    for (const auto& c : std::initializer_list<Case>{{"a/b", {"a", "b"}},
                                                     {"/a", {"", "a"}},
                                                     {"a/", {"a", ""}},
                                                     {"a//b", {"a", "", "b"}},
                                                     {"", {}},
                                                     {"  x y\t/z", {"x", "y", "z"}},
                                                     {"\"a b\"/c", {"a b", "c"}},
                                                     {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
                                                     {"\xC3\xA8/b", {"\xC3\xA8", "b"}}}) {
        List got{"old"};
        SetDelimitedList('/', c.text, got);
        EXPECT_EQ(got, c.want) << c.text;
        // FirstSlashItem always agrees with the first item of the full split, or "" when there is
        // none.
        EXPECT_EQ(FirstSlashItem(c.text), c.want.empty() ? "" : c.want.front()) << c.text;
    }
}

TEST(Functions, ScanTextFollowsTheFormat)
{
    int32_t a = 0, b = 0, c = 0;
    // The result counts filled targets. Blanks in the text are skipped, so " 2048" and "CD  13x"
    // match format blanks.
    EXPECT_EQ(ScanText(" 2048 kB/s (CD  13x, DVD  1x)", "%d kB/s (CD %dx, DVD %dx)", {&a, &b, &c}), 3);
    EXPECT_EQ(a, 2048);
    EXPECT_EQ(b, 13);
    EXPECT_EQ(c, 1);

    double f = 0;
    std::string word;
    EXPECT_EQ(ScanText("speed: -1.5e2 mm done", "speed: %f %s", {&f, &word}), 2);
    EXPECT_DOUBLE_EQ(f, -150);
    EXPECT_EQ(word, "mm");

    struct Case { const char* text; const char* format; int want; };
    for (auto k : std::initializer_list<Case>{
             {"5 x", "%d x %d", 1},   // the literal is found, then the text ends
             {"5", "%d)", 1},         // a final literal is never tested
             {"abc", "%d", 0},        // an empty run ends the scan
             {"7 8", "%d %q", 1},     // an unknown conversion ends the scan
             {"1,2", "%d,%d,%d", 2},  // the text ends before the third
             {"", "%d", 0},
         }) {
        int32_t x = 0, y = 0, z = 0;
        EXPECT_EQ(ScanText(k.text, k.format, {&x, &y, &z}), k.want) << k.text << " / " << k.format;
    }
    // Malformed numbers throw ConversionError, while a %d aimed at a double target throws
    // std::invalid_argument.
    EXPECT_THROW(ScanText("+-", "%d", {&a}), ConversionError);
    EXPECT_THROW(ScanText("e", "%f", {&f}), ConversionError);
    EXPECT_THROW(ScanText("12", "%d", {&f}), std::invalid_argument);
}

TEST(Functions, SmallTextHelpers)
{
    // LastPos gives the 1-based start of the last match: "/" in "/a/b/c" is at index 4, so 5. No
    // match, a needle longer than the text, or an empty needle gives 0.
    EXPECT_EQ(LastPos("/", "/a/b/c"), 5);
    EXPECT_EQ(LastPos("b/", "/a/b/c"), 4);
    EXPECT_EQ(LastPos("/x/y/z/w", "/a/b"), 0);
    EXPECT_EQ(LastPos("q", "/a/b"), 0);
    EXPECT_EQ(LastPos("", "abc"), 0);

    // '^' becomes a blank and the ends are trimmed. With keep false the first and last characters
    // after trimming are also dropped, so "[abc]" gives "abc" and "a" gives "".
    struct Clean { const char* text; bool keep; const char* want; };
    for (auto c : std::initializer_list<Clean>{{"DOE^JOHN", true, "DOE JOHN"},
                                               {"  ^DOE^^J^ ", true, "DOE  J"},
                                               {"[abc]", false, "abc"},
                                               {" (x^y) ", false, "x y"},
                                               {"a", false, ""},
                                               {"", false, ""}})
        EXPECT_EQ(CleanDicomText(c.text, c.keep), c.want) << c.text;

    // The group and element are the parts before and after the comma; with no comma the element is
    // "".
    EXPECT_EQ(TagGroup("0008,0018"), "0008");
    EXPECT_EQ(TagElement("0008,0018"), "0018");
    EXPECT_EQ(TagElement("0008"), "");
    // Compares the first n characters with case; a text shorter than n never matches.
    EXPECT_TRUE(StartsWithText("ABCdef", "ABCxyz", 3));
    EXPECT_FALSE(StartsWithText("ABCdef", "abc", 3));
    EXPECT_FALSE(StartsWithText("AB", "ABC", 3));
    EXPECT_TRUE(FlagToBool("1"));
    EXPECT_FALSE(FlagToBool("2"));
    EXPECT_EQ(BoolToFlag(false), "0");
    // Always two decimals, so -1 becomes "-1.00".
    EXPECT_EQ(FormatFloat2(2.345), "2.35");
    EXPECT_EQ(FormatFloat2(-1), "-1.00");
    EXPECT_TRUE(IsFloat("1.5e3"));
    EXPECT_FALSE(IsFloat("1,5"));
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
    // Only the last extension of the name is dropped; a dot in a folder name does not count.
    EXPECT_EQ(FileNameNoExt("/x.y/IM0001.dcm"), "IM0001");
    EXPECT_EQ(FileNameNoExt("/x.y/README"), "README");
    EXPECT_EQ(FindProcessWindow(::getpid()), 0u);
}

// Only the final extension counts, compared without case, so "x.bmp.dcm" is none of the three
// kinds and a dotted folder name is ignored.
TEST(Functions, FileKindsGoByTheExtensionWithoutCase)
{
    struct Case { const char* path; bool video, image, jpeg; };
    for (auto c : std::initializer_list<Case>{{"/a/b.AVI", true, false, false},
                                              {"x.mpeg", true, false, false},
                                              {"x.Swf", true, false, false},
                                              {"x.jpeg", false, true, true},
                                              {"x.JPG", false, true, true},
                                              {"x.j2f", false, true, false},
                                              {"x.bmp.dcm", false, false, false},
                                              {"/dir.jpg/file", false, false, false}}) {
        EXPECT_EQ(IsVideoFile(c.path), c.video) << c.path;
        EXPECT_EQ(IsImageFile(c.path), c.image) << c.path;
        EXPECT_EQ(IsJpegFile(c.path), c.jpeg) << c.path;
    }
}

TEST(Functions, FindFilesListsFilesBeforeSubfoldersWithTheirPathBelowTheBase)
{
    TempDir dir;
    std::string top = dir.file("src");
    makeTree(top, {"b.DCM", "a.dcm", "notes.txt", "s2/z.dcm", "s1/x.dcm", "s1/deep/y.dcm", ".hidden/h.dcm",
                   "s1/.secret.dcm"});
    // A link to s1 inside the tree shows that recursion does not follow links.
    fs::create_directory_symlink(top + "/s1", top + "/link");

    List flat;
    // The pattern matches ".DCM" too, and a non-recursive search lists names relative to nothing.
    EXPECT_EQ(FindFiles(top, "*.dcm", false, "", flat), 2);
    EXPECT_EQ(flat, (List{"a.dcm", "b.DCM"}));

    for (std::string base : {top, top + "/"}) {
        List all;
        // Files of a folder come before its subfolders, and subfolders go in name order. Hidden
        // folders are skipped while hidden files are listed, and paths are relative to base with
        // or without its '/'.
        EXPECT_EQ(FindFiles(top, "*.dcm", true, base, all), 6) << base;
        EXPECT_EQ(all, (List{"a.dcm", "b.DCM", "s1/.secret.dcm", "s1/x.dcm", "s1/deep/y.dcm", "s2/z.dcm"}))
            << "hidden folders and links are not searched";
    }
    List every;
    // "*.*" needs a dot, so only the three dotted files at the top match.
    EXPECT_EQ(FindFiles(top, "*.*", false, "", every), 3);
    List none;
    EXPECT_EQ(FindFiles(dir.file("missing"), "*.*", true, "", none), 0);
}

TEST(Functions, ListFolderFilesNamesEverythingButFolders)
{
    TempDir dir;
    makeTree(dir.path(), {"b", "a", "sub/c"});
    fs::create_symlink("/nonexistent", dir.file("dangling"));
    fs::create_directory_symlink(dir.file("sub"), dir.file("sublink"));
    List names{"kept"};
    ListFolderFiles(dir.path(), names);
    // New names are appended after existing ones in name order. Links count as names even when
    // dangling or pointing at a folder; only real folders are left out.
    EXPECT_EQ(names, (List{"kept", "a", "b", "dangling", "sublink"}));
}

TEST(Functions, SizesAbove4GiBAreCountedWithoutFollowingLinks)
{
    TempDir dir;
    fs::create_directories(dir.file("tree/sub"));
    sparseFile(dir.file("tree/big"), 3 * GiB);
    sparseFile(dir.file("tree/sub/bigger"), 3 * GiB + 5);
    sparseFile(dir.file("outside"), 5 * GiB);
    std::string target = dir.file("outside");
    fs::create_symlink(target, dir.file("tree/sub/link"));
    fs::create_directory_symlink(dir.path(), dir.file("tree/loop"));

    // Sizes above 4 GiB come back whole as int64_t.
    EXPECT_EQ(FileSizeOf(dir.file("outside")), 5 * GiB);
    // A link is measured itself, and a symlink's own size is the length of its target path.
    EXPECT_EQ(FileSizeOf(dir.file("tree/sub/link")), int64_t(target.size())) << "the link itself";
    EXPECT_EQ(FileSizeOf(dir.file("tree/*.none")), 0);
    // A wildcard picks the matching file; no match, a folder or a missing path gives 0.
    EXPECT_EQ(FileSizeOf(dir.file("tree/b?g")), 3 * GiB);
    EXPECT_EQ(FileSizeOf(dir.file("tree/sub")), 0);
    EXPECT_EQ(FileSizeOf(dir.file("missing")), 0);

    int64_t total = 10;
    FolderSizeOf(dir.file("tree"), total);
    // The total grows from 10: 3 GiB + (3 GiB + 5) for the two files, plus the length of the file
    // link's target, plus the length of dir.path() for the loop link, which is not entered.
    EXPECT_EQ(total, 10 + 6 * GiB + 5 + int64_t(target.size()) + int64_t(dir.path().size()));
}

TEST(Functions, FreeSpaceIsThatOfThePathsFileSystem)
{
    TempDir dir;
    EXPECT_GT(GetDiskFreeOfPath(dir.path()), 0);
    // A path not made yet still reports a positive free space, while "" and relative paths give
    // -1.
    EXPECT_GT(GetDiskFreeOfPath(dir.file("not/yet/made")), 0);
    EXPECT_EQ(GetDiskFreeOfPath(""), -1);
    EXPECT_EQ(GetDiskFreeOfPath("relative/path"), -1);
}

TEST(Functions, ForceFolderMakesTheMissingParents)
{
    TempDir dir;
    // Every missing parent is made, and a trailing '/' is accepted.
    ForceFolder(dir.file("a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    ForceFolder(dir.file("a/b/c")); // already there

    std::error_code ec;
    fs::path before = fs::current_path();
    fs::current_path(dir.path());
    ForceFolder("temp/x");
    // The error_code overload restores the working folder without throwing, so the check below
    // still runs.
    fs::current_path(before, ec);
    EXPECT_TRUE(fs::is_directory(dir.file("temp/x"))) << "a relative path is taken from the current folder";

    writeFile(dir.file("file"), "");
    // A file standing in the way blocks creation without an exception.
    ForceFolder(dir.file("file/under")); // cannot be made; nothing is reported
    EXPECT_FALSE(fs::exists(dir.file("file/under")));
}

TEST(Functions, EmptyFolderDeletesLinksNotWhatTheyPointTo)
{
    TempDir dir;
    std::string temp = dir.file("temp");
    makeTree(temp, {"a", "sub/b", "sub/deeper/c"});
    makeTree(dir.file("keep"), {"precious"});
    fs::create_directory_symlink(dir.file("keep"), temp + "/to-folder");
    fs::create_symlink(dir.file("keep/precious"), temp + "/sub/to-file");

    // Contents go recursively, links are removed without touching their targets, and the folder
    // itself remains.
    EXPECT_TRUE(EmptyFolder(temp));
    EXPECT_TRUE(fs::is_directory(temp)) << "the folder itself stays";
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_TRUE(fs::exists(dir.file("keep/precious")));

    // An empty path and a missing folder both count as success.
    EXPECT_TRUE(EmptyFolder(""));
    EXPECT_TRUE(EmptyFolder(dir.file("missing")));
}

TEST(Functions, EmptyFolderStopsAtAReadOnlyFile)
{
    TempDir dir;
    makeTree(dir.path(), {"1-first", "2-locked", "3-after", "4-sub/x"});
    ::chmod(dir.file("2-locked").c_str(), 0444);
    // Entries are taken in name order and the first failure ends the run. "1-first" is already
    // gone, the read-only "2-locked" fails, and everything after it is left alone.
    EXPECT_FALSE(EmptyFolder(dir.path()));
    EXPECT_FALSE(fs::exists(dir.file("1-first")));
    EXPECT_TRUE(fs::exists(dir.file("2-locked")));
    EXPECT_TRUE(fs::exists(dir.file("3-after")));
    EXPECT_TRUE(fs::exists(dir.file("4-sub/x")));
}

TEST(Functions, EmptyFolderRefusesTheFoldersThatMustStay)
{
    TempDir dir;
    std::string program = dir.file("kx") + "/";
    makeTree(program, {"KX_Viewer", "images/img1", "temp/t"});
    ProgramGlobals globals(program);
    globals.conf.SetLocalDbImagesFolder("images");
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    makeTree(dir.file("home"), {"mine"});
    ::setenv("HOME", dir.file("home").c_str(), 1);

    // Guarded: the root, HOME with or without '/', the program folder, the images folder even when
    // reached through "..", and every folder above the program.
    for (std::string guarded : {std::string("/"), dir.file("home"), dir.file("home/"), program,
                                program + "images", program + "images/../images/", dir.path(), dir.file("kx/..")})
        EXPECT_TRUE(IsGuardedFolder(guarded)) << guarded;
    EXPECT_FALSE(IsGuardedFolder(program + "temp"));
    EXPECT_FALSE(IsGuardedFolder(dir.file("home/sub")));

    // ".." resolves to the folder holding the program, which is guarded, so EmptyFolder refuses it
    // and returns false.
    globals.conf.SetTemporaryFolder(".."); // a careless setting must not wipe the program
    EXPECT_FALSE(EmptyFolder(globals.conf.ToAbsolutePath(globals.conf.GetTemporaryFolder())));
    EXPECT_FALSE(EmptyFolder(program + "images"));
    EXPECT_FALSE(EmptyFolder(dir.file("home")));
    EXPECT_TRUE(fs::exists(program + "KX_Viewer"));
    EXPECT_TRUE(fs::exists(program + "images/img1"));
    EXPECT_TRUE(fs::exists(dir.file("home/mine")));
    EXPECT_TRUE(EmptyFolder(program + "temp"));

    // Puts HOME back, or removes it when it was unset before the test.
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}
