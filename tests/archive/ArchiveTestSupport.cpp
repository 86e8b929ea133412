#include "tests/archive/ArchiveTestSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"
#include "tests/runners/JobTestSupport.h"

#include <chrono>
#include <thread>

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
    return logFileLines(folder.file("KX_Viewer.log"));
}

std::string dumpValue(const std::string& file, const std::string& tag)
{
    std::string text = run({"dcmdump", "-q", "+L", "+P", tag, file}).out;
    size_t open = text.find('[');
    if (open != std::string::npos)
        return text.substr(open + 1, text.find(']', open) - open - 1);
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return {};
    size_t end = text.find_first_of(" \n", eq);
    return text.substr(eq + 1, end - eq - 1);
}

int xmlElementCount(const std::string& xmlFile)
{
    CommandResult r = run({"xmllint", "--xpath", "count(/*//element)", xmlFile});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::stoi(r.out);
}

void CancellingWaiter::Wait(WaitedWork& work, const std::string& what)
{
    ++waits;
    told = what;
    work.Cancel();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!work.Finished() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(work.Finished()) << "the cancelled work did not end within a minute: " << what;
}

int dumpedElementCount(const std::string& bigHeader)
{
    return std::stoi(readFile(fixture("headers/big/" + bigHeader + ".count")));
}

} // namespace kxtest
