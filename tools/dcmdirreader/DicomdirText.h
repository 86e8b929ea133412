#pragma once
// Texts of DICOMDIR records on their way into XML.
#include <string>
#include <string_view>

// Without the blanks at its ends.
std::string TrimBlanks(std::string_view text);
bool IsAscii(std::string_view text);
// The text as characters XML can hold, in UTF-8: a text that is not valid UTF-8 is read as ISO 8859-1, and
// characters XML 1.0 does not allow (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF) are left out.
std::string ToXmlText(std::string_view text);
