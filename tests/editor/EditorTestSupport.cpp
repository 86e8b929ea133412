#include "tests/editor/EditorTestSupport.h"

#include "frame/core/uActionThread.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>

namespace kxtest {

void EditorTest::SetUp()
{
    ProgramFolderTest::SetUp();
    SetActionThreadDispatcher(&gui);
}

void EditorTest::TearDown()
{
    WaitForActionThreads();
    SetActionThreadDispatcher(nullptr);
    ProgramFolderTest::TearDown();
}

std::string EditorTest::copyOf(const std::string& name)
{
    std::string path = work.file(name);
    std::filesystem::copy_file(editorFixture(name), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

std::vector<std::string> dumpLines(const std::string& file)
{
    return linesOf(run({"dcmdump", "-q", "+L", "+U8", file}).out);
}

std::optional<std::string> dumpedValue(const std::vector<std::string>& lines, const std::string& path)
{
    for (const std::string& line : lines) {
        if (!line.starts_with(path))
            continue;
        size_t open = line.find('[');
        if (open == std::string::npos)
            return std::string();
        return line.substr(open + 1, line.find(']', open) - open - 1);
    }
    return std::nullopt;
}

} // namespace kxtest
