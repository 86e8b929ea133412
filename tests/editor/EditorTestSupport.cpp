/*
 * Gives the header editor's tests their program folder and a dispatcher for the jobs' steps, fresh
 * copies of the editor's test files, a large deflated test file made by Python, and dcmdump's view
 * of a file. SetUp and TearDown bracket each test: the folder comes first and the dispatcher
 * second, and they are undone in the reverse order. dumpLines and dumpedValue work as a pair. The
 * first runs dcmdump and splits its output into lines. The second finds one element's line among
 * them and cuts out its bracketed value.
 */
#include "tests/editor/EditorTestSupport.h"

#include "frame/core/uActionThread.h"
#include "tests/runners/JobTestSupport.h"

#include <filesystem>

namespace kxtest {

void EditorTest::SetUp()
{
    ProgramFolderTest::SetUp();
    // From here on, the jobs' steps go through this test's own dispatcher.
    SetActionThreadDispatcher(&gui);
}

void EditorTest::TearDown()
{
    // Waits for the action threads first. No job is then still running when the dispatcher is
    // cleared or when the base class removes the folder.
    WaitForActionThreads();
    SetActionThreadDispatcher(nullptr);
    ProgramFolderTest::TearDown();
}

std::string EditorTest::copyOf(const std::string& name)
{
    std::string path = work.file(name);
    // With overwrite_existing, copying a name a second time replaces the earlier copy, which a
    // test may have changed, instead of failing.
    std::filesystem::copy_file(editorFixture(name), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

void writeDeflatedZeros(const std::string& path)
{
    // Writes a 128-byte preamble, "DICM", the meta group's length element and then the meta
    // elements. An odd value is padded with a NUL to even length. The meta is followed by a raw
    // deflate stream (wbits -15, with no zlib header or trailer) of 30 MiB of zero bytes.
    static constexpr const char* kScript = R"(
import struct, sys, zlib
def element(group, number, vr, value):
    if len(value) % 2:
        value += b"\0"
    return struct.pack("<HH", group, number) + vr + struct.pack("<H", len(value)) + value
meta = (struct.pack("<HH", 2, 1) + b"OB\0\0" + struct.pack("<I", 2) + b"\0\1"
        + element(2, 2, b"UI", b"1.2.840.10008.5.1.4.1.1.7") + element(2, 3, b"UI", b"1.2.826.0.1.3680043.8.1055.9")
        + element(2, 0x10, b"UI", b"1.2.840.10008.1.2.1.99"))
length = struct.pack("<HH", 2, 0) + b"UL" + struct.pack("<HI", 4, len(meta))
deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
data = deflate.compress(bytes(30 * 1024 * 1024)) + deflate.flush()
open(sys.argv[1], "wb").write(bytes(128) + b"DICM" + length + meta + data)
)";
    // The output path reaches the script as sys.argv[1]. A failure prints the script's stderr and
    // returns from this helper only.
    const CommandResult r = run({"/usr/bin/python3", "-c", kScript, path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::vector<std::string> dumpLines(const std::string& file)
{
    // Only standard output is split. When dcmdump fails, the result is fewer lines or none, not a
    // failure.
    return linesOf(run({"dcmdump", "-q", "+L", "+U8", file}).out);
}

std::optional<std::string> dumpedValue(const std::vector<std::string>& lines, const std::string& path)
{
    for (const std::string& line : lines) {
        // Matches by prefix, and the first matching line wins. An indented path therefore matches
        // only elements nested at that depth.
        if (!line.starts_with(path))
            continue;
        size_t open = line.find('[');
        if (open == std::string::npos)
            return std::string();
        // For "(0010,0010) PN [Rossi^Anna]" this returns "Rossi^Anna". If no ']' follows, the
        // length wraps around and the rest of the line is returned.
        return line.substr(open + 1, line.find(']', open) - open - 1);
    }
    return std::nullopt;
}

} // namespace kxtest
