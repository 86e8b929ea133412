#include "tests/common/ProgramSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

namespace kxtest {

ScratchProgram::ScratchProgram(const std::string& confText)
{
    if (!confText.empty())
        writeFile(pf.file("conf.ini"), confText);
    AppFolder = pf.folder();
    AppClosing = false;
    conf = std::make_unique<TConfFile>(AppFolder);
    ConfFile = conf.get();
    ConfFile->LoadLanguage();
}

ScratchProgram::~ScratchProgram()
{
    LogFile::instance().stop();
    ConfFile = nullptr;
    AppFolder.clear();
}

} // namespace kxtest
