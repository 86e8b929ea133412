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

TEST(TextEncoding, APathKeepsEveryByteThroughUtf16)
{
    // Well-formed UTF-8 becomes its characters; any other byte a lone surrogate that gives it back.
    struct Case { std::string bytes; std::u16string text; };
    for (const Case& c : std::initializer_list<Case>{
             {"", u""},
             {"/a/plain.dcm", u"/a/plain.dcm"},
             {"/a/M\xC3\xBCller.dcm", u"/a/M\u00FCller.dcm"},
             {"/a/M\xFCller.dcm", u"/a/M\xDCFCller.dcm"},                       // ISO 8859-1
             {"\xF0\x9F\x98\x80", u"\U0001F600"},                                 // a surrogate pair
             {"\xC3", u"\xDCC3"},                                                 // cut short
             {"\xC0\xAF", u"\xDCC0\xDCAF"},                                       // overlong form
             {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                             // an encoded surrogate
             {"\x80\xFF", u"\xDC80\xDCFF"}}) {
        EXPECT_EQ(PathBytesToUtf16(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Utf16ToPathBytes(c.text), c.bytes) << c.bytes;
    }
    // Every byte string of up to two bytes comes back as it was.
    for (int a = 0; a < 256; ++a)
        for (int b = -1; b < 256; ++b) {
            std::string bytes(1, static_cast<char>(a));
            if (b >= 0)
                bytes += static_cast<char>(b);
            ASSERT_EQ(Utf16ToPathBytes(PathBytesToUtf16(bytes)), bytes) << a << " " << b;
        }
    // A lone surrogate that no path gave stands for U+FFFD.
    EXPECT_EQ(Utf16ToPathBytes(u"a\xD800z"), "a\xEF\xBF\xBDz");
}
