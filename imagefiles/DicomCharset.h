#pragma once
// Texts of a DICOM file in its Specific Character Set (0008,0005). The programs hold UTF-8: texts read from a
// file are decoded from the file's set, and a value goes back into a file converted to that set (dcmodify writes
// the bytes it is given).
#include <optional>
#include <string>
#include <string_view>

// The iconv name of the set a (0008,0005) value names: "ISO_IR 100" is Latin-1 ("ISO-8859-1"), "ISO_IR 192"
// is UTF-8, and so on for the single-byte sets and GB18030/GBK. Empty for no value (the default repertoire,
// ASCII) and for a set this program does not know (code extensions, several values, an unknown term).
std::string IconvCharsetName(std::string_view specificCharacterSet);

// `utf8` in the set a (0008,0005) value names; none when the set cannot hold it or it is no proper UTF-8. A
// file without a set holds ASCII only: dcm2xml and dcmdump refuse a file whose texts go beyond it without
// declaring a set.
std::optional<std::string> EncodeDicomText(std::string_view utf8, std::string_view specificCharacterSet);

// Stands for a byte (or a broken sequence of bytes) that the set does not decode.
inline constexpr char32_t kUndecodable = 0xFFFD;

// The characters of a value of a file whose (0008,0005) is `specificCharacterSet`, one code point each. A file
// that declares no set is read as Latin-1, as the files of older programs are written. A single value names the
// set ("ISO 2022 IR 100" reads as "ISO_IR 100"); several values are the ISO 2022 code extensions, whose escape
// sequences switch between the sets of the first value and the Japanese (IR 87, 159), Korean (IR 149), Chinese
// (IR 58) and ISO 8859 sets. A set this program does not know decodes ASCII only. Every byte that cannot be
// decoded gives kUndecodable.
std::u32string DecodeDicomCharacters(std::string_view bytes, std::string_view specificCharacterSet);
// The same as UTF-8, every byte that cannot be decoded a '?'.
std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet);
