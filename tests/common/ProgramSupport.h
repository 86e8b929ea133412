#pragma once
// The running program's globals over a scratch copy of the shipped program folder, set as the program start
// sets them: AppFolder, AppClosing off, and ConfFile over the folder's conf.ini with its text table loaded.
// When it goes, the session log stops and the globals are cleared.
#include "tests/common/TestSupport.h"

#include <memory>
#include <string>

class TConfFile;

namespace kxtest {

struct ScratchProgram {
    // `confText`, when given, replaces the folder's conf.ini first.
    explicit ScratchProgram(const std::string& confText = {});
    ~ScratchProgram();
    ScratchProgram(const ScratchProgram&) = delete;
    ScratchProgram& operator=(const ScratchProgram&) = delete;

    ScratchProgramFolder pf;
    std::unique_ptr<TConfFile> conf;
};

// Whether `line` ends with one of the program's texts for a database file it cannot use (damaged, busy, ...),
// naming the file `path`.
bool EndsWithDatabaseFailureText(const std::string& line, const std::string& path);

} // namespace kxtest
