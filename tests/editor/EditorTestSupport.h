#pragma once
// What the header editor's tests share: a program folder set up as the program's own with a job dispatcher
// that runs the jobs' steps on their own threads (the test waits for the jobs), copies of the editor's test
// files that a test may change, and the header of a file as dcmdump prints it.
#include "tests/archive/ArchiveTestSupport.h"

#include "platform/GuiDispatcher.h"

#include <string>
#include <vector>

namespace kxtest {

class EditorTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string editorFixture(const std::string& name) { return fixture("editor/" + name); }
    // A copy of an editor test file in a folder of the test's own.
    std::string copyOf(const std::string& name);

    TempDir work;
    DirectGuiDispatcher gui;
};

// A file whose meta information says its data set is deflated (Deflated Explicit VR Little Endian), followed by 30 MB
// of zeros deflated (30 KB): dcm2xml reads millions of empty elements from it and tells each one.
void writeDeflatedZeros(const std::string& path);

// dcmdump's lines for the file, values in UTF-8 (+U8), long values whole.
std::vector<std::string> dumpLines(const std::string& file);
// The value in brackets of the dump line of `path` ("(0010,0010)", or "  (0008,1155)" with its indentation for
// an element in an item); none when no line begins so.
std::optional<std::string> dumpedValue(const std::vector<std::string>& lines, const std::string& path);

} // namespace kxtest
