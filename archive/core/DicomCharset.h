#pragma once
// Texts of a DICOM file in its Specific Character Set (0008,0005). The windows hold UTF-8; dcmodify writes the
// bytes it is given, so a value goes back into a file converted to the file's own set.
#include <optional>
#include <string>
#include <string_view>

// The iconv name of the set a (0008,0005) value names: "ISO_IR 100" is Latin-1 ("ISO-8859-1"), "ISO_IR 192"
// is UTF-8, and so on for the single-byte sets and GB18030/GBK. Empty for no value (the default repertoire,
// ASCII) and for a set this program does not write (code extensions, several values, an unknown term).
std::string IconvCharsetName(std::string_view specificCharacterSet);

// `utf8` in the set a (0008,0005) value names; none when the set cannot hold it or it is no proper UTF-8. A
// file without a set holds ASCII only: dcm2xml and dcmdump refuse a file whose texts go beyond it without
// declaring a set.
std::optional<std::string> EncodeDicomText(std::string_view utf8, std::string_view specificCharacterSet);

// The bytes of a value as the file holds them, read in the set a (0008,0005) value names, as UTF-8: a single
// set (the ISO 8859 sets, UTF-8, GB18030, GBK) or the code extensions of ISO 2022 (the Japanese sets of
// ISO 2022 IR 13, 87 and 159, Korean IR 149, Chinese IR 58 and the ISO 8859 sets, switched by their escape
// sequences). Bytes that the set does not define, and bytes beyond ASCII in a file without a set, are read as
// ISO 8859-1, so every value reads as something.
std::string DecodeDicomText(std::string_view bytes, std::string_view specificCharacterSet);
