#pragma once
// Texts of older files and databases: they may hold Windows-1252 bytes where the program now writes UTF-8; and
// file names, whose bytes may be in any encoding.
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);
// The Windows-1252 bytes as UTF-8. The five bytes that code page leaves undefined (81, 8D, 8F, 90, 9D) become
// the control characters of the same number, as Windows converts them.
std::string Windows1252ToUtf8(std::string_view bytes);
// The text as it is when it is UTF-8, else read as Windows-1252.
std::string Utf8OrWindows1252(std::string_view bytes);
// File names are bytes, whatever their encoding: a path carried as UTF-16 text keeps them all. Well-formed
// UTF-8 becomes its characters; every other byte (80 to FF) becomes the lone surrogate U+DC80 to U+DCFF, which no
// UTF-8 text decodes to, so the way back gives the same bytes again.
std::u16string PathBytesToUtf16(std::string_view bytes);
std::string Utf16ToPathBytes(std::u16string_view text);
// Appends one code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
