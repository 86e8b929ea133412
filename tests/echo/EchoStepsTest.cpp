// The steps of every echocardiographic measurement driven by scripts over scripted image windows: the exact
// report lines each kind writes, the releases it ignores, the frame and image changes between its phases, the
// bound image brought back between the frames of one view series, and the disc log of the biplane views.
// Texts are "T" and their id, so that each line shows which text it took. The expected numbers are worked out
// by hand in the comments.
#include "tests/common/EchoScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

std::string T(int id)
{
    return "T" + std::to_string(id);
}

EchoScriptResult run(const std::string& script)
{
    EchoScriptResult r = RunEchoScript(script, &T);
    EXPECT_EQ(r.error, "");
    return r;
}

struct StepCase {
    const char* what;
    const char* script;
    std::vector<std::string> report;
    std::string state;
};

} // namespace

TEST(EchoSteps, EveryKindWritesItsReportLines)
{
    const StepCase cases[] = {
        {"AO M-mode",
         "image /data/a.dcm 1 s mm\n"
         "set lineMM=7\n"
         "up\n" // no measurement, no axis tool: nothing
         "button btnMModeSX\n"
         "set lineMM=0 getX=40\n"
         "up\n" // the axis
         "up\n" // a line of length 0: ignored
         "set lineMM=12.5\n"
         "up\n"
         "set getX=60\n"
         "up\n"
         "set lineMM=20.125\n" // 20.12, half to even
         "up\n",
         {"T2501: a.dcm", "T2502: a.dcm", "* T3101: 12.50 (mm)", "", "T2503: a.dcm", "T2504: a.dcm",
          "* T3102: 20.12 (mm)", ""},
         "kind 0 step 0 slider 1/1 on wheel on tool 0 caption a.dcm scrolls 4"},
        {"VSN M-mode",
         "image /data/a.dcm 1 s mm\n"
         "button btnMModeVSN\n"
         "up\n"
         "set lineMM=10\nup\n"
         "set lineMM=50\nup\n"
         "set lineMM=9\nup\n"
         "up\n" // the second axis
         "set lineMM=12\nup\n"
         "set lineMM=33\nup\n"
         "set lineMM=14\nup\n", // (50 - 33) / 50 = 34 %
         {"T2601: a.dcm", "T2602: a.dcm", "* T3103: 10.00 (mm)", "", "T2603: a.dcm", "* T3104: 50.00 (mm)", "",
          "T2604: a.dcm", "* T3105: 9.00 (mm)", "", "T2605: a.dcm", "T2606: a.dcm", "* T3106: 12.00 (mm)", "",
          "T2607: a.dcm", "* T3107: 33.00 (mm)", "", "T2608: a.dcm", "* T3108: 14.00 (mm)", "* T3109: 34.00 (%)", ""},
         "kind 0 step 0 slider 1/1 on wheel on tool 0 caption a.dcm scrolls 8"},
        {"complete M-mode over two images",
         "image /data/a.dcm 1 s mm\n"
         "button btnMMode\n"
         "up\n"
         "set lineMM=15\nup\n"
         "up\n"
         "set lineMM=25\nup\n"
         "up\n" // waits for the next image
         "image /data/b.dcm 1 s cm\n"
         "up\n"
         "set lineMM=1\nup\n"
         "set lineMM=5\nup\n"
         "set lineMM=1\nup\n"
         "up\n"
         "set lineMM=1.2\nup\n"
         "set lineMM=4\nup\n"
         "set lineMM=1.1\nup\n", // (5 - 4) / 5 = 20 %
         {"T2501: a.dcm", "T2502: a.dcm", "* T3101: 15.00 (mm)", "", "T2503: a.dcm", "T2504: a.dcm",
          "* T3102: 25.00 (mm)", "", "T2505: a.dcm", "T2601: b.dcm", "T2602: b.dcm", "* T3103: 1.00 (cm)", "",
          "T2603: b.dcm", "* T3104: 5.00 (cm)", "", "T2604: b.dcm", "* T3105: 1.00 (cm)", "", "T2605: b.dcm",
          "T2606: b.dcm", "* T3106: 1.20 (cm)", "", "T2607: b.dcm", "* T3107: 4.00 (cm)", "", "T2608: b.dcm",
          "* T3108: 1.10 (cm)", "* T3109: 20.00 (%)", ""},
         "kind 0 step 0 slider 1/1 on wheel on tool 0 caption b.dcm scrolls 12"},
        {"end-diastolic volume",
         // The axis from (10, 50) to (10, 10): 40 pixels of 0.2 mm, L 8; 8 × 20² / (3π × 8) = 42.44;
         // 8 × 400 / (3π × 9) = 37.73; the disc volume 122.5 to even 122.
         "image /data/a.dcm 5 mm mm\n"
         "set mmWid=0.2 mmHt=0.2\n"
         "button btnBModeVTD\n"
         "up\n" // no contour
         "set area=-20 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10 volumeSimpson=122.5\n"
         "up\n"
         "set lineMM=9 volumeSimpson=130\n"
         "up\n",
         {"T2701: a.dcm", "* T3120: 20.00 (mm²)", "* T3121: 8.00 (mm)", "* T3118: 42.00 (mm³)",
          "* T3119: 122.00 (mm³)", "", "T2702: a.dcm", "* T3120: 20.00 (mm²)", "* T3121: 9.00 (mm)",
          "* T3118: 38.00 (mm³)", "* T3119: 130.00 (mm³)", "", "T2702: a.dcm"},
         "kind 3 step 2 slider 1/5 off wheel off tool 10 caption a.dcm scrolls 2"},
        {"end-systolic volume, contour base at x 0",
         // 0.85 × 20² / 8 = 42.5, to even 42; 0.85 × 400 / 10 = 34; 50.5 to even 50.
         "image /data/a.dcm 5 mm mm\n"
         "set mmWid=0.2 mmHt=0.2\n"
         "button btnMModeVTS\n"
         "set area=20 xBetween=0 yBetween=50 xMoreDistant=0 yMoreDistant=10 volumeSimpson=61\n"
         "up\n"
         "set lineMM=0\nup\n" // no corrected axis
         "set lineMM=10 volumeSimpson=50.5\n"
         "up\n",
         {"T2801: a.dcm", "* T3120: 20.00 (mm²)", "* T3121: 8.00 (mm)", "* T3122: 42.00 (mm³)",
          "* T3123: 61.00 (mm³)", "", "T2802: a.dcm", "* T3120: 20.00 (mm²)", "* T3121: 10.00 (mm)",
          "* T3122: 34.00 (mm³)", "* T3123: 50.00 (mm³)", "", "", "T2802: a.dcm"},
         "kind 4 step 4 slider 1/5 off wheel off tool 10 caption a.dcm scrolls 2"},
        {"complete B-mode over two frames",
         // Diastole as above: 42 and 122. Systole A 15, L 8: 0.85 × 225 / 8 = 23.9, 24; (42 - 24) / 42 = 42.9 %;
         // (122 - 61) / 122 = 50 %. Corrected L 10: 19.125, 19; (42 - 19) / 42 = 54.8 %; (122 - 73) / 122 = 40.2 %.
         "image /data/a.dcm 5 mm mm\n"
         "set mmWid=0.2 mmHt=0.2\n"
         "button btnBMode\n"
         "set area=20 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10 volumeSimpson=122\n"
         "up\n"
         "set lineMM=0\nup\n"
         "slider 3\n"
         "set area=15 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10 volumeSimpson=61\n"
         "up\n"
         "slider 5\n" // off now
         "set lineMM=10 volumeSimpson=73\n"
         "up\n",
         {"T2701: a.dcm", "* T3120: 20.00 (mm²)", "* T3121: 8.00 (mm)", "* T3118: 42.00 (mm³)",
          "* T3119: 122.00 (mm³)", "", "T2801: a.dcm", "* T3120: 15.00 (mm²)", "* T3121: 8.00 (mm)",
          "* T3122: 24.00 (mm³)", "* T3123: 61.00 (mm³)", "* T3124: 43 (%)", "* T3125: 50 (%)", "",
          "* T3120: 15.00 (mm²)", "* T3121: 10.00 (mm)", "* T3122: 19.00 (mm³)", "* T3123: 73.00 (mm³)",
          "* T3124: 55 (%)", "", "", "* T3125: 40 (%)", ""},
         "kind 6 step 4 slider 3/5 off wheel off tool 10 caption a.dcm scrolls 3"},
        {"Doppler",
         // 500 / (0.01 × 100) = 500; 0.5 × 200 = 100; 4 × 1² = 4; 4 × 5² = 100.
         "image /data/a.dcm 1 s cm/sec\n"
         "button btnDoppler\n"
         "up\n" // no trace
         "set area=500 mmWid=0.01 xFirstPoint=20 xLastPoint=120 mmHt=0.5 yMax=260 yMin=60\n"
         "up\n",
         {"T2901: a.dcm", "* T3113: 500.00 (cm)", "* T3114: 100.00 (cm/sec)", "* T3115: 500.00 (cm/sec)",
          "* T3116: 4 (mmHg)", "* T3117: 100 (mmHg)"},
         "kind 0 step 0 slider 1/1 on wheel on tool 0 caption a.dcm scrolls 1"},
        {"Doppler of a vertical trace",
         "image /data/a.dcm 1 s cm/sec\n"
         "button btnDoppler\n"
         "set area=500 mmWid=0.01 xFirstPoint=20 xLastPoint=20 mmHt=0.5 yMax=260 yMin=60\n"
         "up\n",
         {"T2901: a.dcm", "* T3113: 500.00 (cm)", "* T3114: 100.00 (cm/sec)", "* T3115: - (cm/sec)",
          "* T3116: 4 (mmHg)", "* T3117: - (mmHg)"},
         "kind 0 step 0 slider 1/1 on wheel on tool 0 caption a.dcm scrolls 1"},
        {"biplane discs over two images",
         // Views 1 and 3: axes 80 and 72, radii 2 and 3: 1 - 72 / 80 = 10 %, 20 × 6 × 80 × π / 20 = 1507.96.
         // Views 2 and 4: axes 64 and 60: 6.25 % to even 6; 20 × 6 × 64 × π / 20 = 1206.37;
         // (1508 - 1206) / 1508 = 20.03 %. View 4 corrected to 62: 3.125 % to 3, the volume as before.
         "image /data/a.dcm 5 mm mm\n"
         "button btnSimpson\n"
         "set area=30 xBetween=10 yBetween=90 xMoreDistant=10 yMoreDistant=10 segSimpson=2\n"
         "up\n"
         "slider 3\n"
         "image /data/b.dcm 5 mm mm\n" // between the frames of view series 1: image a comes back
         "set area=25 xBetween=10 yBetween=74 xMoreDistant=10 yMoreDistant=10 segSimpson=2\n"
         "up\n"
         "activate /data/b.dcm\n"
         "set area=28 xBetween=10 yBetween=82 xMoreDistant=10 yMoreDistant=10 segSimpson=3\n"
         "up\n"
         "slider 2\n"
         "set area=22 xBetween=10 yBetween=70 xMoreDistant=10 yMoreDistant=10 segSimpson=3\n"
         "up\n"
         "set lineMM=62\n"
         "up\n",
         {"T3001: a.dcm", "* T3121: 80.00 (mm)", "* T3120: 30.00 (mm²)", "", "T3002: a.dcm",
          "* T3121: 64.00 (mm)", "* T3120: 25.00 (mm²)", "", "T3003: b.dcm", "* T3121: 72.00 (mm)",
          "* T3120: 28.00 (mm²)", "* T3126: 1508.00 (mm³)", "* T3006: 10.00%", "", "T3004: b.dcm",
          "* T3121: 60.00 (mm)", "* T3120: 22.00 (mm²)", "* T3127: 1206.00 (mm³)", "* T3007: 6.00%",
          "* T3112: 20 (%)", "", "", "* T3121: 62.00 (mm)", "* T3120: 22.00 (mm²)", "* T3127: 1206.00 (mm³)",
          "* T3007: 3.00%", "* T3112: 20 (%)", "", ""},
         "kind 8 step 8 slider 2/5 off wheel off tool 10 caption b.dcm scrolls 5"},
    };
    for (const StepCase& c : cases) {
        const EchoScriptResult r = run(c.script);
        EXPECT_EQ(r.report, c.report) << c.what;
        EXPECT_EQ(r.state, c.state) << c.what;
    }
}

