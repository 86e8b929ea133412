#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextEncoding, Utf8IsKeptAndAnythingElseIsReadAsWindows1252)
{
    struct Case { std::string bytes; bool utf8; std::string text; };
    for (const Case& c : std::initializer_list<Case>{
             {"", true, ""},
             {"plain", true, "plain"},
             {"M\xC3\xA1rio", true, "M\xC3\xA1rio"},
             {"\xE2\x82\xAC", true, "\xE2\x82\xAC"},
             {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
             {"M\xE1rio", false, "M\xC3\xA1rio"},
             {"\x80", false, "\xE2\x82\xAC"},
             {"\x81\x9D", false, "\xC2\x81\xC2\x9D"},
             {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},         // overlong form
             {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate
             {"\xC3", false, "\xC3\x83"},                     // cut short
             {"\xFF", false, "\xC3\xBF"}}) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(Utf8OrWindows1252(c.bytes), c.text) << c.bytes;
    }
}
