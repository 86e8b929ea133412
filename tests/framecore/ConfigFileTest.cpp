/*
 * Tests TConfFile, the conf.ini-backed settings store rooted at a program folder. The tests cover
 * how each stored form decodes, how setters write into the file, how paths switch between absolute
 * and relative forms under UseRelativePath, how the text table and language list load, how the
 * recent-files list is kept, and how missing, broken or read-only files behave. Each test builds a
 * fresh temporary folder with Folder and constructs a TConfFile on it. It then compares getter
 * results or the exact file text, so file assertions fail if a setter does not write straight
 * away.
 */
#include "frame/core/ShippedTexts.h"
#include "frame/core/uConfigFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using kxtest::readFile;
using kxtest::RecordingMessageSink;
using kxtest::TempDir;
using kxtest::writeFile;
using settings::Check;
using settings::Key;
using settings::Stored;
using namespace std::string_literals;

namespace {

// A program folder with the given conf.ini ("" = no file at all).
struct Folder {
    // Declared first because members initialize in declaration order, and folder and conf are both
    // built from this directory's path.
    TempDir dir;
    // Ends with '/', the same form TConfFile::Folder() returns.
    std::string folder = dir.path() + "/";
    std::string conf = folder + "conf.ini";
    // Empty text leaves conf.ini absent rather than empty; a test that needs an empty file writes
    // one itself.
    explicit Folder(const std::string& text = {})
    {
        if (!text.empty())
            writeFile(conf, text);
    }
};

} // namespace

// Each case writes a single key k under [S], or leaves it missing by writing only an unrelated
// section. The key is then decoded by its form, and the result is compared as text.
TEST(ConfFile, EachStoredFormDecodesAsItsRuleSays)
{
    struct Case {
        Stored form;
        const char* fallback;
        const char* stored; // nullptr: key missing
        // Comparing everything as strings lets one column serve booleans, integers and text alike.
        const char* want;   // decoded: "1"/"0" for booleans, decimal for integers
    };
    // Worked rules: Flag is true for any present value but "0", even "" or "yes". Boolean parses a
    // number (so "2" and "0x1" give true) and keeps the fallback for "" or "junk". OneOnly is true
    // only for the number 1 ("0x1" counts, "2" does not). Integer reads hex, so "0x10" gives 16,
    // and falls back on "" or "x". Text keeps a present empty value over the fallback and trims
    // the surrounding blanks.
    const Case cases[] = {
        {Stored::Flag, "1", nullptr, "1"},     {Stored::Flag, "0", nullptr, "0"},
        {Stored::Flag, "0", "", "1"},          {Stored::Flag, "0", "yes", "1"},
        {Stored::Flag, "0", "2", "1"},         {Stored::Flag, "1", "0", "0"},
        {Stored::Boolean, "0", "2", "1"},      {Stored::Boolean, "0", "0x1", "1"},
        {Stored::Boolean, "1", "", "1"},       {Stored::Boolean, "0", "", "0"},
        {Stored::Boolean, "1", "junk", "1"},   {Stored::Boolean, "1", "0", "0"},
        {Stored::OneOnly, "0", "2", "0"},      {Stored::OneOnly, "0", "1", "1"},
        {Stored::OneOnly, "0", "0x1", "1"},    {Stored::OneOnly, "0", nullptr, "0"},
        {Stored::Integer, "100", "42", "42"},  {Stored::Integer, "100", "", "100"},
        {Stored::Integer, "100", "x", "100"},  {Stored::Integer, "100", "0x10", "16"},
        {Stored::Integer, "100", nullptr, "100"},
        {Stored::Text, "dflt", nullptr, "dflt"}, {Stored::Text, "dflt", "", ""},
        {Stored::Text, "dflt", " spaced out ", "spaced out"},
    };
    for (const Case& c : cases) {
        // A missing key still gets a real file with another section, so the lookup runs over
        // parsed content and not the no-file path.
        Folder f(c.stored ? std::string("[S]\nk=") + c.stored + "\n" : std::string("[Other]\nk=1\n"));
        TConfFile conf(f.folder);
        // Check::None keeps validation out of the way, so only the decoding of the stored form is
        // tested.
        Key key{"K", "S", "k", c.form, c.fallback, Check::None};
        // Flag, Boolean and OneOnly all go through ReadBool here; their "0"/"1" expectations
        // depend on isBoolean holding for each of them.
        std::string got = settings::isBoolean(c.form) ? (conf.ReadBool(key) ? "1" : "0")
                          : c.form == Stored::Integer ? std::to_string(conf.ReadInteger(key))
                                                      : conf.ReadText(key);
        EXPECT_EQ(got, c.want) << "form " << int(c.form) << " stored " << (c.stored ? c.stored : "(missing)");
    }
}

