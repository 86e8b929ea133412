#pragma once
// What the organizer and converter tests share: running kx_batch over a scratch program folder, the lines it
// printed about files, the catalogue read with sqlite3, and the program's texts.
#include "tests/common/TestSupport.h"

#include <string>
#include <vector>

// kx_batch FOLDER ARGS... with the scratch folder as FOLDER.
kxtest::CommandResult kxbatch(const kxtest::ScratchProgramFolder& pf, const std::vector<std::string>& args);
// The lines about files ("copied ", "converted ", "skipped ") and the "RESULT " line, in order.
std::vector<std::string> fileLines(const std::string& out);
// The same, each reason of a header that could not be read (text 9784) cut after the text's own part: what
// dcm2xml said is its own (only that it said something is checked).
std::vector<std::string> fileLinesWithoutToolText(const std::string& out);
// The reason of a header that could not be read as fileLinesWithoutToolText leaves it.
std::string noHeaderReason();
using kxtest::namesIn;
// What sqlite3 prints for a query on the destination's catalogue ("|" between columns).
std::string sqlite(const std::string& destination, const std::string& sql);
// A text of the shipped text table.
std::string langText(int id);