TEST(EchoSteps, BetweenTheFramesOfOneViewTheBoundImageComesBackOnce)
{
    // Complete B-mode, diastole drawn: another image opened or activated goes back behind image a, and the
    // measurement goes on there.
    const EchoScriptResult r = run("image /data/a.dcm 5 mm mm\n"
                                   "image /data/b.dcm 5 mm mm\n"
                                   "activate /data/a.dcm\n"
                                   "button btnBMode\n"
                                   "set area=20 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10\n"
                                   "up\n"
                                   "activate /data/b.dcm\n"
                                   "slider 2\n"
                                   "activate /data/b.dcm\n");
    EXPECT_EQ(r.events, (std::vector<std::string>{"front /data/a.dcm", "front /data/a.dcm"}));
    EXPECT_EQ(r.state, "kind 6 step 3 slider 2/5 on wheel on tool 7 caption a.dcm scrolls 1");
    EXPECT_EQ(r.report.back(), "T2801: a.dcm");

    // After the systolic phase another image starts the next measurement there; at step 1 no image comes back.
    const EchoScriptResult next = run("image /data/a.dcm 5 mm mm\n"
                                      "image /data/b.dcm 5 mm mm\n"
                                      "activate /data/a.dcm\n"
                                      "button btnBMode\n"
                                      "activate /data/b.dcm\n"
                                      "set area=20 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10\n"
                                      "up\n"
                                      "slider 4\n"
                                      "set area=10 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10\n"
                                      "up\n"
                                      "activate /data/a.dcm\n");
    EXPECT_TRUE(next.events.empty());
    EXPECT_EQ(next.report.back(), "T2701: a.dcm");
    EXPECT_EQ(next.state, "kind 6 step 1 slider 1/5 on wheel on tool 7 caption a.dcm scrolls 2");
}

