/*
 * Parses the language files built into the program, once, into a list of sections, each a map from
 * id to text, and answers lookups of one language from that list. Section names match with case
 * ignored, so "[English]" and "[english]" fill one section, kept under the name first written.
 * Within a section the first line of an id wins, because map emplace leaves an existing key alone.
 */
#include "frame/core/ShippedTexts.h"

#include <strings.h>

#include <vector>

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

using Texts = std::map<std::string, std::string, std::less<>>;

// Section name (as first written) and its texts, read once.
const std::vector<std::pair<std::string, Texts>>& sections()
{
    // The lambda runs on the first call only; the static keeps its result for the life of the
    // program.
    static const std::vector<std::pair<std::string, Texts>> all = [] {
        std::vector<std::pair<std::string, Texts>> out;
        std::string_view text = ShippedLanguageFiles();
        Texts* current = nullptr;
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = trimmed(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Blank lines and lines starting with ';' or '#' are skipped. Lines before any section
            // header, or lines without '=', are dropped further down.
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[') {
                std::string_view name = line.substr(1, line.find(']') - 1);
                current = nullptr;
                for (auto& [n, t] : out)
                    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
                        current = &t;
                if (!current)
                    current = &out.emplace_back(std::string(name), Texts{}).second;
                continue;
            }
            size_t eq = line.find('=');
            if (!current || eq == std::string_view::npos)
                continue;
            std::string_view value = trimmed(line.substr(eq + 1));
            // One pair of matching quotes is stripped: a value of "Save" in double quotes gives
            // Save. A value opening with a double quote and closing with a single quote keeps both
            // quotes.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            current->emplace(std::string(trimmed(line.substr(0, eq))), std::string(value));
        }
        return out;
    }();
    return all;
}

} // namespace

const Texts& ShippedTexts(std::string_view language)
{
    // Static, so the reference returned for a language that is not shipped stays valid.
    static const Texts none;
    for (const auto& [name, texts] : sections())
        if (name.size() == language.size() && strncasecmp(name.data(), language.data(), name.size()) == 0)
            return texts;
    return none;
}
