// The windows ask for each text by its number with its English form beside it, as LangQText(646, "Operation
// failed") does: a reader sees what a caption says, and the program has a text to show where the language file
// has none. A table or a loop that hands out numbers hands out their English with them.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The sources of the preferences dialog, the export of the active image, of the network, archive, editor,
// DICOMDIR, dictionary, video, organizer and batch windows, and of the image-operation window, the preview basket,
// the manual calibration, the drawing chronology and the echocardiography window.
const char* const kWindowSources[] = {
    "frame/ui/uPreference.cpp", "frame/ui/uPreference.h", "frame/ui/MAIN_export.cpp",
    "archive/ui/uNetDicomWindow.cpp", "archive/ui/uNetDicomWindow.h", "archive/ui/uNetDicomWindow_jobs.cpp",
    "archive/ui/uNetDicomWindow_query.cpp",
    "archive/ui/uDatabase.cpp", "archive/ui/uDatabase.h",
    "archive/ui/uDicomEditor.cpp", "archive/ui/uDicomEditor.h",
    "archive/ui/uDicomdirLocal.cpp", "archive/ui/uDicomdirLocal.h",
    "archive/ui/uDicomDictionary.cpp", "archive/ui/uDicomDictionary.h",
    "archive/ui/uVideoEditor.cpp", "archive/ui/uVideoEditor.h",
    "archive/ui/uOrganize.cpp", "archive/ui/uOrganize.h", "archive/ui/OrganizePanel.cpp", "archive/ui/OrganizePanel.h",
    "archive/ui/BatchWindow.cpp", "archive/ui/BatchWindow.h",
    "imageview/ui/uGraphicFilters.cpp", "imageview/ui/uPreview.cpp", "imageview/ui/uCalibrationX.cpp",
    "imageview/ui/uDrawingChronology.cpp", "imageview/ui/uEchocardiographic.cpp",
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The position just past the string or character literal that starts at `at`.
size_t pastLiteral(std::string_view code, size_t at)
{
    const char quote = code[at];
    size_t i = at + 1;
    while (i < code.size() && code[i] != quote)
        i += code[i] == '\\' ? 2 : 1;
    return i + 1;
}

// The calls of the text functions in `code` whose argument list is one argument (a number and no English), as
// "line: call". Comments and literals are passed over.
Texts lonelyTextCalls(std::string_view code)
{
    static const std::string_view kTextFunctions[] = {"LangQText", "langText", "UiText"};
    Texts found;
    size_t i = 0;
    while (i < code.size()) {
        if (code.substr(i, 2) == "//") {
            i = code.find('\n', i);
            continue;
        }
        if (code.substr(i, 2) == "/*") {
            i = code.find("*/", i);
            i = i == std::string_view::npos ? i : i + 2;
            continue;
        }
        if (code[i] == '"' || code[i] == '\'') {
            i = pastLiteral(code, i);
            continue;
        }
        if (!isWordChar(code[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && isWordChar(code[end]))
            ++end;
        const std::string_view word = code.substr(i, end - i);
        const size_t open = code.find_first_not_of(" \t\n", end);
        if (std::find(std::begin(kTextFunctions), std::end(kTextFunctions), word) != std::end(kTextFunctions)
            && open != std::string_view::npos && code[open] == '(') {
            int depth = 0, commas = 0;
            size_t at = open;
            for (; at < code.size(); ++at) {
                const char c = code[at];
                if (c == '"' || c == '\'') {
                    at = pastLiteral(code, at) - 1;
                } else if (c == '(' || c == '[' || c == '{') {
                    ++depth;
                } else if (c == ')' || c == ']' || c == '}') {
                    if (--depth == 0)
                        break;
                } else if (c == ',' && depth == 1) {
                    ++commas;
                }
            }
            if (commas == 0) {
                const auto line = std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(i), '\n') + 1;
                found.push_back(std::to_string(line) + ": " + std::string(code.substr(i, at + 1 - i)));
            }
        }
        i = end;
    }
    return found;
}

} // namespace

TEST(LanguageNumbers, TheFinderSeesALoneNumberAndNothingElse)
{
    const Texts found = lonelyTextCalls("a = LangQText(id);\n"
                                        "b = LangQText(7, \"Seven (7)\") + UiText(8, \"x\", {y});\n"
                                        "// LangQText(9) in a comment\n"
                                        "c = \"UiText(10)\" + langText(\n  ids[i]);\n"
                                        "d = LangQText(f(1, 2));\n");
    EXPECT_EQ(found, (Texts{"1: LangQText(id)", "4: langText(\n  ids[i])", "6: LangQText(f(1, 2))"}));
}

TEST(LanguageNumbers, TheWindowsNameTheEnglishBesideEachTextNumber)
{
    Texts found;
    for (const char* file : kWindowSources) {
        const std::string code = kxtest::readFile(kxtest::sourceDir() + "/" + file);
        ASSERT_FALSE(code.empty()) << file;
        for (const std::string& call : lonelyTextCalls(code))
            found.push_back(std::string(file) + ":" + call);
    }
    std::string listed;
    for (const std::string& call : found)
        listed += "\n  " + call;
    EXPECT_TRUE(found.empty()) << "name the English beside the number, as LangQText(NNNN, \"English\") does:" << listed;
}
