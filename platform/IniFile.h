#pragma once
// A profile-style settings file with the rules of the Windows profile-string functions: section and key
// names compare without case, values are trimmed and lose one pair of surrounding quotes, the first of
// duplicate sections or keys wins, and lines beginning with ';' or '#' are comments.
// Every read sees the current content of the file (it is parsed again whenever it changed on disk);
// every write replaces the file atomically (temporary file and rename), keeping its other lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class IniFile {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    explicit IniFile(std::string path);

    const std::string& path() const { return m_path; }

    // The value of the key; nullopt when the section or the key is missing.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    bool sectionExists(std::string_view section) const;
    std::vector<std::string> sections() const;
    // Keys and values of a section in file order, each key once (its first occurrence).
    Pairs sectionValues(std::string_view section) const;

    // Each returns false when the file could not be written (read-only file or folder, full disk).
    // The writers also refuse, writing nothing, a value or name that cannot stand on one line.
    bool write(std::string_view section, std::string_view key, std::string_view value);
    // Sets several keys of a section with one rewrite of the file. With `replace` the section's old keys go
    // first (the section stays, possibly empty).
    bool writeSection(std::string_view section, const Pairs& values, bool replace);
    bool deleteKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);
    // False for a text holding a line break: no profile file can keep it.
    static bool canStore(std::string_view value);

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    struct Parsed {
        std::vector<Section> sections;
    };
    struct Stamp {
        bool exists = false;
        int64_t size = 0, mtimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    const Section* findSection(const Parsed& p, std::string_view section) const;
    std::shared_ptr<const Parsed> current() const;
    bool rewrite(const std::function<void(std::vector<std::string>&)>& edit);

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable Stamp m_stamp;
    mutable bool m_stampSettled = false;
    mutable std::shared_ptr<const Parsed> m_parsed;
};
