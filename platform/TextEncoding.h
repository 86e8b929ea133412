#pragma once
// Texts of older files and databases: they may hold Windows-1252 bytes where the program now writes UTF-8.
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view bytes);
// The Windows-1252 bytes as UTF-8. The five bytes that code page leaves undefined (81, 8D, 8F, 90, 9D) become
// the control characters of the same number, as Windows converts them.
std::string Windows1252ToUtf8(std::string_view bytes);
// The text as it is when it is UTF-8, else read as Windows-1252.
std::string Utf8OrWindows1252(std::string_view bytes);
// Appends one code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
