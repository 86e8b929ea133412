// The kx_discview probe's control form prints and writes what the control holds.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>

namespace {

// Probe output split into named fields, with the block's lines kept apart in the order printed.
struct Printed {
    std::map<std::string, std::string> fields;
    std::vector<std::string> blockLines;
};

// Lines named BlockLine are appended in order; any other name maps to its value, a repeated name
// keeping the last one.
Printed printed(const std::string& out)
{
    Printed p;
    for (auto& [name, value] : kxtest::nameValueLines(out)) {
        if (name == "BlockLine")
            p.blockLines.push_back(value);
        else
            p.fields[name] = value;
    }
    return p;
}

// The probe executable sits in the build's binary folder.
std::string probe()
{
    return kxtest::binDir() + "/kx_discview";
}

TEST(KxDiscviewControl, PrintsTheTextsTheSeriesAndTheBlock)
{
    const kxtest::TempDir dir;
    const std::string png = dir.file("shown.png");
    // Zoom 200, a block colour, block corner 3 and a PNG file to receive the shown picture.
    const auto r = kxtest::run({probe(), "control", kxtest::fixture("preview/texts.dcm"), "--zoom", "200", "--block",
                                "0x00FFFF", "--corner", "3", "--picture", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Printed p = printed(r.out);
    for (const auto& [name, value] : std::initializer_list<std::pair<std::string, std::string>>{
             {"Loaded", "1"}, {"Cols", "128"}, {"Rows", "128"}, {"Slices", "1"}, {"Slice", "1"},
             {"WinCenter", "40"}, {"WinWidth", "400"}, {"Caption", "texts.dcm"}, {"SeriesCandidates", "0"},
             {"PatientID", "PRV-17"}, {"BirthDate", "19450312"}, {"PatientSex", "F "}, {"PatientAge", "079Y"},
             {"PatientWeight", "72.5"}, {"StudyID", "ST42"}, {"StudyDate", "20240229"}, {"Modality", "CT"}})
        EXPECT_EQ(p.fields.at(name), value) << name;
    ASSERT_EQ(p.blockLines.size(), 11u);
    EXPECT_NE(p.blockLines[10].find(",   Modality: CT"), std::string::npos);
    const QImage shown(QString::fromStdString(png));
    // 128 x 128 at zoom 200 gives 256 x 256.
    EXPECT_EQ(shown.size(), QSize(256, 256));

    const auto series = kxtest::run({probe(), "control", kxtest::fixture("preview/series5/A3.dcm"), "--series",
                                     "--frame", "2"});
    ASSERT_EQ(series.exitCode, 0) << series.err;
    const Printed s = printed(series.out);
    EXPECT_EQ(s.fields.at("SeriesCount"), "5");
    // Series files are listed in frame order; frame 2 is A4, whose minimum brightness is 400.
    EXPECT_EQ(s.fields.at("SeriesFiles"), "A5.dcm,A4.dcm,A3.dcm,A2.dcm,A1.dcm");
    EXPECT_EQ(s.fields.at("Slice"), "2");
    EXPECT_EQ(s.fields.at("MinBright"), "400");
}

TEST(KxDiscviewControl, ExitStatusAndMessages)
{
    const std::string text = kxtest::fixture("preview/noise_rgb_jpeg.1.ppm");
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string message;
    };
    // Exit 1 for a file that cannot be read, with a MESSAGE line on stderr unless --quiet is
    // given; exit 2 for a missing file argument, a non-numeric frame or an unknown command, with
    // no MESSAGE line.
    for (const Case& c : std::initializer_list<Case>{
             {{"control", text}, 1, "MESSAGE: Error reading image."},
             {{"control", text, "--quiet"}, 1, ""},
             {{"control"}, 2, ""},
             {{"control", text, "--frame", "x"}, 2, ""},
             {{"window-less"}, 2, ""}}) {
        std::vector<std::string> argv{probe()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = kxtest::run(argv);
        // The last argument labels a failing case.
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back();
        if (!c.message.empty())
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("MESSAGE:"), std::string::npos) << r.err;
    }
}

} // namespace
