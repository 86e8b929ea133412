// KX_Preview is built from the readers, the engine, the shared Qt pieces and its own folder: nothing of the
// workstation's frame, windows or archive, and none of the libraries only those need.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(KxPreviewProgram, LinksNothingOfTheWorkstation)
{
    // The libraries the build links the program with.
    const std::string ninja = kxtest::readFile(kxtest::binDir() + "/../build.ninja");
    const size_t at = ninja.find("build bin/KX_Preview:");
    ASSERT_NE(at, std::string::npos);
    const size_t libs = ninja.find("LINK_LIBRARIES = ", at);
    ASSERT_NE(libs, std::string::npos);
    const std::string line = ninja.substr(libs, ninja.find('\n', libs) - libs);
    for (const char* wanted : {"libkx_previewui.a", "libkx_previewcore.a", "libkx_imageqt.a", "libkx_engine.a",
                               "libkx_imagefiles.a", "libkx_platform.a"})
        EXPECT_NE(line.find(wanted), std::string::npos) << wanted;
    // (libxml2 comes with DCMTK's data library, which the readers' 12-bit JPEG decoder needs: it is not listed.)
    for (const char* unwanted : {"libkx_frameqt.a", "libkx_imageviewui.a", "libkx_archiveui.a", "libkx_frameui.a",
                                 "libkx_framecore.a", "libkx_archivecore.a", "sqlite", "crypto", "PrintSupport"})
        EXPECT_EQ(line.find(unwanted), std::string::npos) << unwanted;

    // The shared libraries the program asks for.
    const kxtest::CommandResult needed = kxtest::run({"readelf", "-d", kxtest::binDir() + "/KX_Preview"});
    ASSERT_EQ(needed.exitCode, 0);
    for (const char* unwanted : {"sqlite", "crypto++", "PrintSupport"})
        EXPECT_EQ(needed.out.find(unwanted), std::string::npos) << unwanted;
}

} // namespace
