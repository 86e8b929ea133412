#pragma once
// The texts the program ships (the language files of the program folder, built into the program), for the
// ids that conf.ini has lost: a damaged or older conf.ini still gives every message its text.
#include <map>
#include <string>
#include <string_view>

// The language files one after the other, as the build found them.
std::string_view ShippedLanguageFiles();

// The id=text lines of one language section of the shipped files; the first text of an id wins. Empty for a
// language the program does not ship.
const std::map<std::string, std::string, std::less<>>& ShippedTexts(std::string_view language);
