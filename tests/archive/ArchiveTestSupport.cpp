#include "tests/archive/ArchiveTestSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"

#include <filesystem>
#include <sstream>

namespace kxtest {

void ProgramFolderTest::SetUp()
{
    AppFolder = folder.folder();
    conf = std::make_unique<TConfFile>(AppFolder);
    conf->LoadLanguage();
    ConfFile = conf.get();
    ASSERT_TRUE(LogFile::instance().start(folder.file("KX_Viewer.log"), "KX_Viewer", "test"));
}

void ProgramFolderTest::TearDown()
{
    LogFile::instance().stop();
    ReleaseInstance();
    ConfFile = nullptr;
    AppFolder.clear();
}

std::vector<std::string> ProgramFolderTest::logLines()
{
    LogFile::instance().flush();
    std::istringstream in(readFile(folder.file("KX_Viewer.log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string dumpedValue(const std::string& file, const std::string& tag)
{
    std::string out = run({"dcmdump", "-q", "+L", "+P", tag, file}).out;
    size_t open = out.find('['), close = out.rfind(']');
    return open == std::string::npos || close == std::string::npos ? "" : out.substr(open + 1, close - open - 1);
}

int xmlElementCount(const std::string& xmlFile)
{
    CommandResult r = run({"xmllint", "--xpath", "count(/*//element)", xmlFile});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::stoi(r.out);
}

} // namespace kxtest
