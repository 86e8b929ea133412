#include "imagefiles/DicomCharset.h"

#include <gtest/gtest.h>

namespace {

// The bytes of a value, the set its file declares, the text they read as.
struct Case {
    const char* bytes;
    const char* set;
    const char* want;
};

} // namespace

TEST(DicomCharset, ValuesAreDecodedFromTheSetTheirFileDeclares)
{
    for (const Case& c : {
             Case{"M\xfcller", "ISO_IR 100", "Müller"},
             Case{"M\xfcller", "", "Müller"}, // no set declared: Latin-1
             Case{"M\xc3\xbcller", "ISO_IR 192", "Müller"},
             Case{"\xa3\xf3\x64\xbc", "ISO_IR 101", "Łódź"},
             Case{"\xb8\xd2\xd0\xdd\xde\xd2", "ISO_IR 144", "Иванов"},
             Case{"\xc1\xe8\xe1\xe1", "ISO_IR 126", "Αθαα"},
             Case{"\xa4", "ISO_IR 203", "€"},
             Case{"\xb1\xdd", "ISO_IR 13", "ｱﾝ"},
             Case{"\xa4", "ISO 2022 IR 100", "¤"},
             Case{"\xd6\xd0\xce\xc4", "GB18030", "中文"},
             // What cannot be decoded is "?", one for each byte.
             Case{"A\xff" "B", "ISO_IR 192", "A?B"},
             Case{"A\xc3", "ISO_IR 192", "A?"},
             Case{"\xd2", "ISO_IR 126", "?"},
             Case{"\xe9t\xe9", "\\ISO 2022 IR 87", "?t?"}, // a set with code extensions: ASCII only
             Case{"\xe9", "ISO_IR 999", "?"}}) {
        EXPECT_EQ(DecodeDicomText(c.bytes, c.set), c.want) << c.bytes << " in " << c.set;
    }
    EXPECT_EQ(DecodeDicomCharacters("a\xff", "ISO_IR 192"), (std::u32string{U'a', kUndecodable}));
}

TEST(DicomCharset, EscapeSequencesSwitchTheSetsOfTheCodeExtensions)
{
    for (const Case& c : {
             Case{"\x1b$B;3ED\x1b(B^Tarou", "\\ISO 2022 IR 87", "山田^Tarou"},
             Case{"\xd4\xcf\xc0\xde^\x1b$B;3\x1b(B", "ISO 2022 IR 13\\ISO 2022 IR 87", "ﾔﾏﾀﾞ^山"},
             Case{"\x1b$)C\xb1\xe8", "\\ISO 2022 IR 149", "김"},
             Case{"\x1b$)A\xd6\xd0", "\\ISO 2022 IR 58", "中"},
             Case{"\x1b-A\xe9\x1b(B", "ISO 2022 IR 6\\ISO 2022 IR 100", "é"},
             Case{"\x1b$(D+!\x1b(B", "\\ISO 2022 IR 159", "á"},      // JIS X 0212
             Case{"a\x1bZb", "\\ISO 2022 IR 87", "a?Zb"},              // an unknown escape sequence
         })
        EXPECT_EQ(DecodeDicomText(c.bytes, c.set), c.want) << c.set;
}
