/*
 * Tests the organizer's rules. They cover how folder and file names are built from header values
 * and a template's checked boxes, and how a value is made into one safe path component. They also
 * cover the order of checks before an apply, the folder walk that lists source files, and
 * catalogue lookups that reuse folders of recorded files. Header values come from maps, so each
 * case states its tags directly. Catalogue tests create the database in a fresh destination and
 * close it at the end, since OrganizeDB() returns the one catalogue open.
 */
#include "archive/core/OrganizeRules.h"
#include "archive/core/uOrganizeDB.h"
#include "frame/core/uFunctions.h"
#include "tests/common/ProgramSupport.h"
#include "tests/organize/DeepFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Header values by "gggg,eeee".
HeaderValue headerOf(std::map<std::string, std::string> values)
{
    // A missing tag gives an empty string. The key is the group and element joined by ',', so
    // lookups must use the same letter case as the map.
    return [values = std::move(values)](const std::string& group, const std::string& element) {
        const auto it = values.find(group + "," + element);
        return it == values.end() ? std::string() : it->second;
    };
}

// Every box listed by OrganizeOptions is cleared through its member pointer, then the named boxes
// are set. An empty list gives a template with nothing checked.
OrganizeTemplate only(std::initializer_list<const char*> boxes)
{
    OrganizeTemplate naming;
    for (const OrganizeOption& option : OrganizeOptions())
        naming.*option.box = false;
    for (const char* box : boxes)
        naming.*OrganizeOptionBox(box) = true;
    return naming;
}

// The name carries a trailing space and a '^', and the description a '/'. This shows trimming, the
// caret becoming a space and the slash being replaced.
const HeaderValue kDoe = headerOf({{"0010,0010", "DOE^JOHN "}, {"0010,0020", "JD1"}, {"0020,000D", "1.2.3"},
                                   {"0008,1030", "CT/ABDOMEN"}, {"0008,0020", "20240101"}, {"0008,0030", "101500"},
                                   {"0020,000E", "1.2.3.4"}, {"0008,0060", "CT"}, {"0020,0011", "7"},
                                   {"0008,0018", "1.2.3.4.5"}});

} // namespace

TEST(OrganizeNames, FolderNamesFollowTheCheckedBoxes)
{
    struct Case { OrganizeTemplate naming; std::string patient, study, series; };
    OrganizeTemplate underscore = only({"PatientName", "StudyDescription", "SeriesModality"});
    underscore.Substitute = "_";
    OrganizeTemplate all = only({"PatientName", "PatientID", "StudyUID", "StudyDescription", "StudyDate",
                                 "StudyTime", "SeriesUID", "SeriesModality", "SeriesNumber"});
    all.TagSeparator = "_";
    // The default template uses name, description and modality. Parts are joined by " - " unless
    // TagSeparator is set. "CT/ABDOMEN" becomes "CT ABDOMEN" by default and "CT_ABDOMEN" with
    // Substitute "_". With no boxes checked every name is empty.
    for (const Case& c : {Case{OrganizeTemplate{}, "DOE JOHN", "CT ABDOMEN", "CT"},
                          Case{underscore, "DOE JOHN", "CT_ABDOMEN", "CT"},
                          Case{only({"PatientID", "StudyUID", "StudyDescription", "SeriesNumber"}), "JD1",
                               "1.2.3 - CT ABDOMEN", "7"},
                          Case{all, "DOE JOHN_JD1", "1.2.3_CT ABDOMEN_20240101_101500", "1.2.3.4_CT_7"},
                          Case{only({}), "", "", ""}}) {
        EXPECT_EQ(PatientFolderName(c.naming, kDoe), c.patient);
        EXPECT_EQ(StudyFolderName(c.naming, kDoe), c.study);
        EXPECT_EQ(SeriesFolderName(c.naming, kDoe), c.series);
    }
}