TEST(EchoSteps, ClosingStopAndTrashEndTheMeasurement)
{
    // The bound image closes mid-measurement: nothing is bound, and the next one opened is bound afresh.
    const EchoScriptResult closed = run("image /data/a.dcm 5 mm mm\n"
                                        "button btnBModeVTD\n"
                                        "close\n"
                                        "up\n");
    EXPECT_EQ(closed.state, "kind 0 step 0 slider 1/5 on wheel - tool - caption  scrolls 0");

    const EchoScriptResult reopened = RunEchoScript("image /data/a.dcm 5 mm mm\n"
                                                    "button btnMModeSX\n"
                                                    "close\n"
                                                    "up\n"
                                                    "image /data/c.dcm 3 s mm\n"
                                                    "button btnMModeSX\n",
                                                    &T);
    EXPECT_EQ(reopened.error, "");
    EXPECT_EQ(reopened.report, (std::vector<std::string>{"T2501: a.dcm", "T2501: c.dcm"}));
    EXPECT_EQ(reopened.state, "kind 1 step 1 slider 1/5 on wheel on tool 11 caption c.dcm scrolls 0");

    // Stop leaves the report; Trash empties it; both free the slider and the wheel.
    const EchoScriptResult stopped = run("image /data/a.dcm 5 mm mm\n"
                                         "button btnBModeVTD\n"
                                         "button actStop\n");
    EXPECT_EQ(stopped.report, std::vector<std::string>{"T2701: a.dcm"});
    EXPECT_EQ(stopped.state, "kind 0 step 0 slider 1/5 on wheel on tool 0 caption a.dcm scrolls 0");
    const EchoScriptResult trashed = run("image /data/a.dcm 5 mm mm\n"
                                         "button btnMModeVTS\n"
                                         "button actTrash\n"
                                         "up\n");
    EXPECT_TRUE(trashed.report.empty());
    EXPECT_EQ(trashed.state, "kind 0 step 0 slider 1/5 on wheel on tool 0 caption a.dcm scrolls 0");

    // Without a measurement the M-mode axis tools still set their axis and pass to the line along it.
    const EchoScriptResult axes = run("image /data/a.dcm 1 s mm\n"
                                      "set tool=12 getY=30\n"
                                      "up\n");
    EXPECT_EQ(axes.state, "kind 0 step 0 slider 1/1 on wheel on tool 9 caption a.dcm scrolls 1");
}

