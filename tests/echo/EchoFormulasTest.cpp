// The formulas of the echocardiographic report against numbers worked out by hand, the forms the report
// writes them in, and the measurement classes' numbered labels and values.
#include "imageview/engine/EchoMeasurements.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the radii for one plane of BiplaneVolume with each of the kEchoDiscCount entries equal to
// r, so discs(2) against discs(3) contributes the same product 2 × 3 = 6 for every disc, and the
// hand sum stays one line.
std::array<double, kEchoDiscCount> discs(double r)
{
    std::array<double, kEchoDiscCount> a;
    a.fill(r);
    return a;
}

// Fills only A and L, so VTD and VTS built from the same numbers differ only in their own volume
// formula, as the cases 20, 8 show.
template <class M>
M areaLength(double a, double l)
{
    M m;
    m.A = a;
    m.L = l;
    return m;
}

TBModeVTD vtd(double a, double l)
{
    return areaLength<TBModeVTD>(a, l);
}

TBModeVTS vts(double a, double l)
{
    return areaLength<TBModeVTS>(a, l);
}

// Only m2 and m5 are set; the cases expect ShorteningPercent to be (m2 − m5) / m2, for example 50
// and 33 give 17 / 50 = 34 %, and m2 of 0 gives no value.
TMModeVSN vsn(double m2, double m5)
{
    TMModeVSN m;
    m.m2 = m2;
    m.m5 = m5;
    return m;
}

// With only Peak set, the cases expect 4 × (v / 100)², for example 250 gives 4 × 2.5² = 25.
double peakGradient(double v)
{
    TDoppler d;
    d.Peak = v;
    return d.GradientFromPeak();
}

} // namespace