TEST(OrganizeNames, MissingValuesGiveTheUnknownTextOrAnEmptyPart)
{
    OrganizeTemplate naming = only({"PatientName", "PatientID", "StudyDate", "SeriesUID"});
    naming.Unknown = "n.a.";
    const HeaderValue none = headerOf({});
    // All checked parts are empty, so the Unknown text replaces the whole name.
    EXPECT_EQ(PatientFolderName(naming, none), "n.a.");
    EXPECT_EQ(PatientFolderName(naming, headerOf({{"0010,0010", "DOE^JOHN"}})), "DOE JOHN - ")
        << "a joined empty part keeps its separator";
    EXPECT_EQ(StudyFolderName(naming, none), "n.a.");
    EXPECT_EQ(SeriesFolderName(naming, none), "n.a.");
    EXPECT_EQ(OrganizedFileName(only({"ImagesUID"}), none, "/x/IM0001.dcm"), "unknown");
    // With the default template the source's name without its extension is kept: IM0001.dcm gives
    // IM0001.
    EXPECT_EQ(OrganizedFileName(OrganizeTemplate{}, none, "/x/IM0001.dcm"), "IM0001");
    // With two image boxes, the source's name and the SOP Instance UID are joined by " - ".
    EXPECT_EQ(OrganizedFileName(only({"ImagesName", "ImagesUID"}), kDoe, "/x/IM0001.dcm"), "IM0001 - 1.2.3.4.5");
}

TEST(OrganizeNames, NamesFromHeaderValuesStayOneNameInsideTheDestination)
{
    OrganizeTemplate naming;
    naming.Substitute = "_";
    naming.Unknown = "unknown";
    struct Case { std::string value, name; };
    for (const Case& c : {Case{"../../x", ".._.._x"}, Case{"a/b", "a_b"}, Case{".", "unknown"}, Case{"..", "unknown"},
                          Case{"\\", "_"}, Case{std::string("a\0b", 3), "a_b"}, Case{"...", "..."},
                          Case{"/", "_"}}) {
        // Each value must become a single component. '/', '\\' and NUL are replaced. "." and ".."
        // alone become the Unknown text, while "..." stays.
        EXPECT_EQ(SafeOrganizeName(c.value, naming), c.name) << c.value;
        const HeaderValue header = headerOf({{"0008,0060", c.value}, {"0008,0018", c.value}});
        EXPECT_EQ(SeriesFolderName(naming, header), c.name) << c.value;
        // The file name is compared with SafeOrganizeName under only({"ImagesUID"}), so it follows
        // that template's own substitute and unknown text.
        EXPECT_EQ(OrganizedFileName(only({"ImagesUID"}), header, "/s/f.dcm"),
                  SafeOrganizeName(c.value, only({"ImagesUID"})))
            << c.value;
    }
    // What no system takes in a name: control characters and what Windows forbids.
    for (const Case& c : {Case{"a\nb", "a_b"}, Case{"a\tb\rc", "a_b_c"}, Case{"x*y?z", "x_y_z"},
                          Case{"<a>|b:\"c\"", "_a__b__c_"}, Case{"a\x1b" "b\x7f" "c", "a_b_c"}}) {
        // Newline, tab, carriage return, ESC, DEL and * ? < > | : " are each replaced by the
        // substitute.
        EXPECT_EQ(SafeOrganizeName(c.value, naming), c.name) << c.value;
        EXPECT_EQ(StudyFolderName(only({"StudyDescription"}), headerOf({{"0008,1030", c.value}})),
                  SafeOrganizeName(c.value, only({"StudyDescription"})))
            << c.value;
    }
    // A name longer than a file system takes is cut to 255 bytes, never inside a character.
    EXPECT_EQ(SafeOrganizeName(std::string(300, 'x'), naming), std::string(255, 'x'));
    // "a" plus 200 two-byte characters is 401 bytes. It is cut to 255: "a" and 127 whole
    // characters.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa8"; // è, two bytes each
    EXPECT_EQ(SafeOrganizeName("a" + accents, naming), "a" + accents.substr(0, 254));
    // With a limit of 4 bytes, "a" plus one character takes 3. A second character would need byte
    // 5, so the cut stops at 3.
    EXPECT_EQ(ShortenedName("a" + accents, 4), "a\xc3\xa8");
    // A '/' made of the substitute alone is caught too.
    naming.Substitute = ".";
    // '/' replaced by "." alone gives "." as the whole name, which then becomes the Unknown text.
    EXPECT_EQ(SafeOrganizeName("/", naming), "unknown");
    // Removing ".dcm" from "...dcm" leaves "..", which becomes the Unknown text as well.
    EXPECT_EQ(OrganizedFileName(naming, headerOf({}), "/s/...dcm"), "unknown") << "the source's name too";
}