// Booleans are written as 1 and 0. Sections appear in the order of their first write, separated by
// a blank line, and keys within a section follow in write order.
TEST(ConfFile, BooleansAreWrittenAsOneAndZero)
{
    Folder f;
    TConfFile conf(f.folder);
    conf.SetUseRelativePath(false);
    conf.SetLocalDbThresholdActive(true);
    conf.SetVideoStretch(false);
    conf.SetVideoFrameWidth(640);
    EXPECT_EQ(readFile(f.conf), "[INI]\nUseRelativePath=0\n\n[LocalDB]\nlocaldb-threshold-active=1\n\n"
                                "[VIDEO]\nstretch=0\nframe-width=640\n");
    EXPECT_FALSE(conf.GetUseRelativePath());
    EXPECT_TRUE(conf.GetLocalDbThresholdActive());
    EXPECT_FALSE(conf.GetVideoStretch());
    EXPECT_EQ(conf.GetVideoFrameWidth(), 640);
}

// ToAbsolutePath always ends its result with '/'. Only with UseRelativePath on does it join a
// relative input to the program folder or ToRelativePath strip that folder from the front.
TEST(ConfFile, PathRulesFollowUseRelativePath)
{
    Folder f;
    // The folder is passed without its '/' to show the constructor adds it.
    TConfFile conf(f.dir.path()); // the trailing '/' is added
    const std::string& pf = conf.Folder();
    ASSERT_EQ(pf, f.folder);
    struct Case {
        bool relative;
        std::string in, absolute, relativeForm;
    };
    // Worked cases: with relative on, "" means the program folder, and "temp" becomes pf+"temp/".
    // With relative off, "temp" stays relative and only gains '/'. Stripping needs the whole
    // folder with its '/' at the very start, so "/mnt"+pf+"x" and the bare folder without '/' are
    // left as given. A trailing '/' on the input ("images/") is kept in the relative form.
    const Case cases[] = {
        {true, "", pf, ""},
        {false, "", "", ""},
        {true, "temp", pf + "temp/", "temp"},
        {false, "temp", "temp/", "temp"},
        {true, "images/", pf + "images/", "images/"},
        {true, pf + "images", pf + "images/", "images"},
        {false, pf + "images", pf + "images/", pf + "images"},
        {true, "/elsewhere/x", "/elsewhere/x/", "/elsewhere/x"},              // absolute stays absolute
        {true, "/mnt" + pf + "x", "/mnt" + pf + "x/", "/mnt" + pf + "x"},     // folder inside, not in front
        {true, pf.substr(0, pf.size() - 1), pf, pf.substr(0, pf.size() - 1)}, // the folder without its '/'
    };
    for (const Case& c : cases) {
        conf.SetUseRelativePath(c.relative);
        EXPECT_EQ(conf.ToAbsolutePath(c.in), c.absolute) << c.relative << " " << c.in;
        EXPECT_EQ(conf.ToRelativePath(c.in), c.relativeForm) << c.relative << " " << c.in;
    }
    // An upper-cased copy of the folder does not match the real one, so the prefix comparison is
    // case-sensitive.
    std::string upper = pf;
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    conf.SetUseRelativePath(true);
    EXPECT_EQ(conf.ToRelativePath(upper + "x"), upper + "x") << "folder names differ by case on Linux";
}