// Each case compares the formatted text and not the raw double, so a wrong formula, wrong rounding
// or a zero denominator printed as a number all show as a text mismatch.
TEST(EchoFormulas, EveryFormulaGivesTheHandWorkedNumber)
{
    struct Case {
        const char* what;
        std::string got, want;
    };
    // The case comments work these arguments out to Peak 0.5 × 200 = 100 and Mean 500 / (0.01 ×
    // 100) = 500.
    const DopplerNumbers doppler = MeasureDoppler(500, 0.01, 20, 120, 0.5, 260, 60);
    TDoppler trace;
    trace.Peak = doppler.Peak;
    trace.Mean = doppler.Mean;
    const BiplaneResult unequal = BiplaneVolume(80, 72, discs(2), discs(3));
    const BiplaneResult near = BiplaneVolume(64, 60, discs(2), discs(3));
    // The axes are given in the opposite order to unequal; the case expects the same 10 % and
    // 1508, so the difference does not depend on which axis comes first.
    const BiplaneResult swapped = BiplaneVolume(72, 80, discs(2), discs(3));
    for (const Case& c : std::initializer_list<Case>{
             // 3200 / 75.398 = 42.44; 7200 / 84.823 = 84.88
             {"VTD 20 8", EchoInteger(vtd(20, 8).AreaLengthVolume()), "42"},
             {"VTD 30 9", EchoInteger(vtd(30, 9).AreaLengthVolume()), "85"},
             // 0.85 × 400 / 8 = 42.5, to even; 0.85 × 810000 / 75 = 9180
             {"VTS 20 8", EchoInteger(vts(20, 8).AreaLengthVolume()), "42"},
             {"VTS 900 75", EchoInteger(vts(900, 75).AreaLengthVolume()), "9180"},
             // 17 / 50 = 34 %; 1 / 8 = 12.5 %, to even
             {"shortening 50 33", EchoShorteningLine("FS", vsn(50, 33).ShorteningPercent()), "FS: 34.00 (%)"},
             {"shortening 8 7", EchoShorteningLine("FS", vsn(8, 7).ShorteningPercent()), "FS: 12.00 (%)"},
             // 70 / 120 = 58.3 %
             {"percent 120 50", EchoPercentLine("EF", PercentChange(120, 50)), "EF: 58 (%)"},
             // 4 × 2.5² = 25; 4 × 1.25² = 6.25; 4 × 1.75² = 12.25; 4 × 0.75² = 2.25
             {"gradient 250", EchoGradientLine("G", RoundHalfEven(peakGradient(250))), "G: 25 (mmHg)"},
             {"gradient 125", EchoInteger(RoundHalfEven(peakGradient(125))), "6"},
             {"gradient 175", EchoInteger(RoundHalfEven(peakGradient(175))), "12"},
             {"gradient 75", EchoInteger(RoundHalfEven(peakGradient(75))), "2"},
             // 500 / (0.01 × 100) = 500; 0.5 × 200 = 100; 4 × 1² = 4; 4 × 5² = 100
             {"Doppler area", EchoLengthLine("VTI", 500, EchoUnitNumerator("cm/sec")), "VTI: 500.00 (cm)"},
             {"Doppler peak", EchoLengthLine("Vp", doppler.Peak, "cm/sec"), "Vp: 100.00 (cm/sec)"},
             {"Doppler mean", EchoLengthLine("Vm", doppler.Mean, "cm/sec"), "Vm: 500.00 (cm/sec)"},
             {"Doppler peak gradient", EchoInteger(RoundHalfEven(trace.GradientFromPeak())), "4"},
             {"Doppler mean gradient", EchoInteger(RoundHalfEven(*trace.GradientFromMean())), "100"},
             // 1 - 72 / 80 = 10 %; Σ 6 × 80 × π / 20 = 1507.96
             {"biplane 80 72", EchoAxisDifferenceLine("D", unequal.AxisDifference), "D: 10.00%"},
             {"biplane volume", EchoInteger(RoundHalfEven(unequal.Volume)), "1508"},
             {"biplane 72 80", EchoAxisDifferenceLine("D", swapped.AxisDifference) + " " +
                                   EchoInteger(RoundHalfEven(swapped.Volume)), "D: 10.00% 1508"},
             // 1 - 60 / 64 = 6.25 %, to even
             {"biplane 64 60", EchoAxisDifferenceLine("D", near.AxisDifference), "D: 6.00%"},
             // Zero denominators
             {"VTD L 0", EchoLengthLine("V", vtd(20, 0).AreaLengthVolume(), "mm³"), "V: - (mm³)"},
             {"VTS L 0", EchoInteger(vts(20, 0).AreaLengthVolume()), "-"},
             {"shortening m2 0", EchoShorteningLine("FS", vsn(0, 3).ShorteningPercent()), "FS: - (%)"},
             {"percent from 0", EchoPercentLine("EF", PercentChange(0, 50)), "EF: - (%)"},
             {"percent from none", EchoInteger(PercentChange(std::nullopt, 50)), "-"},
             {"percent to none", EchoInteger(PercentChange(120, std::nullopt)), "-"},
             {"biplane Lp 0", EchoAxisDifferenceLine("D", BiplaneVolume(0, 0, discs(2), discs(3)).AxisDifference),
                 "D: -%"},
         })
        EXPECT_EQ(c.got, c.want) << c.what;

    // A trace of no width, or a pixel width of 0: no mean, and no gradient from it.
    for (auto [mmWid, x2] : {std::pair{0.01, 20.0}, {0.0, 120.0}}) {
        // The first pair makes the fourth argument equal the third and the second makes the width
        // 0; either leaves the mean without a value while Peak stays 100.
        const DopplerNumbers flat = MeasureDoppler(500, mmWid, 20, x2, 0.5, 260, 60);
        TDoppler d;
        d.Mean = flat.Mean;
        EXPECT_EQ(EchoLengthLine("Vm", flat.Mean, "cm/sec"), "Vm: - (cm/sec)") << mmWid << " " << x2;
        EXPECT_EQ(EchoGradientLine("G", d.GradientFromMean()), "G: - (mmHg)");
        EXPECT_EQ(flat.Peak, 100);
    }

    // A Doppler region's pixel height is negative: the peak, like the mean, is a magnitude.
    const DopplerNumbers velocity = MeasureDoppler(500, 0.01, 20, 120, -0.5, 260, 60);
    // Only the sign of the pixel height differs from the first doppler call, and both results come
    // out unchanged as positive magnitudes.
    EXPECT_EQ(velocity.Peak, 100);
    EXPECT_EQ(velocity.Mean, 500);
    TDoppler d;
    d.Peak = velocity.Peak;
    // 4 × (100 / 100)² = 4.
    EXPECT_EQ(EchoGradientLine("G", RoundHalfEven(d.GradientFromPeak())), "G: 4 (mmHg)");
}

