// Wraps PCRE2 with 8-bit code units. The constructor compiles the pattern once into a Compiled
// held by pointer, so the header needs no PCRE2 types. Each Match makes its own match data,
// searches once from offset 0 and frees the data, so calls on one Regex share only the compiled
// code.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/Regex.h"

#include <pcre2.h>

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern) : m_compiled(std::make_unique<Compiled>())
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
        &offset, nullptr);
    // PCRE2 reports an error number and the offset in the pattern where compiling stopped, and
    // both go into the thrown message.
    if (!m_compiled->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw RegexError("regular expression \"" + std::string(pattern) + "\" at " + std::to_string(offset) +
            ": " + reinterpret_cast<const char*>(message));
    }
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::Match(std::string_view subject, std::vector<std::string>& groups) const
{
    groups.clear();
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_compiled->code, nullptr);
    if (!data)
        throw std::bad_alloc();
    int rc = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
        data, nullptr);
    // A zero or negative rc, for no match or a matching error, leaves groups empty and gives
    // false.
    if (rc > 0) {
        uint32_t count = pcre2_get_ovector_count(data);
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        for (uint32_t i = 0; i < count; ++i) {
            PCRE2_SIZE start = ovector[2 * i], end = ovector[2 * i + 1];
            // Groups at or past rc took no part, and an unset group has PCRE2_UNSET offsets; both
            // become empty strings, so index i keeps standing for group i.
            if (i < static_cast<uint32_t>(rc) && start != PCRE2_UNSET && end >= start)
                groups.emplace_back(subject.substr(start, end - start));
            else
                groups.emplace_back();
        }
    }
    pcre2_match_data_free(data);
    return rc > 0;
}

bool Regex::Matches(std::string_view subject) const
{
    std::vector<std::string> groups;
    return Match(subject, groups);
}