// The default is the relative "temp". With relative off, the getter returns the absolute form,
// while ToAbsolutePath gives the same folder either way.
TEST(ConfFile, TheTemporaryFolderDefaultsToTempInTheProgramFolder)
{
    Folder f;
    TConfFile conf(f.folder);
    EXPECT_EQ(conf.GetTemporaryFolder(), "temp");
    EXPECT_EQ(conf.ToAbsolutePath(conf.GetTemporaryFolder()), f.folder + "temp/");
    conf.SetUseRelativePath(false);
    EXPECT_EQ(conf.GetTemporaryFolder(), f.folder + "temp");
    EXPECT_EQ(conf.ToAbsolutePath(conf.GetTemporaryFolder()), f.folder + "temp/");
    conf.SetTemporaryFolder("");
    // Setting "" stores a present empty value, and the default no longer applies.
    EXPECT_EQ(conf.GetTemporaryFolder(), "") << "a present empty value is not replaced by the default";
}

// Lang names the section the texts come from. Keys and values there are trimmed, so " 5078 = Close
// " yields "Close", and LangText takes either a string or an int id.
TEST(ConfFile, TextTableComesFromTheSectionNamedByLang)
{
    Folder f("[INI]\nLang=Lang02\n[Language]\nLang01=Italiano\nlang02=English\nLang03=English\n"
             "[Lang01]\n1605=Apri\n[Lang02]\n1605=Open\n 5078 = Close \n");
    TConfFile conf(f.folder);
    const std::string shipped = ShippedTexts("Lang01").at("1605");
    // Before LoadLanguage, LangText serves the shipped Lang01 table even though the file names
    // Lang02.
    EXPECT_EQ(conf.LangText("1605"), shipped) << "the shipped text until LoadLanguage";
    conf.LoadLanguage();
    EXPECT_EQ(conf.LangText("1605"), "Open");
    EXPECT_EQ(conf.LangText(5078), "Close");
    EXPECT_EQ(conf.LangText("1"), "") << "an id the program does not ship either";

    // The language list is [Language] in file order. LanguageIndexOf matches ids without case
    // ("LANG02" finds "lang02"), while out-of-range names give "" and unknown ids give -1.
    EXPECT_EQ(conf.LanguageCount(), 3);
    EXPECT_EQ(conf.LanguageName(0), "Italiano");
    EXPECT_EQ(conf.LanguageName(3), "");
    EXPECT_EQ(conf.LanguageIndexOf("LANG02"), 1);
    EXPECT_EQ(conf.LanguageIndexOf("Lang09"), -1);
    // LanguageIdOf keeps the last exact match. A name with no exact match yields "Lang01", as
    // "english" does here.
    EXPECT_EQ(conf.LanguageIdOf("English"), "Lang03") << "the later of two equal display names";
    EXPECT_EQ(conf.LanguageIdOf("english"), "Lang01") << "display names compare exactly";

    // A language with no section in the file leaves LoadLanguage using the shipped table.
    conf.SetLang("Lang09");
    conf.LoadLanguage();
    EXPECT_EQ(conf.LangText("1605"), shipped) << "a language without texts falls back on the shipped default";
}

// With no [INI] Lang, the language is Lang01, so its section still supplies the texts even though
// no [Language] list exists.
TEST(ConfFile, WithoutALanguageSectionTheTextsStillComeFromLang)
{
    Folder f("[Lang01]\n1605=Apri\n");
    TConfFile conf(f.folder);
    conf.LoadLanguage();
    EXPECT_EQ(conf.LanguageCount(), 0);
    EXPECT_EQ(conf.LanguageIdOf("Italiano"), "Lang01");
    EXPECT_EQ(conf.LangText("1605"), "Apri");
}

