/*
 * Reads and writes the settings file conf.ini in the folder given at construction, and serves the
 * interface texts of the chosen language. The constructor loads the language list and the
 * recent-files list and makes LangText the source of UiText until the destructor removes it. Until
 * LoadLanguage fills the texts from the section GetLang names, only the shipped texts are
 * returned. Typed reads and writes take a settings::Key whose stored form is checked first, a
 * mismatch throwing std::logic_error. Every write ends in noteWrite, which warns the user once
 * when the file cannot be written.
 */
#include "frame/core/uConfigFile.h"

#include "frame/core/ConversionError.h"
#include "frame/core/ShippedTexts.h"
#include "frame/core/uFunctions.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "platform/UiText.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

using settings::Check;
using settings::Key;
using settings::Stored;

namespace {

constexpr std::string_view kMruSection = "MRU";
constexpr std::string_view kLastFolderSection = "LastFolders";
constexpr std::string_view kLanguageSection = "Language";
constexpr std::string_view kDefaultLanguage = "Lang01";

bool isPageLayout(std::string_view v)
{
    // The accepted images-per-page counts; anything else reads as, and is written as, "6".
    return v == "1" || v == "2" || v == "4" || v == "6";
}

bool isBlank(std::string_view v)
{
    // An empty value counts as blank too.
    return v.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

int32_t decimalOrThrow(std::string_view text)
{
    int32_t n = 0;
    if (!TryParseInt32(text, n))
        throw ConversionError::notInteger(text);
    return n;
}

// The message names the key by its stem, so a caller's misuse of a key shows which one.
void requireForm(const Key& key, bool ok, const char* what)
{
    if (!ok)
        throw std::logic_error(std::string(key.stem) + " is not " + what);
}

} // namespace

TConfFile::TConfFile(std::string folder, MessageSink* messages)
    : m_folder(AddTrailingBackslash(std::move(folder))), m_ini(m_folder + "conf.ini"), m_messages(messages)
{
    // Each pair is a language id and the name shown for it, looked up by position in LanguageName
    // and LanguageIndexOf.
    m_languages = m_ini.sectionValues(kLanguageSection);
    // The keys are ignored: the list keeps the section's order, which writeMru wrote as file0,
    // file1, ...
    for (auto& [key, path] : m_ini.sectionValues(kMruSection))
        m_mru.push_back(std::move(path));
    m_language = std::string(kDefaultLanguage);
    // The code below the windows speaks the program's language while this object exists.
    SetUiTextSource(this, [this](int id) { return LangText(id); });
}

TConfFile::~TConfFile()
{
    ClearUiTextSource(this);
}

void TConfFile::LoadLanguage()
{
    // Cleared first so that no text of the previous language survives where the new section lacks
    // an id.
    m_texts.clear();
    m_language = GetLang();
    for (auto& [id, text] : m_ini.sectionValues(GetLang()))
        m_texts.emplace(std::move(id), std::move(text));
}

// A text that conf.ini lacks (or holds empty) is the one the program ships for the language, or for the
// default language when the current one is not shipped.
// A line of conf.ini holds no line break: a text writes one as "\n".
std::string TConfFile::LangText(std::string_view id) const
{
    auto unescaped = [](std::string text) {
        // Searching again one past the inserted break turns "\\n\\n" into two breaks.
        for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
            text.replace(at, 2, "\n");
        return text;
    };
    auto it = m_texts.find(id);
    // An empty value counts as missing, so the shipped text is used.
    if (it != m_texts.end() && !it->second.empty())
        return unescaped(it->second);
    // The current language first, then the default; an id neither holds gives an empty text.
    for (const auto* shipped : {&ShippedTexts(m_language), &ShippedTexts(kDefaultLanguage)}) {
        auto s = shipped->find(id);
        if (s != shipped->end())
            return unescaped(s->second);
    }
    return {};
}

std::string TConfFile::LanguageName(int i) const
{
    return i >= 0 && i < LanguageCount() ? m_languages[static_cast<size_t>(i)].second : std::string();
}

int TConfFile::LanguageIndexOf(std::string_view name) const
{
    for (size_t i = 0; i < m_languages.size(); ++i) {
        const std::string& n = m_languages[i].first;
        // Equal lengths first, so that strncasecmp over n.size() compares the whole ids, ignoring
        // case.
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TConfFile::LanguageIdOf(std::string_view display) const
{
    std::string id(kDefaultLanguage);
    // The last entry with that shown name wins; no match gives the default id.
    for (const auto& [name, shown] : m_languages)
        if (shown == display)
            id = name;
    return id;
}

std::string TConfFile::MruFile(int i) const
{
    return i >= 0 && i < MruCount() ? m_mru[static_cast<size_t>(i)] : std::string();
}

void TConfFile::AddMru(const std::string& path)
{
    if (!IniFile::canStore(path))
        return;
    // A bound that is not a number is the default, no bound, as the other numeric settings read.
    int32_t bound = 0;
    // A stored "abc" reads as the key's fallback, as other numeric settings do.
    if (!TryParseInt32(GetImagesMru(), bound))
        TryParseInt32(settings::ImagesMru.fallback, bound);
    // With a bound of 5 and five entries, the last (oldest) one goes before the new path goes to
    // the front. The path is not looked for first, so adding a listed path again keeps both
    // entries.
    if (bound > 0 && MruCount() == bound)
        m_mru.pop_back();
    m_mru.insert(m_mru.begin(), path);
    // The list never shrinks here, so file0 to fileN overwrite every old key; RemoveMru replaces
    // the section because a shorter list would leave its old last key behind.
    writeMru(false);
}

void TConfFile::RemoveMru(const std::string& path)
{
    std::erase(m_mru, path);
    writeMru(true);
}

std::string TConfFile::GetLastFolder(std::string_view purpose) const
{
    return m_ini.read(kLastFolderSection, purpose).value_or("");
}

void TConfFile::SetLastFolder(std::string_view purpose, const std::string& folder)
{
    // An unchanged folder is not written again.
    if (!purpose.empty() && IniFile::canStore(folder) && GetLastFolder(purpose) != folder)
        noteWrite(m_ini.write(kLastFolderSection, purpose, folder));
}

// Writes file0, file1, ... in list order; `replace` drops the section's old keys first.
void TConfFile::writeMru(bool replace)
{
    IniFile::Pairs entries;
    for (size_t i = 0; i < m_mru.size(); ++i)
        entries.emplace_back("file" + std::to_string(i), m_mru[i]);
    noteWrite(m_ini.writeSection(kMruSection, entries, replace));
}

std::string TConfFile::ToRelativePath(const std::string& path) const
{
    // Only a path inside the program folder loses that folder's prefix.
    if (GetUseRelativePath() && path.starts_with(m_folder))
        return path.substr(m_folder.size());
    return path;
}

std::string TConfFile::ToAbsolutePath(const std::string& path) const
{
    // Empty or not starting with '/' counts as relative; e.g. "dicom" with relative paths on
    // becomes the program folder plus "dicom", then gets its trailing separator.
    bool relative = path.empty() || path.front() != '/';
    return AddTrailingBackslash(GetUseRelativePath() && relative ? m_folder + path : path);
}

std::optional<std::string> TConfFile::readRaw(const Key& key) const
{
    return m_ini.read(key.section, key.name);
}

bool TConfFile::ReadBool(const Key& key) const
{
    requireForm(key, settings::isBoolean(key.form), "a boolean");
    // A Flag is true for any stored text but "0", the empty text included.
    if (key.form == Stored::Flag)
        return readRaw(key).value_or(std::string(key.fallback)) != "0";
    int32_t n = 0;
    auto raw = readRaw(key);
    if (!raw || !TryParseInt32(*raw, n))
        TryParseInt32(key.fallback, n);
    // OneOnly: only 1 is true, so a stored "2" reads false.
    return key.form == Stored::OneOnly ? n == 1 : n != 0;
}

int32_t TConfFile::ReadInteger(const Key& key) const
{
    requireForm(key, key.form == Stored::Integer, "an integer");
    int32_t n = 0;
    auto raw = readRaw(key);
    if (!raw || !TryParseInt32(*raw, n))
        TryParseInt32(key.fallback, n);
    return n;
}

std::string TConfFile::ReadText(const Key& key) const
{
    requireForm(key, settings::isText(key.form), "a text");
    auto raw = readRaw(key);
    if (!raw) {
        std::string fallback(key.fallback);
        // A folder default lies in the program folder, in the form the path rules expect.
        if (key.form == Stored::Folder && !fallback.empty() && !GetUseRelativePath())
            fallback = m_folder + fallback;
        return fallback;
    }
    if (key.check == Check::PageLayout && !isPageLayout(*raw))
        return "6";
    return *raw;
}

int TConfFile::GetImagesForPageIndex() const
{
    std::string v = GetImagesForPage();
    // "1", "2" and "4" map to 0, 1 and 2; any other value, "6" among them, to 3.
    return v == "1" ? 0 : v == "2" ? 1 : v == "4" ? 2 : 3;
}

void TConfFile::WriteBool(const Key& key, bool value)
{
    requireForm(key, settings::isBoolean(key.form) && key.check != Check::NoSetter, "a writable boolean");
    store(key.section, key.name, value ? "1" : "0");
}

void TConfFile::WriteInteger(const Key& key, int32_t value)
{
    requireForm(key, key.form == Stored::Integer && key.check != Check::NoSetter, "a writable integer");
    // Zero or a negative value is dropped without a message.
    if (key.check == Check::AboveZero && value <= 0)
        return;
    store(key.section, key.name, std::to_string(value));
}

void TConfFile::WriteText(const Key& key, std::string_view value)
{
    requireForm(key, settings::isText(key.form) && key.check != Check::NoSetter, "a writable text");
    switch (key.check) {
    case Check::NotBlank:
        if (isBlank(value))
            return;
        break;
    case Check::Minutes: {
        // A non-integer throws; a count outside 0 to 60 is dropped without a message.
        int32_t minutes = decimalOrThrow(value);
        if (minutes < 0 || minutes > 60)
            return;
        break;
    }
    case Check::PositiveSize: {
        // A blank size is stored as an empty value.
        if (isBlank(value)) {
            value = {};
            break;
        }
        double size = 0;
        // Parsed after trimming, but the value is stored as given.
        if (!TryParseDouble(TrimText(value), size))
            throw ConversionError::notFloat(value);
        // Written as !(size > 0) so that NaN is refused too.
        if (!(size > 0))
            return;
        break;
    }
    case Check::PageLayout:
        if (!isPageLayout(value))
            value = "6";
        break;
    default:
        break;
    }
    store(key.section, key.name, value);
}

void TConfFile::store(std::string_view section, std::string_view key, std::string_view value)
{
    // A value that cannot stand on one line of the file is refused like any other invalid value.
    if (IniFile::canStore(value))
        noteWrite(m_ini.write(section, key, value));
}

// A failed write leaves the value unsaved; the user hears of it once per run.
void TConfFile::noteWrite(bool written)
{
    // The warning is given at most once per object, and never without a message sink.
    if (written || m_toldNotWritable || !m_messages)
        return;
    m_toldNotWritable = true;
    std::string text = LangText(kTextSettingsNotSaved);
    // The English text stands in when neither conf.ini nor the shipped texts hold one.
    if (text.empty())
        text = "The settings file cannot be written: changed settings are not saved.";
    m_messages->warning(text + "\n\n" + m_ini.path());
}
