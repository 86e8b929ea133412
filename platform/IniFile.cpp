/*
 * Parses a profile-style settings file into sections of key and value entries, and edits it as a
 * list of text lines. Readers go through current(), which parses again only when the file's stamp
 * (size, modification time, inode) changed or was too recent to trust, then search that snapshot
 * by name without case, the first match winning. Writers check names and values, then hand an edit
 * to rewrite(), which holds the same mutex, changes the lines, writes them to a temporary file
 * beside the target and renames it over, then drops the cached parse.
 */
#include "platform/IniFile.h"

#include "platform/FileIo.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view trim(std::string_view s)
{
    // Only these six ASCII blanks are trimmed; any other byte, such as a UTF-8 space, stays.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    // Lengths are compared first so strncasecmp covers both names whole: "Path" matches "PATH" but
    // not "Paths".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string unquote(std::string_view v)
{
    // Only a matching pair goes: "'a'" gives a, while "\"a'" and a lone quote stay as they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool isComment(std::string_view t)
{
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

// A section header "[name]": returns the trimmed name.
std::optional<std::string_view> headerName(std::string_view t)
{
    // Anything after the first ']' is ignored, so "[a] ; note" names section a, and "[]" names an
    // empty one.
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(t.substr(1, close - 1));
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty line ("a\nb\n" gives two lines) and empty text gives none, so
    // rewrite's appending of an ending to every line restores the text.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        // One trailing CR is dropped so CRLF files split like LF files; rewrite puts the ending
        // back.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

// The UTF-8 byte order mark, skipped when parsing and kept by rewrite.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::shared_ptr<const IniFile::Parsed> IniFile::current() const
{
    // When stat fails the stamp keeps its defaults, so two looks at a missing file compare equal.
    Stamp now;
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0) {
        now.exists = true;
        now.size = st.st_size;
        now.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        now.inode = st.st_ino;
    }
    std::lock_guard lock(m_mutex);
    if (m_parsed && m_stampSettled && now == m_stamp)
        return m_parsed;
    auto parsed = std::make_shared<Parsed>();
    // A file that vanishes or cannot be read after the stat parses as empty.
    std::string text = now.exists ? ReadWholeFile(m_path).value_or(std::string()) : std::string();
    if (text.compare(0, kBom.size(), kBom) == 0)
        text.erase(0, kBom.size());
    Section* sec = nullptr;
    for (const std::string& raw : splitLines(text)) {
        std::string_view t = trim(raw);
        if (t.empty() || isComment(t))
            continue;
        if (auto name = headerName(t)) {
            parsed->sections.push_back({std::string(*name), {}});
            sec = &parsed->sections.back();
            continue;
        }
        // Key lines before the first header belong to no section and are dropped.
        if (!sec)
            continue;
        size_t eq = t.find('=');
        // A line without '=' becomes a key with an empty value: "flag" reads as "".
        std::string_view key = trim(eq == std::string_view::npos ? t : t.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(t.substr(eq + 1));
        // Duplicate keys are all kept; lookups return the first.
        sec->entries.push_back({std::string(key), unquote(value)});
    }
    m_parsed = parsed;
    m_stamp = now;
    // File times are as coarse as the kernel clock tick: a change made in the same tick as the one just read
    // can keep size, inode and time. Such a recent stamp proves nothing, so the file is read again next time.
    timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    int64_t nowNs = int64_t(clock.tv_sec) * 1000000000 + clock.tv_nsec;
    // Example: a file modified at 10.0 s and read at 11.5 s is not settled, so the next call
    // parses again even with an equal stamp; read at 12.5 s it is settled. A missing file has
    // mtime 0 and is always settled.
    m_stampSettled = nowNs - now.mtimeNs > 2'000'000'000;
    return parsed;
}

const IniFile::Section* IniFile::findSection(const Parsed& p, std::string_view section) const
{
    // A later section with the same name is never found.
    for (const Section& s : p.sections)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const
{
    auto p = current();
    const Section* s = findSection(*p, section);
    if (!s)
        return std::nullopt;
    for (const Entry& e : s->entries)
        if (sameName(e.key, key))
            return e.value;
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto v = read(section, key);
    return v ? *v : std::string(fallback);
}

bool IniFile::sectionExists(std::string_view section) const
{
    return findSection(*current(), section) != nullptr;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> names;
    for (const Section& s : current()->sections)
        names.push_back(s.name);
    return names;
}

IniFile::Pairs IniFile::sectionValues(std::string_view section) const
{
    Pairs out;
    auto p = current();
    const Section* s = findSection(*p, section);
    if (!s)
        return out;
    for (const Entry& e : s->entries) {
        bool seen = false;
        // Only a key's first occurrence is kept, as read() would return it.
        for (const auto& kv : out)
            seen = seen || sameName(kv.first, e.key);
        if (!seen)
            out.emplace_back(e.key, e.value);
    }
    return out;
}

bool IniFile::canStore(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos;
}

namespace {

// A line break would end the line early and let the rest pose as further keys or sections.
bool storableName(std::string_view section, std::string_view key)
{
    // An '=' in the key would split the line at the wrong place when read, and a ']' in the
    // section would end its header early.
    return IniFile::canStore(section) && IniFile::canStore(key) && !key.empty() &&
           key.find('=') == std::string_view::npos && section.find(']') == std::string_view::npos;
}

// The first section of that name: its header line and the line after its last line (npos when absent).
std::pair<size_t, size_t> findSectionLines(const std::vector<std::string>& lines, std::string_view section)
{
    // Example: for "[a]", "x=1", "[b]" and section a the result is {0, 2}; the search stops at the
    // header after the match, so a later duplicate section is left alone.
    size_t header = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = headerName(trim(lines[i]));
        if (!name)
            continue;
        if (header != std::string::npos)
            return {header, i};
        if (sameName(*name, section))
            header = i;
    }
    return {header, lines.size()};
}

void eraseSectionLines(std::vector<std::string>& lines, std::string_view section)
{
    auto [header, end] = findSectionLines(lines, section);
    // Comments and blank lines inside the section go with it.
    if (header != std::string::npos)
        lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(end));
}

// Removes every line of the section but its header and blank lines, so new keys take the same place.
void clearSectionKeys(std::vector<std::string>& lines, std::string_view section)
{
    auto [header, end] = findSectionLines(lines, section);
    if (header == std::string::npos)
        return;
    auto first = lines.begin() + static_cast<long>(header + 1), last = lines.begin() + static_cast<long>(end);
    // Comments inside the section are removed too, being non-blank.
    lines.erase(std::remove_if(first, last, [](const std::string& l) { return !trim(l).empty(); }), last);
}

// Sets (value given) or deletes (none) one key, keeping every other line.
void editKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
             const std::optional<std::string>& value)
{
    auto [header, end] = findSectionLines(lines, section);
    // A missing section is added at the end, after one blank separator line unless the file is
    // empty or already ends blank.
    if (header == std::string::npos) {
        if (!value)
            return;
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::string(key) + "=" + *value);
        return;
    }
    // lastEntry ends at the last non-blank line, comments included, so a new key goes before the
    // blank lines that separate the next section.
    size_t found = std::string::npos, lastEntry = header;
    for (size_t i = header + 1; i < end; ++i) {
        std::string_view t = trim(lines[i]);
        if (t.empty())
            continue;
        lastEntry = i;
        // Only the first matching key is edited; later duplicates stay, still shadowed on reading.
        if (isComment(t) || found != std::string::npos)
            continue;
        size_t eq = t.find('=');
        if (sameName(trim(eq == std::string_view::npos ? t : t.substr(0, eq)), key))
            found = i;
    }
    if (found != std::string::npos) {
        // The line is rewritten as key=value, losing its former spacing and quotes.
        if (value)
            lines[found] = std::string(key) + "=" + *value;
        else
            lines.erase(lines.begin() + static_cast<long>(found));
    } else if (value) {
        // Example: "[a]", "x=1", "", "[b]" with y=2 added becomes "[a]", "x=1", "y=2", "", "[b]".
        lines.insert(lines.begin() + static_cast<long>(lastEntry + 1), std::string(key) + "=" + *value);
    }
}

} // namespace

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    return writeSection(section, {{std::string(key), std::string(value)}}, false);
}