TEST(OrganizeApply, ChecksInOrder)
{
    kxtest::TempDir dir;
    fs::create_directories(dir.file("a/b"));
    fs::create_directory_symlink(dir.file("a"), dir.file("link"));
    const std::string a = dir.file("a"), b = dir.file("a/b");
    struct Case { std::string source, destination, substitute, unknown; bool organizing; std::optional<ApplyRefusal> want; };
    // Each case stops at the first field that fails: source, then destination. Destinations that
    // resolve to the source itself are refused next, whether by a trailing '/', a link or "..".
    // Subfolder b passes. The substitute is refused when empty or holding '/', '\\', '*' or a tab.
    // The unknown text is refused when empty or holding ':' or '/', or when it is "..". When not
    // organizing, source equal to destination passes.
    for (const Case& c : std::initializer_list<Case>{
             {"", "", "", "", true, ApplyRefusal{5547, ApplyField::Source}},
             {a, "", "", "", true, ApplyRefusal{5548, ApplyField::Destination}},
             {a, a + "/", "", "", true, ApplyRefusal{5537, ApplyField::Substitute}},
             {a, dir.file("link/"), "_", "u", true, ApplyRefusal{5537, ApplyField::Substitute}},
             {a, b + "/..", "_", "u", true, ApplyRefusal{5537, ApplyField::Substitute}},
             {a, b, "", "", true, ApplyRefusal{5535, ApplyField::Substitute}},
             {a, b, "a/", "u", true, ApplyRefusal{5535, ApplyField::Substitute}},
             {a, b, "\\", "u", true, ApplyRefusal{5535, ApplyField::Substitute}},
             {a, b, "*", "u", true, ApplyRefusal{5535, ApplyField::Substitute}},
             {a, b, "\t", "u", true, ApplyRefusal{5535, ApplyField::Substitute}},
             {a, b, "_", "n:a", true, ApplyRefusal{5536, ApplyField::Unknown}},
             {a, b, "_", "", true, ApplyRefusal{5536, ApplyField::Unknown}},
             {a, b, "_", "x/y", true, ApplyRefusal{5536, ApplyField::Unknown}},
             {a, b, "_", "..", true, ApplyRefusal{5536, ApplyField::Unknown}},
             {a, b, "_", "u", true, std::nullopt},
             {a, a, "", "", false, std::nullopt}}) {
        EXPECT_EQ(CheckOrganizeApply(c.source, c.destination, c.substitute, c.unknown, c.organizing), c.want)
            << c.source << " | " << c.destination << " | " << c.substitute << " | " << c.unknown;
    }
}

namespace {

// Each name a walk listed, with why it could not be reached (empty for a file found).
using Listed = std::vector<std::pair<std::string, std::string>>;

Listed listed(const std::vector<FoundFile>& found)
{
    // The walk's results become name and reason pairs, so a whole listing compares in one
    // assertion.
    Listed out;
    for (const FoundFile& f : found)
        out.emplace_back(f.name, f.unreachable);
    return out;
}

Listed files(std::initializer_list<const char*> names)
{
    // Expected listings of found files, each with an empty reason.
    Listed out;
    for (const char* name : names)
        out.emplace_back(name, "");
    return out;
}

} // namespace

