#include "archive/core/DictionaryWords.h"

#include <cctype>

namespace {
bool upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
} // namespace

std::string KeywordAsWords(std::string_view k)
{
    std::string out;
    for (size_t i = 0; i < k.size(); ++i) {
        char c = k[i];
        if (i > 0 && out.back() != ' ') {
            char p = k[i - 1];
            bool next = i + 1 < k.size() && lower(k[i + 1]);
            // a new word: lower then upper, an upper that starts a word after a run of uppers, letters after digits
            if ((upper(c) && (lower(p) || digit(p))) || (upper(c) && upper(p) && next) || (digit(c) && !digit(p) && !upper(p)))
                out += ' ';
        }
        out += c == '_' ? ' ' : c;
    }
    return out;
}
