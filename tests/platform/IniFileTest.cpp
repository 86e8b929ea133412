/*
 * Tests IniFile against files written straight to disk. Reading follows the rules of the profile
 * functions; writes change only the lines they concern and keep the file's line endings. Every
 * read sees the file as it is now, even after a change that keeps its size and time. Refused
 * writes, whether to a read-only file or with text that would break a line, leave the file byte
 * for byte as it was.
 */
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
    // A byte-order mark and a comment line come first. Section and key names match regardless of
    // case, spaces around keys and values are dropped, and one pair of quotes, double or single,
    // is removed while the spaces inside are kept.
    writeFile(dir.file("a.ini"), "\xEF\xBB\xBF; comment\r\n[Main]\r\n  Key = \" spaced \" \r\nempty=\r\nkey=second\r\n"
                                 "[main]\r\nother=1\r\n[Next]\r\nx='q'\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.read("MAIN", "key"), " spaced ");
    EXPECT_EQ(ini.read("Main", "empty"), "");
    EXPECT_EQ(ini.read("Main", "missing"), std::nullopt);
    EXPECT_EQ(ini.read("Main", "other"), std::nullopt) << "only the first of two sections of one name counts";
    EXPECT_EQ(ini.read("next", "X"), "q");
    // Key and key are one name, so the section holds two keys, and the first value is the one
    // read.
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
    // K1 replaces k1 with the new spelling, k2 goes after the section's last key and before its
    // blank line, and C is added at the end after a blank line, all with CRLF.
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

TEST(IniFile, SeesAQuickChangeThatKeepsTheSize)
{
    // Two writes within one tick of the file clock leave size, inode and time alike.
    TempDir dir;
    std::string path = dir.file("d.ini");
    IniFile ini(path);
    for (int i = 0; i < 20; ++i) {
        std::string value = std::to_string(10 + i);
        writeFile(path, "[S]\nk=" + value + "\n");
        EXPECT_EQ(ini.read("S", "k"), value);
    }
}

TEST(IniFile, ASectionIsWrittenAtOnceAndReplacedInPlace)
{
    TempDir dir;
    std::string path = dir.file("e.ini");
    writeFile(path, "[A]\na=1\n\n[MRU]\nfile0=/x\nfile1=/y\nfile2=/z\n\n[B]\nb=2\n");
    IniFile ini(path);
    // With replace true, the section's keys are swapped for the given ones where the section
    // stands; without it, the given keys are set and the others kept.
    EXPECT_TRUE(ini.writeSection("MRU", {{"file0", "/new"}, {"file1", "/x"}}, true));
    EXPECT_EQ(readFile(path), "[A]\na=1\n\n[MRU]\nfile0=/new\nfile1=/x\n\n[B]\nb=2\n");
    EXPECT_TRUE(ini.writeSection("MRU", {{"file0", "/only"}}, false));
    EXPECT_EQ(ini.sectionValues("MRU").size(), 2u) << "without replace the other keys stay";
    EXPECT_TRUE(ini.writeSection("MRU", {}, true));
    EXPECT_TRUE(ini.sectionExists("MRU"));
    EXPECT_TRUE(ini.sectionValues("MRU").empty());
}

TEST(IniFile, TextThatCannotStandOnOneLineIsRefused)
{
    TempDir dir;
    std::string path = dir.file("f.ini");
    writeFile(path, "[S]\nk=1\n");
    IniFile ini(path);
    // A line break in a value, '=' in a key, ']' in a section name and an empty key are each
    // refused.
    EXPECT_FALSE(ini.write("S", "k", "2\n[Evil]\nx=1"));
    EXPECT_FALSE(ini.write("S", "k=", "2"));
    EXPECT_FALSE(ini.write("S]", "k", "2"));
    EXPECT_FALSE(ini.write("S", "", "2"));
    EXPECT_EQ(readFile(path), "[S]\nk=1\n");
    EXPECT_FALSE(IniFile::canStore("a\rb"));
    EXPECT_TRUE(IniFile::canStore("a b"));
}
