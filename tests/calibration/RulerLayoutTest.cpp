/*
 * Tests LayOutRuler both directly and through the probe's "ruler" command. The probe prints "tick
 * <position> <start>" and "label <position> <text>" lines in position order, with a tick before a
 * label at the same place. probeRuler parses these lines into maps keyed by position, and
 * positionsOf and every build the sets the tests expect. The raw lines stay available for order
 * checks.
 */
#include "imageview/engine/RulerLayout.h"
#include "tests/calibration/CalibrationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

using namespace kxtest;

namespace {

// The probe's lines for a ruler, split into ticks (position -> start) and labels (position -> text).
struct Drawn {
    // Position to tick start value, which tells long, medium and short ticks apart.
    std::map<int64_t, int> ticks;
    std::map<int64_t, std::string> labels;
    // The lines in probe order. The maps lose order and overwrite duplicate positions.
    std::vector<std::string> raw;
};

Drawn probeRuler(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"ruler"};
    all.insert(all.end(), args.begin(), args.end());
    CommandResult r = calib(all);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Drawn d;
    d.raw = lines(r.out);
    for (const std::string& line : d.raw) {
        std::istringstream in(line);
        std::string kind, rest;
        int64_t position = 0;
        in >> kind >> position;
        // Skipping whitespace first and reading to the end of line keeps label text that contains
        // spaces.
        std::getline(in >> std::ws, rest);
        // Any line whose kind is not "tick" is taken as a label.
        if (kind == "tick")
            d.ticks[position] = std::stoi(rest);
        else
            d.labels[position] = rest;
    }
    return d;
}

std::set<int64_t> positionsOf(const std::map<int64_t, int>& ticks, int start)
{
    std::set<int64_t> out;
    // Keeps the positions whose tick start equals the given one, which picks out one tick kind.
    for (auto [position, s] : ticks)
        if (s == start)
            out.insert(position);
    return out;
}

std::set<int64_t> every(int64_t from, int64_t to, int64_t step, std::set<int64_t> except = {})
{
    std::set<int64_t> out;
    // Both ends are inclusive. every(10, 190, 10, {50, 100, 150}) gives 10, 20, 30, 40, 60 and so
    // on up to 190.
    for (int64_t p = from; p <= to; p += step)
        if (!except.count(p))
            out.insert(p);
    return out;
}

} // namespace

TEST(RulerLayout, PixelsShowEveryFiftyWithMediumAndShortTicksBetween)
{
    // Over 200 pixels: long ticks every 50 from 0, labels every 50 but not at 0, medium ticks
    // every 10 except on long ones, short ticks on the odd fives from 5 to 195.
    Drawn d = probeRuler({"Pixels", "200"});
    EXPECT_EQ(d.labels, (std::map<int64_t, std::string>{{50, "50"}, {100, "100"}, {150, "150"}}));
    EXPECT_EQ(positionsOf(d.ticks, kTickLong), (std::set<int64_t>{0, 50, 100, 150}));
    EXPECT_EQ(positionsOf(d.ticks, kTickMedium), every(10, 190, 10, {50, 100, 150}));
    EXPECT_EQ(positionsOf(d.ticks, kTickShort), every(5, 195, 10));
    // Lines come by position, a tick before the label at its place.
    EXPECT_EQ(std::vector<std::string>(d.raw.begin(), d.raw.begin() + 3), (std::vector<std::string>{"tick 0 10", "tick 5 14", "tick 10 12"}));
    // Positions 0, 5, ..., 45 are ten tick lines, so index 10 is the tick at 50 and index 11 its
    // label.
    EXPECT_EQ(d.raw[10], "tick 50 10");
    EXPECT_EQ(d.raw[11], "label 50 50");

    // Short ticks stop 2 pixels short of the base line on a horizontal ruler only.
    RulerLayout h = LayOutRuler({.division = dvPixels, .direction = rdHorizontal, .length = 20});
    RulerLayout v = LayOutRuler({.division = dvPixels, .direction = rdVertical, .length = 20});
    // The third field is the tick's gap from the base line: 2 on a horizontal ruler, 0 on a
    // vertical one.
    EXPECT_EQ(h.ticks[1], (RulerTick{5, kTickShort, 2}));
    EXPECT_EQ(v.ticks[1], (RulerTick{5, kTickShort, 0}));
}

