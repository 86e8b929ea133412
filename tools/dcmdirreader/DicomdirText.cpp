/*
 * Decodes a record value to code points, turns undecodable ones into '?', keeps only characters
 * XML 1.0 allows, then trims the result.
 */
#include "tools/dcmdirreader/DicomdirText.h"

#include "imagefiles/DicomCharset.h"
#include "imagefiles/HeaderFields.h"
#include "platform/TextEncoding.h"

std::string RecordText(std::string_view bytes, std::string_view specificCharacterSet)
{
    std::string utf8;
    for (char32_t c : DecodeDicomCharacters(bytes, specificCharacterSet)) {
        if (c == kUndecodable)
            c = U'?';
        if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF))
            AppendUtf8(utf8, c);
    }
    // Trimming comes after filtering, so blanks left at an end by a dropped control character are
    // removed too.
    return std::string(TrimBlanks(utf8));
}
