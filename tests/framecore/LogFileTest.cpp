#include "frame/core/LogFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

TEST(LogFile, LinesLandBetweenTheBannersAndAreAppended)
{
    kxtest::TempDir dir;
    std::string path = dir.file("KX_Viewer.log");
    for (int run = 0; run < 2; ++run) {
        LogFile log;
        ASSERT_TRUE(log.start(path, "KX_Viewer", "1.0"));
        log.add("first");
        log.addLines({"", "second", ""});
        log.stop();
        log.add("dropped after stop");
    }
    std::string text = kxtest::readFile(path);
    std::vector<std::string> lines;
    for (size_t a = 0, b; (b = text.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(text.substr(a, b - a));
    ASSERT_EQ(lines.size(), 12u);
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(lines[run * 6].starts_with("KX_Viewer 1.0 started ")) << lines[run * 6];
        EXPECT_EQ(lines[run * 6 + 1], "first");
        EXPECT_EQ(lines[run * 6 + 3], "second");
        EXPECT_TRUE(lines[run * 6 + 5].starts_with("KX_Viewer stopped ")) << lines[run * 6 + 5];
    }
}

TEST(LogFile, FlushWaitsForTheDisk)
{
    kxtest::TempDir dir;
    LogFile log;
    ASSERT_TRUE(log.start(dir.file("x.log"), "P", "1"));
    for (int i = 0; i < 1000; ++i)
        log.add("line " + std::to_string(i));
    log.flush();
    EXPECT_NE(kxtest::readFile(dir.file("x.log")).find("line 999\n"), std::string::npos);
    EXPECT_FALSE(LogFile().start(dir.file("no/such/folder/x.log"), "P", "1"));
}
