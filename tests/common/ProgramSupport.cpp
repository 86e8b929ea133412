/*
 * Sets the program's globals over a scratch folder and matches lines against the program's
 * database-failure texts.
 */
#include "tests/common/ProgramSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"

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
    // ConfFile points into `conf`, and this body runs before `conf` is freed, so ConfFile never
    // dangles.
    ConfFile = nullptr;
    AppFolder.clear();
}

bool EndsWithDatabaseFailureText(const std::string& line, const std::string& path)
{
    for (int id = 9821; id <= 9827; ++id) {
        const std::string text = ConfFile->LangText(id);
        // Ids with no text are skipped, and each text is filled with `path` before the line's end
        // is compared.
        if (!text.empty() && line.ends_with(FillTextArgs(text, {path})))
            return true;
    }
    return false;
}

} // namespace kxtest
