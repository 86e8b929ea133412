// The probes read these formats through the same readers: kx_decode hands over the source's samples, and
// kx_readhdr reads ECAT 6, which has no signature, when asked to.
#include "tests/formats/FormatTestSupport.h"

#include <gtest/gtest.h>

using formattest::file;

TEST(FormatProbes, KxDecodeGivesTheSourceSamples)
{
    kxtest::TempDir dir;
    // The PAR/REC pair is made from the source volume. The other cases are stored fixtures.
    formatwriters::writePar(dir.file("scan"), formattest::sourceVolume());
    const std::string source = kxtest::readFile(file("raw/vol16.dcm.0.raw"));
    struct Case {
        std::string path;
        // How many copies of the source the file holds. The three-volume ECAT 7 file must decode
        // to three.
        int volumes;
    };
    for (const Case& c : std::initializer_list<Case>{{file("vol16_ecat7.v"), 1},
                                                     {file("vol16_ecat7_3vol.v"), 3},
                                                     {file("vol16_intf.h33"), 1},
                                                     {file("vol16_converted.mnc"), 1},
                                                     {dir.file("scan.REC"), 1}}) {
        SCOPED_TRACE(c.path);
        const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_decode", c.path, "0", dir.file("out.raw")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The first line printed for the output is the same for every case.
        EXPECT_EQ(r.out, "64 48 1 16\n");
        std::string want;
        // The expected bytes are the raw source once per volume, back to back.
        for (int v = 0; v < c.volumes; ++v)
            want += source;
        EXPECT_TRUE(kxtest::readFile(dir.file("out.raw")) == want);
    }
}

TEST(FormatProbes, KxReadhdrReadsEcatSixWhenAsked)
{
    const kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_readhdr", file("vol16_ecat6.img"), "--ecat"});
    EXPECT_EQ(r.exitCode, 0);
    const std::string out = "\n" + r.out; // every line begins after a line feed
    // Each expected line is wrapped in line feeds, so "XDim=64" cannot match inside a longer value
    // such as "XDim=640".
    for (const char* line : {"\nXDim=64\n", "\nYDim=48\n", "\nZDim=16\n", "\nHeaderOk=1\n", "\nImageOk=1\n", "\nFrameCount=16\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // ECAT 6 keeps its pixels in the same file, so FileName stays on the image that was opened.
    EXPECT_NE(out.find("\nFileName=" + file("vol16_ecat6.img") + "\n"), std::string::npos);
}
