#pragma once
// Regular expressions through PCRE2 (Perl syntax, UTF-8 subjects treated as bytes). A pattern is compiled once;
// a match looks for the first place in the subject where the pattern matches, as Perl's m// does.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Regex {
public:
    // Throws RegexError for a pattern PCRE2 does not accept.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // True when the pattern matches somewhere in `subject`. `groups` then holds the whole match at index 0 and
    // each capturing group after it (empty for a group that took no part).
    bool Match(std::string_view subject, std::vector<std::string>& groups) const;
    bool Matches(std::string_view subject) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};
