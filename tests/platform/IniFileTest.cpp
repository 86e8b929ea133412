#include "platform/IniFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using kxtest::readFile;
using kxtest::TempDir;
using kxtest::writeFile;

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    TempDir dir;
    writeFile(dir.file("a.ini"), "\xEF\xBB\xBF; comment\r\n[Main]\r\n  Key = \" spaced \" \r\nempty=\r\nkey=second\r\n"
                                 "[main]\r\nother=1\r\n[Next]\r\nx='q'\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.read("MAIN", "key"), " spaced ");
    EXPECT_EQ(ini.read("Main", "empty"), "");
    EXPECT_EQ(ini.read("Main", "missing"), std::nullopt);
    EXPECT_EQ(ini.read("Main", "other"), std::nullopt) << "only the first of two sections of one name counts";
    EXPECT_EQ(ini.read("next", "X"), "q");
    EXPECT_EQ(ini.sectionValues("Main").size(), 2u);
    EXPECT_EQ(ini.readString("None", "k", "dflt"), "dflt");
}

TEST(IniFile, WritesKeepOtherLinesAndTheFileStyle)
{
    TempDir dir;
    std::string path = dir.file("b.ini");
    writeFile(path, "; keep me\r\n[A]\r\nk1=1\r\n\r\n[B]\r\nk=2\r\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.write("a", "K1", "one"));
    EXPECT_TRUE(ini.write("A", "k2", "two"));
    EXPECT_TRUE(ini.write("C", "new", "3"));
    EXPECT_TRUE(ini.deleteKey("B", "k"));
    EXPECT_EQ(readFile(path), "; keep me\r\n[A]\r\nK1=one\r\nk2=two\r\n\r\n[B]\r\n\r\n[C]\r\nnew=3\r\n");
    EXPECT_TRUE(ini.eraseSection("b"));
    EXPECT_FALSE(ini.sectionExists("B"));
    EXPECT_EQ(ini.read("C", "new"), "3");
}

TEST(IniFile, SeesChangesMadeBehindItsBack)
{
    TempDir dir;
    std::string path = dir.file("c.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.read("S", "k"), std::nullopt) << "a missing file reads as empty";
    writeFile(path, "[S]\nk=1\n");
    EXPECT_EQ(ini.read("S", "k"), "1");
    writeFile(path, "[S]\nk=22\n");
    EXPECT_EQ(ini.read("S", "k"), "22");
}

TEST(IniFile, AReadOnlyFileIsLeftAsItWas)
{
    TempDir dir;
    std::string path = dir.file("ro.ini");
    writeFile(path, "[S]\nk=1\n");
    ::chmod(path.c_str(), 0444);
    IniFile ini(path);
    EXPECT_FALSE(ini.write("S", "k", "2"));
    EXPECT_EQ(readFile(path), "[S]\nk=1\n");
}