TEST(ConfFile, RecentFilesAreNewestFirstAndBoundOnlyAtExactlyTheLimit)
{
    // Reads the list only through MruCount and MruFile, as a caller would.
    auto mruOf = [](const TConfFile& conf) {
        std::vector<std::string> list;
        for (int i = 0; i < conf.MruCount(); ++i)
            list.push_back(conf.MruFile(i));
        return list;
    };
    using List = std::vector<std::string>;
    {
        // The bound is 5 and the list holds exactly 5 entries.
        Folder f("[INI]\nImagesMru=5\n[MRU]\nfile0=/a\nfile1=/b\nfile2=/c\nfile3=/d\nfile4=/e\n");
        TConfFile conf(f.folder);
        // Removing and re-adding moves "/d" to the front and keeps the rest in order.
        conf.RemoveMru("/d");
        conf.AddMru("/d");
        EXPECT_EQ(mruOf(conf), (List{"/d", "/a", "/b", "/c", "/e"}));
        // At the bound, adding drops the oldest entry ("/e").
        conf.AddMru("/f");
        EXPECT_EQ(mruOf(conf), (List{"/f", "/d", "/a", "/b", "/c"}));
        // A second TConfFile reads the file afresh, showing every change was saved.
        EXPECT_EQ(mruOf(TConfFile(f.folder)), mruOf(conf)) << "the file holds the same list";
        EXPECT_EQ(conf.MruFile(5), "");
    }
    {
        // A bound of 3 with 5 stored entries: trimming happens only when the count equals the
        // bound, so 5 becomes 6.
        Folder f("[INI]\nImagesMru=3\n[MRU]\nfile0=/a\nfile1=/b\nfile2=/c\nfile3=/d\nfile4=/e\n");
        TConfFile conf(f.folder);
        conf.AddMru("/new");
        EXPECT_EQ(conf.MruCount(), 6) << "a list already longer than the bound keeps growing";
    }
    {
        // Removal is exact in case: every "/x" goes, including duplicates, while "/X" stays.
        Folder f("[MRU]\nfile0=/x\nfile1=/X\nfile2=/x\nfile3=/y\n");
        TConfFile conf(f.folder);
        conf.RemoveMru("/x");
        EXPECT_EQ(mruOf(conf), (List{"/X", "/y"}));
        EXPECT_EQ(readFile(f.conf), "[MRU]\nfile0=/X\nfile1=/y\n") << "the section is rewritten from file0";
        // A path with a line break cannot be stored as one INI value, so AddMru ignores it.
        conf.AddMru("/multi\nline");
        EXPECT_EQ(conf.MruCount(), 2) << "a path the file cannot hold is not listed";
    }
}

TEST(ConfFile, ABoundThatIsNotANumberReadsAsNoBound)
{
    // Words, empty text, an overflowing number, a negative number and a bare "0x" all mean no
    // bound, so the third entry is simply added.
    for (const char* bound : {"many", "", "99999999999999999999", "-2", "0x"}) {
        Folder f("[INI]\nImagesMru=" + std::string(bound) + "\n[MRU]\nfile0=/a\nfile1=/b\n");
        TConfFile conf(f.folder);
        conf.AddMru("/c");
        EXPECT_EQ(conf.MruCount(), 3) << bound;
        EXPECT_EQ(conf.MruFile(0), "/c") << bound;
        EXPECT_EQ(TConfFile(f.folder).MruCount(), 3) << bound << ": the file holds the list";
    }
}

TEST(ConfFile, BadFilesGiveDefaultsWithoutComplaint)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& conf)> make;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"empty", [](const std::string& c) { writeFile(c, ""); }},
        {"garbage", [](const std::string& c) {
             // The "s" suffix keeps the trailing NUL bytes in the string. Timeout=5 sits under the
             // broken "[INI" header, so Timeout keeps its default "0", and "wide" is no number, so
             // frame-width falls back to 100.
             writeFile(c, "\x01\x02\xff\xfe garbage\n[INI\nTimeout=5\n=\n[]\n[INI]\nno equals sign\n"
                          "Lang=Lang01\n[VIDEO]\nframe-width=wide\n\0\0\0"s);
         }},
        {"unreadable (a folder)", [](const std::string& c) { std::filesystem::create_directory(c); }},
    };
    for (const Case& c : cases) {
        Folder f;
        c.make(f.conf);
        RecordingMessageSink sink;
        TConfFile conf(f.folder, &sink);
        conf.LoadLanguage();
        EXPECT_EQ(conf.GetTimeout(), "0") << c.what;
        EXPECT_EQ(conf.GetVideoFrameWidth(), 100) << c.what;
        EXPECT_EQ(conf.GetLang(), "Lang01") << c.what;
        EXPECT_TRUE(conf.GetUseRelativePath()) << c.what;
        EXPECT_EQ(conf.MruCount(), 0) << c.what;
        // Reading problems are never reported to the sink.
        EXPECT_TRUE(sink.messages.empty()) << c.what;
    }
}