bool IniFile::writeSection(std::string_view section, const Pairs& values, bool replace)
{
    // Every pair is checked before anything is written, so one bad pair refuses the whole batch.
    for (const auto& [key, value] : values)
        if (!storableName(section, key) || !canStore(value))
            return false;
    // Pairs are applied in order, so a key given twice ends with its later value.
    return rewrite([&](std::vector<std::string>& lines) {
        if (replace)
            clearSectionKeys(lines, section);
        for (const auto& [key, value] : values)
            editKey(lines, section, key, value);
    });
}

bool IniFile::deleteKey(std::string_view section, std::string_view key)
{
    return rewrite([&](std::vector<std::string>& lines) { editKey(lines, section, key, std::nullopt); });
}

bool IniFile::eraseSection(std::string_view section)
{
    return rewrite([&](std::vector<std::string>& lines) { eraseSectionLines(lines, section); });
}

// Reads the file's lines, lets `edit` change them, then writes the result beside the file and renames it
// into place. An edit that changes nothing writes nothing.
bool IniFile::rewrite(const std::function<void(std::vector<std::string>&)>& edit)
{
    std::lock_guard lock(m_mutex);
    struct stat st {};
    // The stat also supplies the permission bits given to the new file.
    bool exists = ::stat(m_path.c_str(), &st) == 0;
    // A file without write permission stays as it is, also for a user who could override the bits.
    if (exists && (::access(m_path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
        return false;
    // A missing file starts from empty text; an existing one that cannot be read fails.
    std::optional<std::string> read = exists ? ReadWholeFile(m_path) : std::optional<std::string>("");
    if (!read)
        return false;
    std::string text = std::move(*read);
    bool bom = text.compare(0, kBom.size(), kBom) == 0;
    if (bom)
        text.erase(0, kBom.size());
    // Any CRLF in the file makes every written line end in CRLF; otherwise, and for a new file, LF
    // is used.
    const char* eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::vector<std::string> before = splitLines(text);
    std::vector<std::string> lines = before;
    edit(lines);
    // Nothing is written for a no-op such as deleting an absent key, and it still counts as
    // success.
    if (lines == before)
        return true;

    std::string out = bom ? std::string(kBom) : std::string();
    for (const std::string& l : lines)
        out += l + eol;

    // The temporary file sits in the same folder so rename replaces the target in one step.
    std::string tmp = m_path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, exists ? (st.st_mode & 07777) : UserFileMode());
    // The data is synced before the rename so the renamed file holds it; a failing close also
    // counts as failure.
    bool written = WriteAll(fd, out) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // On any failure the temporary file is removed and the target stays as it was.
    if (!written || ::rename(tmp.c_str(), m_path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Forces the next read to parse the new content whatever its stamp.
    m_parsed.reset();
    return true;
}