TEST(RulerLayout, InchesCentimetresAndPicasHaveTheirPeriods)
{
    struct Case { std::string division; int64_t shortStep, mediumStep, longStep, labelStep, divisor; };
    // Picas have no short ticks (step 0). Their labels come every 24 pixels and show p / 12, so 24
    // reads "2" and 48 reads "4". Inches label every 72 pixels with p / 72.
    for (const Case& k : std::initializer_list<Case>{{"Inches", 9, 36, 72, 72, 72}, {"2", 7, 14, 28, 28, 28},
             {"Picas", 0, 6, 12, 24, 12}}) {
        Drawn d = probeRuler({k.division, "300"});
        std::set<int64_t> longs = every(0, 299, k.longStep);
        // Medium ticks never sit on a long tick's position.
        std::set<int64_t> mediums = every(k.mediumStep, 299, k.mediumStep, longs);
        EXPECT_EQ(positionsOf(d.ticks, kTickLong), longs) << k.division;
        EXPECT_EQ(positionsOf(d.ticks, kTickMedium), mediums) << k.division;
        std::set<int64_t> shorts;
        if (k.shortStep)
            for (int64_t p : every(k.shortStep, 299, k.shortStep))
                if (!longs.count(p) && !mediums.count(p))
                    shorts.insert(p);
        EXPECT_EQ(positionsOf(d.ticks, kTickShort), shorts) << k.division;
        std::map<int64_t, std::string> labels;
        // Labels start one label step in, so none is drawn at position 0.
        for (int64_t p = k.labelStep; p < 300; p += k.labelStep)
            labels[p] = std::to_string(p / k.divisor);
        EXPECT_EQ(d.labels, labels) << k.division;
    }
}

TEST(RulerLayout, CalibratedLabelsCountPhysicalUnitsFromTheOrigin)
{
    // Length 260, delta 0.02, origin 100. The label at pixel p shows (p - 100) * 0.02, so 0 reads
    // "-2", and every 50 pixels is one unit.
    Drawn d = probeRuler({"Calibration", "260", "0.02", "100"});
    EXPECT_EQ(d.labels, (std::map<int64_t, std::string>{{0, "-2"}, {50, "-1"}, {100, "0"}, {150, "1"}, {200, "2"}, {250, "3"}}));
    EXPECT_EQ(positionsOf(d.ticks, kTickLong), (std::set<int64_t>{0, 50, 100, 150, 200, 250}));
    EXPECT_EQ(positionsOf(d.ticks, kTickMedium), (std::set<int64_t>{25, 75, 125, 175, 225}));

    d = probeRuler({"4", "100", "0.3", "7"});
    EXPECT_EQ(d.labels, (std::map<int64_t, std::string>{{7, "0"}, {37, "10"}, {67, "20"}, {97, "30"}}));
    EXPECT_TRUE(positionsOf(d.ticks, kTickMedium).empty()) << "no medium ticks for a step of 20 or less";

    // With delta 1 and origin 0 the labels are the pixel positions, every 100.
    d = probeRuler({"Calibration", "350", "1", "0"});
    EXPECT_EQ(d.labels, (std::map<int64_t, std::string>{{0, "0"}, {100, "100"}, {200, "200"}, {300, "300"}}));

    // A horizontal calibrated label starts at its tick; a vertical one is centred and none is drawn at 0.
    RulerLayout h = LayOutRuler({.division = dvCustom, .length = 60, .delta = 0.02});
    RulerLayout v = LayOutRuler({.division = dvCustom, .direction = rdVertical, .length = 60, .delta = 0.02});
    // The boolean separates the horizontal, tick-aligned label from the vertical one. Over 60
    // pixels at 0.02 only positions 0 and 50 get labels.
    EXPECT_EQ(h.labels, (std::vector<RulerLabel>{{0, "0", true}, {50, "1", true}}));
    EXPECT_EQ(v.labels, (std::vector<RulerLabel>{{50, "1", false}}));
}

