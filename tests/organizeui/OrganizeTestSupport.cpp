/*
 * Helpers for the kx_batch tests: running the program, keeping the lines about files, leaving the
 * dcm2xml text out of reasons, querying the catalogue with sqlite3, and reading texts from a
 * language table that is loaded once.
 */
#include "tests/organizeui/OrganizeTestSupport.h"

#include "frame/core/uConfigFile.h"
#include "platform/UiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

kxtest::CommandResult kxbatch(const kxtest::ScratchProgramFolder& pf, const std::vector<std::string>& args)
{
    // The program comes from the build's bin folder, with the scratch folder path first and the
    // test's arguments after it.
    return kxtest::run(kxtest::concat({{kxtest::binDir() + "/kx_batch", pf.path()}, args}));
}

std::vector<std::string> fileLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    // Keeps each line that starts with one of the four prefixes, in printed order. MESSAGE and
    // DICOMDIR lines are dropped.
    for (std::string line; std::getline(in, line);)
        for (const char* start : {"copied ", "converted ", "skipped ", "RESULT "})
            if (line.starts_with(start))
                lines.push_back(line);
    return lines;
}

std::string noHeaderReason()
{
    // Text 9784 filled with an empty argument leaves only the program's own part of the reason.
    return FillTextArgs(langText(9784), {""});
}

std::vector<std::string> fileLinesWithoutToolText(const std::string& out)
{
    std::vector<std::string> lines = fileLines(out);
    const std::string reason = ": " + noHeaderReason();
    for (std::string& line : lines) {
        const size_t at = line.find(reason);
        if (at == std::string::npos)
            continue;
        // Some tool text must follow the reason before the line is cut back to end at it.
        EXPECT_GT(line.size(), at + reason.size()) << line;
        line.resize(at + reason.size());
    }
    return lines;
}

std::string sqlite(const std::string& destination, const std::string& sql)
{
    return kxtest::run({"sqlite3", "-separator", "|", destination + "/Organize.s3db", sql}).out;
}

std::string langText(int id)
{
    static kxtest::ScratchProgramFolder pf;
    static TConfFile conf(pf.folder());
    // The comma expression loads the language once, the first time the function runs. Later calls
    // reuse the same folder and table.
    static const bool loaded = (conf.LoadLanguage(), true);
    (void)loaded;
    return conf.LangText(id);
}