TEST(EchoSteps, TheFrameSliderStaysInTheRangeOfTheFirstImage)
{
    // The slider follows the frames shown (the main window's frame commands) within 1 .. 5, and the slider
    // change of complete B-mode starts the systolic phase then too.
    const EchoScriptResult r = run("image /data/a.dcm 5 mm mm\n"
                                   "frame 4\n"
                                   "slider 9\n"
                                   "button btnBMode\n"
                                   "set area=20 xBetween=10 yBetween=50 xMoreDistant=10 yMoreDistant=10\n"
                                   "up\n"
                                   "frame 2\n");
    EXPECT_EQ(r.report.back(), "T2801: a.dcm");
    EXPECT_EQ(r.state, "kind 6 step 3 slider 2/5 on wheel on tool 7 caption a.dcm scrolls 1");

    // The frame slider of a single-frame image has nowhere to go.
    const EchoScriptResult single = run("image /data/a.dcm 1 mm mm\nslider 3\n");
    EXPECT_EQ(single.state, "kind 0 step 0 slider 1/1 on wheel on tool 0 caption a.dcm scrolls 0");
}

TEST(EchoSteps, TheBiplaneViewsLogTheirDiscs)
{
    const EchoScriptResult r = run("image /data/a.dcm 5 mm mm\n"
                                   "button btnSimpson\n"
                                   "set area=30 xBetween=10 yBetween=90 xMoreDistant=10 yMoreDistant=10 "
                                   "segSimpson=2.5\n"
                                   "up\n"
                                   "set lineMM=70 segSimpson=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20.25\n"
                                   "up\n");
    // Two logs of 25 lines: an empty line, the long axis, an empty line, the view's title, 20 discs, an empty line.
    ASSERT_EQ(r.log.size(), 50u);
    const std::vector<std::string> first(r.log.begin(), r.log.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"", "T320 (x1=10,y1=90) -> (x2=10,y2=10)", "", "T3001",
                                               "01: 2.5 (x1=0,y1=0) -> (x2=1,y2=1)",
                                               "02: 2.5 (x1=1,y1=2) -> (x2=2,y2=3)"}));
    EXPECT_EQ(r.log[23], "20: 2.5 (x1=19,y1=38) -> (x2=20,y2=39)");
    EXPECT_EQ(r.log[24], "");
    EXPECT_EQ(r.log[28], "T3001");
    EXPECT_EQ(r.log[29], "01: 1 (x1=0,y1=0) -> (x2=1,y2=1)");
    EXPECT_EQ(r.log[48], "20: 20.25 (x1=19,y1=38) -> (x2=20,y2=39)");
    EXPECT_EQ(r.report.back(), "");
    EXPECT_EQ(r.report[r.report.size() - 3], "* T3121: 70.00 (mm)");
}
