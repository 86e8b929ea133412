// Build step that fills the program folder with the files that hold user data, without losing that data.
//   kx_progfolder conf SHIPPED.ini LANGDIR DEST.ini
//       DEST missing: SHIPPED plus every LANGDIR/*.ini. DEST present: settings keys it lacks are added, the
//       language sections (the keys of [Language]) are replaced by the shipped ones; user values stay.
//   kx_progfolder db SCHEMA.sql DEST.s3db
//       runs the schema (CREATE TABLE IF NOT EXISTS ..., INSERT OR IGNORE ...) on DEST, making it if absent.
#include "platform/FileIo.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sqlite3.h>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p)
{
    return ReadWholeFile(p.string()).value_or(std::string());
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The text of the shipped file: conf.ini followed by the language fragments, sorted by name.
std::string shippedText(const fs::path& conf, const fs::path& langDir)
{
    std::string text = readText(conf);
    std::vector<fs::path> fragments;
    if (fs::is_directory(langDir))
        for (const auto& e : fs::directory_iterator(langDir))
            if (e.path().extension() == ".ini")
                fragments.push_back(e.path());
    std::sort(fragments.begin(), fragments.end());
    for (const auto& f : fragments) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += readText(f);
    }
    return text;
}

// Writes `text` as an ini file of sections, merging sections of one name (fragments may repeat a section).
std::string normalised(const std::string& path)
{
    IniFile ini(path);
    std::vector<std::string> order;
    for (const auto& s : ini.sections())
        if (std::none_of(order.begin(), order.end(), [&](const std::string& o) { return sameName(o, s); }))
            order.push_back(s);
    // IniFile reads the first of duplicate sections only, so collect repeated sections by hand.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> merged;
    std::ifstream in(path);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] == ';' || line[a] == '#')
            continue;
        if (line[a] == '[') {
            size_t b = line.find(']', a);
            current = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            for (const auto& o : order)
                if (sameName(o, current))
                    current = o;
            continue;
        }
        size_t eq = line.find('=');
        std::string key = line.substr(a, eq == std::string::npos ? std::string::npos : eq - a);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        auto& entries = merged[current];
        bool seen = std::any_of(entries.begin(), entries.end(), [&](const auto& kv) { return sameName(kv.first, key); });
        if (!seen)
            entries.emplace_back(key, eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    std::string out;
    for (const auto& s : order) {
        out += "[" + s + "]\n";
        for (const auto& [k, v] : merged[s])
            out += k + "=" + v + "\n";
        out += "\n";
    }
    return out;
}

int makeConf(const fs::path& conf, const fs::path& langDir, const fs::path& dest)
{
    fs::path tmp = dest;
    tmp += ".shipped";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << shippedText(conf, langDir);
    }
    std::string shipped = normalised(tmp.string());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << shipped;
    }
    if (!fs::exists(dest)) {
        fs::rename(tmp, dest);
        return 0;
    }
    IniFile from(tmp.string()), to(dest.string());
    std::vector<std::string> languages;
    for (const auto& [name, display] : from.sectionValues("Language"))
        languages.push_back(name);
    auto isLanguage = [&](const std::string& s) {
        return std::any_of(languages.begin(), languages.end(), [&](const std::string& l) { return sameName(l, s); });
    };
    for (const auto& section : from.sections()) {
        if (isLanguage(section)) {
            to.eraseSection(section);
            continue;
        }
        for (const auto& [key, value] : from.sectionValues(section))
            if (!to.read(section, key) && !to.write(section, key, value)) {
                std::cerr << "kx_progfolder: cannot write " << dest << "\n";
                return 1;
            }
    }
    // Language sections go to the end, whole, as shipped.
    std::string text = readText(dest);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    for (const auto& section : from.sections()) {
        if (!isLanguage(section))
            continue;
        text += "\n[" + section + "]\n";
        for (const auto& [key, value] : from.sectionValues(section))
            text += key + "=" + value + "\n";
    }
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
    }
    fs::rename(tmp, dest);
    return 0;
}

int makeDb(const fs::path& schema, const fs::path& dest)
{
    if (!fs::exists(schema))
        return 0;
    sqlite3* db = nullptr;
    if (sqlite3_open(dest.c_str(), &db) != SQLITE_OK) {
        std::cerr << "kx_progfolder: cannot open " << dest << ": " << sqlite3_errmsg(db) << "\n";
        sqlite3_close(db);
        return 1;
    }
    // A KX_Viewer running on the program folder may be writing: wait for it as the program's connections do.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    std::string sql = readText(schema);
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::cerr << "kx_progfolder: " << schema << ": " << (err ? err : "error") << "\n";
        sqlite3_free(err);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> a(argv + 1, argv + argc);
    try {
        if (a.size() == 4 && a[0] == "conf")
            return makeConf(a[1], a[2], a[3]);
        if (a.size() == 3 && a[0] == "db")
            return makeDb(a[1], a[2]);
    } catch (const std::exception& e) {
        std::cerr << "kx_progfolder: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: kx_progfolder conf SHIPPED LANGDIR DEST | db SCHEMA DEST\n";
    return 2;
}