TEST(RulerLayout, ADeltaWithoutAWholeStepDrawsNothingAndNegativeDeltasCountDown)
{
    // A zero delta draws nothing. So do deltas of 2, 2.5 and 1e308, which the test name says give
    // no whole step over 200 pixels.
    for (const char* delta : {"0", "2", "2.5", "1e308"}) {
        Drawn d = probeRuler({"Calibration", "200", delta, "0"});
        EXPECT_TRUE(d.raw.empty()) << delta;
    }
    Drawn doppler = probeRuler({"Calibration", "200", "-1.5e-05", "25"});
    // At -1.5e-05 only the origin tick and its "0" label are drawn.
    EXPECT_EQ(doppler.raw, (std::vector<std::string>{"tick 25 10", "label 25 0"}));
    // A negative delta takes its period from its magnitude and counts down: the values before the origin are
    // above 0, those after it below.
    Drawn down = probeRuler({"Calibration", "100", "-0.1", "40"});
    // At origin 40 with delta -0.1, pixel 0 reads (0 - 40) * -0.1 = 4, and every 10 pixels is one
    // unit down.
    EXPECT_EQ(down.labels, (std::map<int64_t, std::string>{{0, "4"}, {10, "3"}, {20, "2"}, {30, "1"}, {40, "0"},
                               {50, "-1"}, {60, "-2"}, {70, "-3"}, {80, "-4"}, {90, "-5"}}));
    Drawn velocity = probeRuler({"Calibration", "260", "-0.02", "100"});
    EXPECT_EQ(velocity.labels, (std::map<int64_t, std::string>{{0, "2"}, {50, "1"}, {100, "0"}, {150, "-1"},
                                   {200, "-2"}, {250, "-3"}}));
    EXPECT_EQ(positionsOf(velocity.ticks, kTickMedium), (std::set<int64_t>{25, 75, 125, 175, 225}));
    // At delta -0.5 a label comes every 20 pixels, each 10 units lower, from 0 down to -190 at
    // 380.
    EXPECT_EQ(LayOutRuler({.division = dvCustom, .length = 400, .delta = -0.5, .origin = 0}).labels,
              (std::vector<RulerLabel>{{0, "0", true}, {20, "-10", true}, {40, "-20", true}, {60, "-30", true},
                  {80, "-40", true}, {100, "-50", true}, {120, "-60", true}, {140, "-70", true}, {160, "-80", true},
                  {180, "-90", true}, {200, "-100", true}, {220, "-110", true}, {240, "-120", true},
                  {260, "-130", true}, {280, "-140", true}, {300, "-150", true}, {320, "-160", true},
                  {340, "-170", true}, {360, "-180", true}, {380, "-190", true}}));
    // Not finite: nothing.
    EXPECT_TRUE(LayOutRuler({.division = dvCustom, .length = 100, .delta = std::nan("")}).ticks.empty());
    EXPECT_TRUE(LayOutRuler({.division = dvCustom, .length = 100, .delta = INFINITY}).ticks.empty());
}

TEST(RulerLayout, DivisionNames)
{
    struct Case { TDivType division; std::string name; };
    // Each division's name maps back to the same division.
    for (const Case& k : std::initializer_list<Case>{{dvPixels, "Pixels"}, {dvInches, "Inches"},
             {dvCentimeters, "Centimeters"}, {dvPicas, "Picas"}, {dvCustom, "Calibration"}}) {
        EXPECT_EQ(DivisionsName(k.division), k.name);
        TDivType found = dvPixels;
        EXPECT_TRUE(DivisionsByName(k.name, found)) << k.name;
        EXPECT_EQ(found, k.division) << k.name;
    }
    // A failed lookup returns false and leaves its output argument unchanged. Lookup is
    // case-sensitive, and the empty name is not found.
    TDivType kept = dvInches;
    EXPECT_FALSE(DivisionsByName("centimeters", kept));
    EXPECT_FALSE(DivisionsByName("", kept));
    EXPECT_EQ(kept, dvInches);
}