TEST(OrganizeSourceFiles, ListsTheFilesBelowTheFolderOrOnlyItsOwn)
{
    kxtest::TempDir dir;
    fs::create_directories(dir.file("s/b/c"));
    fs::create_directories(dir.file("s/.hidden"));
    for (const char* f : {"s/z", "s/a", "s/b/y", "s/b/c/x", "s/.hidden/h"})
        kxtest::writeFile(dir.file(f), "x");
    fs::create_directory_symlink(dir.file("s/b"), dir.file("s/link"));
    // The folder's own files come first, sorted, then the subfolders' files. The hidden folder and
    // the link to b are skipped. A trailing '/' on the folder is accepted.
    EXPECT_EQ(listed(OrganizeSourceFiles(dir.file("s"), true)), files({"a", "z", "b/y", "b/c/x"}));
    EXPECT_EQ(listed(OrganizeSourceFiles(dir.file("s/"), false)), files({"a", "z"}));
}

TEST(OrganizeSourceFiles, FoldersPastTheLongestPathAreWalkedAndWhatCannotBeReadIsNamed)
{
    kxtest::TempDir dir;
    fs::create_directories(dir.file("s"));
    kxtest::writeFile(dir.file("s/a"), "x");
    kxtest::DeepFolders deep(dir.file("s"));
    deep.writeFile("IM", "x");
    // The deep file's full path is longer than PATH_MAX, so only a walk that opens each folder
    // from the one above can reach it.
    ASSERT_GT(dir.file("s/" + deep.relative() + "IM").size(), size_t(PATH_MAX));
    EXPECT_EQ(listed(OrganizeSourceFiles(dir.file("s"), true)), files({"a", (deep.relative() + "IM").c_str()}));
    // A missing folder gives one entry with an empty name. Its reason ends in the system's message
    // for ENOENT.
    const std::string gone = std::error_code(ENOENT, std::generic_category()).message();
    EXPECT_EQ(listed(OrganizeSourceFiles(dir.file("none"), true)),
              (Listed{{"", "the folder cannot be read: " + gone + "."}}));
}

// One walk serves every search of a folder (FindFiles, the organizer's sources, the DICOMDIR's files): folders
// past the longest path the system takes are walked, hidden folders only when asked, links to folders never; a
// link, a pipe or a device is listed as no plain file and never opened.
TEST(FilesBelow, EverySearchWalksPastTheLongestPathAlike)
{
    kxtest::TempDir dir;
    fs::create_directories(dir.file("s/b"));
    fs::create_directories(dir.file("s/.hidden"));
    for (const char* f : {"s/a.dcm", "s/b/c.dcm", "s/.hidden/h.dcm"})
        kxtest::writeFile(dir.file(f), "x");
    fs::create_symlink(dir.file("s/a.dcm"), dir.file("s/link.dcm"));
    fs::create_directory_symlink(dir.file("s/b"), dir.file("s/folder link"));
    ASSERT_EQ(::mkfifo(dir.file("s/pipe").c_str(), 0600), 0);
    kxtest::DeepFolders deep(dir.file("s"));
    deep.writeFile("IM.dcm", "x");
    const std::string deepFile = deep.relative() + "IM.dcm";
    ASSERT_GT(dir.file("s/" + deepFile).size(), size_t(PATH_MAX));

    // A walk that opened the pipe would wait for a writer for ever: after a minute writers come and go, so that
    // such a walk reads its end and the test fails instead of hanging.
    const std::string pipe = dir.file("s/pipe");
    std::mutex mutex;
    std::condition_variable changed;
    bool walked = false;
    // If the walks are not done within a minute, a failure is recorded. The watchdog then keeps
    // opening the pipe for writing without blocking every 100 ms, until walked is set. Such an
    // open only succeeds while a reader has the pipe open, and closing it lets that reader see end
    // of file.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::minutes(1), [&] { return walked; }))
            return;
        ADD_FAILURE() << "the walks did not end within a minute";
        while (!changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return walked; }))
            if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
    });

    std::vector<std::string> found;
    // Four files match "*.dcm": a.dcm, link.dcm, b/c.dcm and the deep one. The hidden folder, the
    // folder link and the pipe give none.
    EXPECT_EQ(FindFiles(dir.file("s"), "*.dcm", true, dir.file("s"), found), 4);
    EXPECT_EQ(found, (std::vector<std::string>{"a.dcm", "link.dcm", "b/c.dcm", deepFile}));
    // The organizer lists the pipe too, as it uses no pattern. It still skips the hidden folder
    // and the folder link.
    EXPECT_EQ(listed(OrganizeSourceFiles(dir.file("s"), true)),
              files({"a.dcm", "link.dcm", "pipe", "b/c.dcm", deepFile.c_str()}));
    // The third field is true only for plain files. It is false for the link and the pipe. With
    // both options on, the hidden folder's file is listed too.
    EXPECT_EQ(FilesBelow(dir.file("s"), {true, true}),
              (std::vector<FoundFile>{{"a.dcm", "", true}, {"link.dcm", "", false}, {"pipe", "", false},
                                      {".hidden/h.dcm", "", true}, {"b/c.dcm", "", true}, {deepFile, "", true}}));
    {
        // walked is set under the mutex and then notified, so the watchdog's predicate sees it and
        // the thread ends before the locals go.
        const std::lock_guard lock(mutex);
        walked = true;
    }
    changed.notify_all();
    watchdog.join();
}