TEST(EchoFormulas, ResultsAreRoundedHalfToEvenAtTwoDecimals)
{
    // Half-way values go to the even last digit: 1.125 drops to 1.12, while 1.135 rises to 1.14.
    for (auto [x, want] : {std::pair{1.125, 1.12}, {1.135, 1.14}, {2.5, 2.5}, {-0.125, -0.12}, {42.004, 42.0}})
        EXPECT_DOUBLE_EQ(RoundTwoDecimals(x), want) << x;
    // −0.001 rounds to zero, and the printed form carries no minus sign.
    EXPECT_EQ(EchoTwoDecimals(RoundTwoDecimals(-0.001)), "0.00");
    EXPECT_EQ(EchoUnitNumerator("px"), "px");
}

TEST(EchoFormulas, LabelsAndBiplaneValuesAreNumberedFromOne)
{
    // Labels 1 to 5 come from the lookup as ids 2501 to 2505; any other index reads as empty and
    // is ignored when set.
    TMModeSX sx([](int id) { return "text " + std::to_string(id); });
    EXPECT_EQ(sx.GetLabel(1), "text 2501");
    EXPECT_EQ(sx.GetLabel(5), "text 2505");
    for (int outside : {0, 6, -1})
        EXPECT_EQ(sx.GetLabel(outside), "") << outside;
    sx.SetLabel(6, "ignored");
    sx.SetLabel(2, "second");
    EXPECT_EQ(sx.GetLabel(2), "second");
    EXPECT_EQ(sx.GetLabel(6), "");

    TSimpson simpson;
    // Labels follow the order of kSimpsonLabelIds, not ascending ids: positions 3, 4 and 5 read
    // 3005, 3003 and 3004.
    simpson.LoadLabels([](int id) { return std::to_string(id); }, kSimpsonLabelIds);
    EXPECT_EQ((std::vector<std::string>{simpson.GetLabel(1), simpson.GetLabel(2), simpson.GetLabel(3),
                  simpson.GetLabel(4), simpson.GetLabel(5)}),
              (std::vector<std::string>{"3001", "3002", "3005", "3003", "3004"}));
    // Index 8 is the last one the class keeps, so index 9 neither stores nor returns a label.
    TMModeVSN vsnLabels;
    vsnLabels.SetLabel(8, "last");
    vsnLabels.SetLabel(9, "none");
    EXPECT_EQ(vsnLabels.GetLabel(8), "last");
    EXPECT_EQ(vsnLabels.GetLabel(9), "");

    // Each value list has its own range (lengths up to 4, volumes up to 2); a set outside it
    // changes nothing, and a get outside it returns −1.0.
    TSimpsonBiplane b;
    b.SetLength(4, 80);
    b.SetArea(1, 12.5);
    b.SetVolume(2, 1508);
    b.SetAxisDifference(1, 10);
    b.SetLength(5, 99);
    b.SetVolume(3, 99);
    EXPECT_EQ(b.GetLength(4), 80);
    EXPECT_EQ(b.GetArea(1), 12.5);
    EXPECT_EQ(b.GetVolume(2), 1508);
    EXPECT_EQ(b.GetAxisDifference(1), 10);
    for (double outside : {b.GetLength(0), b.GetLength(5), b.GetArea(5), b.GetVolume(0), b.GetVolume(3),
             b.GetAxisDifference(3)})
        EXPECT_EQ(outside, -1.0);
}
