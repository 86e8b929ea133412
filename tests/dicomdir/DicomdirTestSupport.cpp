/*
 * Runs the tools the DICOMDIR tests share, dcmdump and xmllint, and prepares PATH. A failed tool
 * run is reported as a non-fatal test failure, and the helper still returns whatever it read.
 */
#include "tests/dicomdir/DicomdirTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace kxtest {

std::vector<std::string> recordValues(const std::string& dicomdir, const std::string& tag)
{
    CommandResult r = run({"dcmdump", "-q", "+L", "+P", tag, dicomdir});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Keeps the text between the first '[' and the next ']'; lines without '[' add nothing.
        size_t open = line.find('[');
        if (open != std::string::npos)
            values.push_back(line.substr(open + 1, line.find(']', open) - open - 1));
    }
    return values;
}

void findProgramsOfTheBuild()
{
    // The lambda runs once per process, so binDir is put ahead of PATH a single time however many
    // tests call this.
    static const bool done = [] {
        const char* path = std::getenv("PATH");
        std::string value = binDir() + (path ? ":" + std::string(path) : std::string());
        return ::setenv("PATH", value.c_str(), 1) == 0;
    }();
    ASSERT_TRUE(done);
}

std::string xpath(const std::string& xmlFile, const std::string& expression)
{
    CommandResult r = run({"xmllint", "--xpath", expression, xmlFile});
    EXPECT_EQ(r.exitCode, 0) << expression << ": " << r.err;
    if (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    return r.out;
}

} // namespace kxtest
