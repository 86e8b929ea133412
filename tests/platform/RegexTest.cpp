// Regular expressions: where a match is found, what its groups hold, and patterns that do not compile.
#include "platform/Regex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

TEST(Regex, GroupsOfTheFirstMatch)
{
    Regex re("(.*?)\\.(.*?)% done, (.*?)");
    std::vector<std::string> groups;
    ASSERT_TRUE(re.Match(" 33.67% done, estimate finish Tue", groups));
    EXPECT_THAT(groups, ElementsAre(" 33.67% done, ", " 33", "67", ""));
    EXPECT_FALSE(re.Match("Total translation table size: 0", groups));
    EXPECT_TRUE(groups.empty());
}

TEST(Regex, MatchesAnywhereAndLeavesUnusedGroupsEmpty)
{
    Regex re("b(x)?(c)");
    std::vector<std::string> groups;
    ASSERT_TRUE(re.Match("abcd", groups));
    EXPECT_THAT(groups, ElementsAre("bc", "", "c"));
    EXPECT_TRUE(re.Matches("zzbc"));
    EXPECT_FALSE(re.Matches(""));
}

TEST(Regex, BytesBeyondAsciiAreCharactersToo)
{
    Regex re("M(.)ller");
    std::vector<std::string> groups;
    ASSERT_TRUE(re.Match("M\xFCller", groups)); // not valid UTF-8: matched as bytes
    EXPECT_EQ(groups[1], "\xFC");
}

TEST(Regex, ABadPatternThrows)
{
    EXPECT_THROW(Regex("(unclosed"), RegexError);
}