// ---- The catalogue ----------------------------------------------------------------------------------------

namespace {

// Members are built in order: the program, then dir, then folder, which is dir's path with a
// trailing '/'.
struct Destination {
    kxtest::ScratchProgram program;
    kxtest::TempDir dir;
    std::string folder = dir.path() + "/";
};

} // namespace

TEST(OrganizeCatalogue, ANewCatalogueIsTheShippedOneWithTheTemplate)
{
    Destination d;
    // Before creation there is no catalogue. Opening one throws SqliteError, and OrganizeDB()
    // stays null.
    EXPECT_FALSE(HasOrganizeCatalogue(d.folder));
    EXPECT_THROW(OpenOrganizeDB(d.folder), SqliteError);
    EXPECT_EQ(OrganizeDB(), nullptr);
    OrganizeTemplate naming = only({"PatientID", "SeriesNumber", "ImagesUID"});
    naming.TagSeparator = "_";
    naming.Unknown = "?";
    naming.Substitute = "-";
    WriteOrganizeTemplate(CreateOrganizeDB(d.folder), naming);
    // The catalogue is also found through the path without its trailing '/'.
    ASSERT_TRUE(HasOrganizeCatalogue(d.dir.path()));
    EXPECT_EQ(OrganizeDB()->DestinationFolder(), d.folder);
    EXPECT_TRUE(OrganizeDB()->HasTemplateOption("SeriesNumber"));
    EXPECT_FALSE(OrganizeDB()->HasTemplateOption("PatientName"));
    EXPECT_EQ(OrganizeDB()->GetTemplateValue("Unknown"), "?");
    // A key the template does not hold reads as an empty string.
    EXPECT_EQ(OrganizeDB()->GetTemplateValue("Missing"), "");
    CloseOrganizeDB();
    EXPECT_EQ(OrganizeDB(), nullptr);
    // The template written before closing reads back equal after reopening.
    EXPECT_EQ(ReadOrganizeTemplate(OpenOrganizeDB(d.folder)), naming);
    CloseOrganizeDB();
}

