/*
 * Tests that check the settings key table against the configuration code and the shipped conf.ini.
 * The first test walks settings::kAllKeys on a TConfFile in a temporary folder: it compares each
 * key's stem with the one stemOf rebuilds, reads its default, drives its setter according to its
 * check, and reads the raw entry through IniFile to see what was stored. Each key's entry is
 * deleted before the next key is tried. The second test compares the shipped file with the table
 * both ways: every key holds its default, and no key in the settings sections lies outside the
 * table.
 */
#include "frame/core/ConversionError.h"
#include "frame/core/SettingsKeys.h"
#include "frame/core/uConfigFile.h"
#include "platform/IniFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

using settings::Check;
using settings::Key;
using settings::Stored;

namespace {

// The accessor stem of a key: the section's prefix, then the key's hyphen-separated words, each capitalised,
// with the run-together words split into their parts.
std::string stemOf(std::string_view section, std::string_view key)
{
    // Run-together words that the plain capitalising rule would spell wrongly, such as localdb,
    // which becomes LocalDb rather than Localdb.
    static const std::map<std::string, std::string> spelled = {
        {"localdb", "LocalDb"},     {"isolevel", "IsoLevel"},   {"isocharset", "IsoCharset"},
        {"isoformat", "IsoFormat"}, {"volumeset", "VolumeSet"}, {"jolietlongnames", "JolietLongNames"},
        {"framerate", "FrameRate"}, {"eostudy", "EoStudy"},
    };
    // INI and LocalDB add no prefix and VIDEO adds Video, while any other section name is used as
    // it stands; for example, LocalDB with localdb-max-dim gives "" then LocalDb, Max and Dim, so
    // LocalDbMaxDim.
    std::string stem = section == "INI" || section == "LocalDB" ? "" : section == "VIDEO" ? "Video" : std::string(section);
    size_t start = 0;
    // The loop ends at the break once no hyphen is left; comparing with <= lets a trailing hyphen
    // give one last empty word, which adds nothing.
    while (start <= key.size()) {
        size_t dash = key.find('-', start);
        std::string word(key.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        auto it = spelled.find(word);
        // A listed word takes its spelling from the map; any other word has only its first letter
        // upper-cased, and an empty word between two hyphens stays empty.
        if (it != spelled.end())
            word = it->second;
        else if (!word.empty())
            word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
        stem += word;
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }
    return stem;
}

// What a fresh conf.ini gives, as text: "1"/"0" for booleans, decimal for integers.
std::string decoded(const TConfFile& conf, const Key& k)
{
    if (settings::isBoolean(k.form))
        return conf.ReadBool(k) ? "1" : "0";
    if (k.form == Stored::Integer)
        return std::to_string(conf.ReadInteger(k));
    return conf.ReadText(k);
}

bool isDecimal(std::string_view s)
{
    // At least one character and only ASCII digits, so a sign or an empty text does not count as
    // decimal.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

// Every key of the table: its accessor name, its default on a fresh installation, and its setter's check.
TEST(SettingsKeys, EveryKeyHasItsNameDefaultAndCheck)
{
    kxtest::TempDir dir;
    TConfFile conf(dir.path());
    IniFile raw(dir.file("conf.ini"));
    std::map<std::string_view, int> perSection;
    std::set<std::pair<std::string, std::string>> seen;

    for (const Key* key : settings::kAllKeys) {
        const Key& k = *key;
        SCOPED_TRACE(std::string(k.section) + " " + std::string(k.name));
        ++perSection[k.section];
        EXPECT_TRUE(seen.emplace(std::string(k.section), std::string(k.name)).second) << "listed twice";
        EXPECT_EQ(k.stem, stemOf(k.section, k.name));

        // The default, decoded by the key's form.
        if (settings::isBoolean(k.form)) {
            EXPECT_TRUE(k.fallback == "0" || k.fallback == "1") << k.fallback;
        }
        if (k.form == Stored::Integer) {
            EXPECT_TRUE(isDecimal(k.fallback)) << k.fallback;
        }
        // A Flag default counts as on for anything but "0", and a OneOnly default only for "1";
        // any other form expects the default text as it stands.
        std::string want = k.form == Stored::Flag      ? (k.fallback != "0" ? "1" : "0")
                           : k.form == Stored::OneOnly ? (k.fallback == "1" ? "1" : "0")
                                                       : std::string(k.fallback);
        EXPECT_EQ(decoded(conf, k), want);

        // The setter: what it stores for valid values and what it refuses.
        auto stored = [&] { return raw.read(k.section, k.name); };
        switch (k.check) {
        case Check::NoSetter:
            // A key with no setter throws logic_error on a write and leaves no entry behind.
            EXPECT_THROW(conf.WriteText(k, "x"), std::logic_error);
            EXPECT_EQ(stored(), std::nullopt);
            break;
        case Check::None:
            if (settings::isBoolean(k.form)) {
                // The value written is the opposite of the default, so the raw entry must be the
                // other one of "0" and "1".
                conf.WriteBool(k, k.fallback != "1");
                EXPECT_EQ(stored(), k.fallback == "1" ? "0" : "1");
                EXPECT_EQ(conf.ReadBool(k), k.fallback != "1");
            } else if (k.form == Stored::Integer) {
                conf.WriteInteger(k, -7);
                EXPECT_EQ(conf.ReadInteger(k), -7);
            } else {
                conf.WriteText(k, "a b");
                EXPECT_EQ(conf.ReadText(k), "a b");
            }
            break;
        case Check::NotBlank:
            // A value of spaces only is refused, but one with spaces around it is written as it
            // stands; the file text shows the spaces kept after the equals sign.
            conf.WriteText(k, "   ");
            EXPECT_EQ(stored(), std::nullopt);
            conf.WriteText(k, " images ");
            EXPECT_NE(kxtest::readFile(dir.file("conf.ini")).find(std::string(k.name) + "= images \n"),
                      std::string::npos);
            break;
        case Check::AboveZero:
            conf.WriteInteger(k, 0);
            conf.WriteInteger(k, -1);
            // Both 0 and -1 were refused and left no entry, while 25 below is kept.
            EXPECT_EQ(stored(), std::nullopt);
            conf.WriteInteger(k, 25);
            EXPECT_EQ(conf.ReadInteger(k), 25);
            break;
        case Check::Minutes:
            // Values above 60 or below 0 are refused, text that is not a number throws
            // ConversionError, and both ends, 60 and 0, are kept.
            conf.WriteText(k, "61");
            conf.WriteText(k, "-1");
            EXPECT_EQ(stored(), std::nullopt);
            EXPECT_THROW(conf.WriteText(k, "ten"), ConversionError);
            conf.WriteText(k, "60");
            EXPECT_EQ(conf.ReadText(k), "60");
            conf.WriteText(k, "0");
            EXPECT_EQ(conf.ReadText(k), "0");
            break;
        case Check::PositiveSize:
            conf.WriteText(k, "0");
            conf.WriteText(k, "-5");
            EXPECT_EQ(stored(), std::nullopt);
            EXPECT_THROW(conf.WriteText(k, "ten"), ConversionError);
            // The entry is still absent after the throw, so a failed conversion writes nothing.
            EXPECT_EQ(stored(), std::nullopt);
            conf.WriteText(k, "700.5"); // its readers take a decimal number
            EXPECT_EQ(conf.ReadText(k), "700.5");
            conf.WriteText(k, " ");
            EXPECT_EQ(stored(), "") << "blank restores the default: no value";
            break;
        case Check::PageLayout:
            for (const char* v : {"1", "2", "4", "6"}) {
                conf.WriteText(k, v);
                EXPECT_EQ(stored(), v);
            }
            // Each of 1, 2, 4 and 6 is stored as given, while 3 is stored as 6.
            conf.WriteText(k, "3");
            EXPECT_EQ(stored(), "6");
            break;
        }
        raw.deleteKey(k.section, k.name); // the next keys see defaults again (UseRelativePath shapes folders)
    }
    // The key count of each section over the whole table; adding or removing a key means changing
    // its section's count here.
    const std::map<std::string_view, int> sizes = {{"INI", 20},     {"LocalDB", 25},  {"VIDEO", 18},  {"Echoscu", 5},
                                                   {"Storescu", 29}, {"Storescp", 44}, {"Movescu", 25}};
    EXPECT_EQ(perSection, sizes);
}

// The shipped conf.ini lists every key of the table with its default (the two archive folders get the folder
// names of the installation; the temporary folder is left to its default; the login pass phrase, which has no
// default in the program, ships here only), and no key the table lacks.
TEST(SettingsKeys, TheShippedFileHoldsTheTableDefaults)
{
    // Reads the conf.ini kept in the source tree under programfolder, not one the program writes.
    IniFile shipped(kxtest::sourceDir() + "/programfolder/conf.ini");
    const std::map<std::string_view, std::string_view> installed = {
        {"localdb-images-folder", "images"}, {"localdb-backup-folder", "backup"},
        {"LoginPassPhrase", "wqhw2834rfoy4uczwveplg6joqxyh"}};
    std::set<std::pair<std::string, std::string>> keys;
    for (const Key* k : settings::kAllKeys) {
        keys.emplace(std::string(k->section), std::string(k->name));
        if (k->name == "TemporaryFolder")
            continue;
        auto it = installed.find(k->name);
        // The expected value is the installed value where one is listed, and otherwise the key's
        // fallback.
        EXPECT_EQ(shipped.read(k->section, k->name), it != installed.end() ? it->second : k->fallback)
            << k->section << " " << k->name;
    }
    // The reverse check walks only the seven settings sections; MRU and Language are checked
    // separately below.
    for (const char* section : {"INI", "LocalDB", "VIDEO", "Echoscu", "Storescu", "Storescp", "Movescu"})
        for (const auto& [key, value] : shipped.sectionValues(section))
            EXPECT_TRUE(keys.count({section, key})) << section << " " << key << " is not a setting";
    EXPECT_TRUE(shipped.sectionExists("MRU"));
    EXPECT_TRUE(shipped.sectionValues("MRU").empty());
    EXPECT_EQ(shipped.read("Language", "Lang01"), "Italiano");
}