TEST(ConfFile, AReadOnlyFileIsKeptAndTheUserIsToldOnce)
{
    Folder f("[INI]\nTimeout=5\n");
    ::chmod(f.conf.c_str(), 0444);
    RecordingMessageSink sink;
    TConfFile conf(f.folder, &sink);
    // Three failing writes produce exactly one warning, and it names the file. The rejected
    // Timeout still reads "5", while the MRU change lives on in memory.
    conf.SetTimeout("10");
    conf.SetLoadPreview(false);
    conf.AddMru("/x");
    EXPECT_EQ(readFile(f.conf), "[INI]\nTimeout=5\n");
    EXPECT_EQ(conf.GetTimeout(), "5");
    EXPECT_EQ(conf.MruFile(0), "/x") << "the list of this run still works";
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].kind, MessageKind::Warning);
    EXPECT_NE(sink.messages[0].text.find(f.conf), std::string::npos);
}

TEST(ConfFile, TheNoticeUsesTheTextTable)
{
    Folder f("[Lang01]\n9100=Impostazioni non salvate\n");
    ::chmod(f.conf.c_str(), 0444);
    RecordingMessageSink sink;
    // No sink is given at construction; the one set afterwards receives the notice of the first
    // failed write.
    TConfFile conf(f.folder);
    conf.LoadLanguage();
    conf.SetMessageSink(&sink);
    conf.SetLoadPreview(false);
    ASSERT_EQ(sink.messages.size(), 1u);
    // The notice text is id 9100 from the loaded table, so LoadLanguage has to run before the
    // write.
    EXPECT_TRUE(sink.messages[0].text.starts_with("Impostazioni non salvate")) << sink.messages[0].text;
}

TEST(ConfFile, NamedAccessorsReachTheirKeys)
{
    Folder f;
    TConfFile conf(f.folder);
    // Defaults from the built-in key table; the pass phrase default is empty.
    EXPECT_EQ(conf.GetMovescuPeer(), "127.0.0.1");
    EXPECT_EQ(conf.GetMovescuPortNumber(), "104");
    EXPECT_EQ(conf.GetMovescuPort(), "105");
    EXPECT_EQ(conf.GetLoginPassPhrase(), "") << "no pass phrase is built in";
    conf.SetStorescpPreferJ2kLossless(false);
    EXPECT_FALSE(conf.GetStorescpPreferJ2kLossless());
    EXPECT_NE(readFile(f.conf).find("[Storescp]\nprefer-j2k-lossless=0\n"), std::string::npos);
    // A frame time of 0, timeouts of 61 and -1, and an all-blank images folder are refused, so the
    // file keeps only the earlier Storescp write.
    conf.SetVideoFrameTime(0);
    conf.SetTimeout("61");
    conf.SetTimeout("-1");
    conf.SetLocalDbImagesFolder("   ");
    EXPECT_EQ(readFile(f.conf), "[Storescp]\nprefer-j2k-lossless=0\n") << "refused values write nothing";
    // A non-blank value is written with its blanks untouched; trimming happens only when Text is
    // decoded.
    conf.SetLocalDbImagesFolder(" images ");
    EXPECT_NE(readFile(f.conf).find("localdb-images-folder= images \n"), std::string::npos);
    // The stored index 3 reads back as "6" through GetImagesForPage and as 3 through
    // GetImagesForPageIndex, both before and after the file is rewritten directly.
    conf.SetImagesForPage("3");
    EXPECT_EQ(conf.GetImagesForPage(), "6");
    writeFile(f.conf, "[INI]\nImagesForPage=3\n");
    EXPECT_EQ(conf.GetImagesForPage(), "6");
    EXPECT_EQ(conf.GetImagesForPageIndex(), 3);
}