TEST(OrganizeCatalogue, FindsTheFoldersOfRecordedFilesInsideTheDestinationOnly)
{
    Destination d;
    TOrganizeDB& db = CreateOrganizeDB(d.folder);
    const std::string copy = d.folder + "DOE JOHN/CT ABDOMEN/CT/IM0001";
    const int32_t id = db.GetOrAddFile(copy);
    // The same path keeps its id, and another path gets a new one.
    EXPECT_EQ(db.GetOrAddFile(copy), id);
    EXPECT_NE(db.GetOrAddFile(copy + "x"), id);
    db.AddAttribute(id, "0020,000e", "1.2.3.4", "SeriesInstanceUID", "8", "1", "UI");
    // A row of a file elsewhere (a moved destination) that comes first.
    const int32_t stray = db.GetOrAddFile("/elsewhere/P/S/R/IM9");
    db.AddAttribute(stray, "0010,0010", "DOE^JOHN", "PatientName", "8", "1", "PN");
    db.AddAttribute(id, "0010,0010", "DOE^JOHN", "PatientName", "8", "1", "PN");
    struct Case { std::string group, element, value; int level; std::string want; };
    // Level counts folders below the destination: 3 is series, 2 study, 1 patient. Values and tags
    // match ignoring case. The stray file's row, though it comes first, gives no folder outside
    // the destination. A prefix such as "1.2.3" and an empty value find nothing.
    for (const Case& c : std::initializer_list<Case>{
             {"0020", "000E", "1.2.3.4", 3, d.folder + "DOE JOHN/CT ABDOMEN/CT/"},
             {"0020", "000e", "1.2.3.4", 2, d.folder + "DOE JOHN/CT ABDOMEN/"},
             {"0020", "000E", "1.2.3.4", 1, d.folder + "DOE JOHN/"},
             {"0010", "0010", "doe^john", 1, d.folder + "DOE JOHN/"},
             {"0020", "000E", "1.2.3", 3, ""},
             {"0020", "000E", "", 3, ""}}) {
        EXPECT_EQ(db.FindFolderByTag(c.group, c.element, c.value, c.level), c.want)
            << c.group << "," << c.element << " " << c.value << " " << c.level;
    }
    CloseOrganizeDB();
}

TEST(OrganizeCatalogue, TheTargetFolderTakesTheFirstFolderTheCatalogueKnows)
{
    Destination d;
    TOrganizeDB& db = CreateOrganizeDB(d.folder);
    const int32_t id = db.GetOrAddFile(d.folder + "P/S/R/IM0001");
    db.AddAttribute(id, "0010,0010", "DOE^JOHN", "PatientName", "8", "1", "PN");
    const OrganizeTemplate naming;
    struct Case { std::map<std::string, std::string> values; std::string want; };
    // An unknown series whose patient name is recorded reuses the folder "P". The study has no
    // description, so it gets "unknown", and MR is the modality. A new patient gets every folder
    // named from its own values.
    for (const Case& c : std::initializer_list<Case>{
             {{{"0020,000E", "1.9"}, {"0010,0010", "DOE^JOHN"}, {"0008,0060", "MR"}}, "P/unknown/MR/"},
             {{{"0010,0010", "ROE^JANE"}, {"0008,1030", "HEAD"}, {"0008,0060", "MR"}}, "ROE JANE/HEAD/MR/"}}) {
        EXPECT_EQ(OrganizedTargetFolder(naming, headerOf(c.values), &db, d.folder), d.folder + c.want);
    }
    db.AddAttribute(id, "0020,000D", "1.8", "StudyInstanceUID", "4", "1", "UI");
    db.AddAttribute(id, "0020,000E", "1.9", "SeriesInstanceUID", "4", "1", "UI");
    db.AddAttribute(id, "0010,0020", "JD1", "PatientID", "4", "1", "LO");
    struct Lookup { std::map<std::string, std::string> values; std::string want; };
    // Once the file's UIDs and patient ID are recorded, a known series reuses P/S/R. An unknown
    // series with a known study reuses P/S and adds MR. An unknown study with a known patient ID
    // reuses only P.
    for (const Lookup& c : std::initializer_list<Lookup>{
             {{{"0020,000E", "1.9"}, {"0008,0060", "MR"}}, "P/S/R/"},
             {{{"0020,000E", "2.0"}, {"0020,000D", "1.8"}, {"0008,0060", "MR"}}, "P/S/MR/"},
             {{{"0020,000D", "2.1"}, {"0010,0020", "JD1"}, {"0008,0060", "MR"}}, "P/unknown/MR/"}}) {
        EXPECT_EQ(OrganizedTargetFolder(naming, headerOf(c.values), &db, d.folder), d.folder + c.want);
    }
    // With no boxes, an empty header and no catalogue, each level is empty, leaving three slashes
    // after the destination.
    EXPECT_EQ(OrganizedTargetFolder(only({}), headerOf({}), nullptr, d.folder), d.folder + "///")
        << "a group without a checked box leaves an empty level";
    CloseOrganizeDB();
}
