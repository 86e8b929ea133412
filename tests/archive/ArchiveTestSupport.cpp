/*
 * Shared helpers for the archive tests. ProgramFolderTest points the program's globals (AppFolder,
 * ConfFile) and its log at a scratch folder, and TearDown undoes this. Free functions run dcmdump
 * and xmllint and pick values out of their output, read element counts stored beside test files,
 * list the files left in the temporary folder, and search log lines.
 */
#include "tests/archive/ArchiveTestSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"
#include "tests/runners/JobTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kxtest {

void ProgramFolderTest::SetUp()
{
    // AppFolder is set first because TConfFile is built from it; ConfFile only borrows the pointer
    // that conf owns.
    AppFolder = folder.folder();
    conf = std::make_unique<TConfFile>(AppFolder);
    conf->LoadLanguage();
    ConfFile = conf.get();
    ASSERT_TRUE(LogFile::instance().start(folder.file("KX_Viewer.log"), "KX_Viewer", "test"));
}

void ProgramFolderTest::TearDown()
{
    // The log is stopped and the instance released before the globals are cleared, so nothing
    // still in use reads them.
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
    // With "+P tag", dcmdump prints only that tag; a bracketed value such as "[ISO_IR 100]" yields
    // "ISO_IR 100".
    std::string text = run({"dcmdump", "-q", "+L", "+P", tag, file}).out;
    size_t open = text.find('[');
    if (open != std::string::npos)
        return text.substr(open + 1, text.find(']', open) - open - 1);
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return {};
    // A value after '=' with no bracket ends at the first space or line feed.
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
    // Cancelling comes before the wait, so the loop only polls every millisecond until the work
    // ends or a minute passes.
    work.Cancel();
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!work.Finished() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(work.Finished()) << "the cancelled work did not end within a minute: " << what;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string bigHeader(const std::string& name)
{
    return fixture("headers/big/" + name);
}

uint64_t dumpedElementCountOf(const std::string& dicomFile)
{
    return std::stoull(readFile(std::filesystem::path(dicomFile).replace_extension(".count")));
}

int dumpedElementCount(const std::string& bigHeader)
{
    return static_cast<int>(dumpedElementCountOf(kxtest::bigHeader(bigHeader + ".dcm")));
}

std::vector<std::string> temporaries()
{
    std::vector<std::string> left = namesIn(ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()));
    // Removing the mark means a folder left untouched gives an empty list.
    std::erase(left, kTemporaryFolderMark);
    return left;
}

bool dcm2xmlRanOn(const std::string& file, const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(),
        [&](const std::string& line) { return contains(line, "dcm2xml") && contains(line, file); });
}

} // namespace kxtest
