#pragma once
// Texts of DICOMDIR records on their way into XML.
#include <string>
#include <string_view>

// A value of a record whose Specific Character Set (0008,0005) is `specificCharacterSet`, in UTF-8 as XML can
// hold it: decoded as every header text of the program is (DecodeDicomCharacters: without a set as ISO 8859-1,
// a byte the set does not decode a '?'), without the blanks at its ends, and without the characters XML 1.0
// does not allow (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF).
std::string RecordText(std::string_view bytes, std::string_view specificCharacterSet);
