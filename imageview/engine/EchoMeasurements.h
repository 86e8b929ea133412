#pragma once
// The echocardiographic measurements: one class per measurement with its values, its completion flag and the
// labels of its steps (prompts), the formulas of the report, and the forms in which the report writes its
// results.
//
// A result whose formula would divide by zero has no value (an empty optional); the report writes "-" in its
// place, and every result made from it has none either. "Round" is half to even throughout.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// A text of the current language by its id (empty when it has none).
using EchoTexts = std::function<std::string(int id)>;

// Labels numbered from 1: outside the range the getter gives an empty text and the setter does nothing.
template <size_t N>
class EchoLabels {
public:
    std::string GetLabel(int i) const { return inRange(i) ? m_labels[size_t(i - 1)] : std::string(); }
    void SetLabel(int i, std::string text)
    {
        if (inRange(i))
            m_labels[size_t(i - 1)] = std::move(text);
    }
    // The labels from the texts of these ids, in order.
    void LoadLabels(const EchoTexts& texts, const std::array<int, N>& ids)
    {
        for (size_t i = 0; i < N; ++i)
            m_labels[i] = texts ? texts(ids[i]) : std::string();
    }
    static constexpr int LabelCount = static_cast<int>(N);

private:
    static bool inRange(int i) { return i >= 1 && i <= static_cast<int>(N); }
    std::array<std::string, N> m_labels;
};

// The label ids of each class, label 1 first.
inline constexpr std::array<int, 5> kMModeSXLabelIds{2501, 2502, 2503, 2504, 2505};
inline constexpr std::array<int, 8> kMModeVSNLabelIds{2601, 2602, 2603, 2604, 2605, 2606, 2607, 2608};
inline constexpr std::array<int, 2> kBModeVTDLabelIds{2701, 2702};
inline constexpr std::array<int, 2> kBModeVTSLabelIds{2801, 2802};
inline constexpr std::array<int, 5> kSimpsonLabelIds{3001, 3002, 3005, 3003, 3004};
inline constexpr std::array<int, 2> kDopplerLabelIds{2901, 2902};

// Half to even at two decimals.
double RoundTwoDecimals(double x);

// The "AO" M-mode: two lengths. It loads its labels itself.
class TMModeSX : public EchoLabels<5> {
public:
    explicit TMModeSX(const EchoTexts& texts) { LoadLabels(texts, kMModeSXLabelIds); }
    double m1 = 0, m2 = 0;
    bool Complete = false;
};

// The "VSN" M-mode: six lengths in measuring order (septum, diameter and wall in diastole, then in systole).
class TMModeVSN : public EchoLabels<8> {
public:
    double m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0;
    bool Complete = false;
    // round((m2 - m5) / m2 × 100); none while m2 is 0.
    std::optional<double> ShorteningPercent() const;
};

// The end-diastolic volume by area and length of the long axis.
class TBModeVTD : public EchoLabels<2> {
public:
    double A = 0, L = 0;
    bool Complete = false;
    // round(8 × A² / (3π × L)); none while L is 0.
    std::optional<double> AreaLengthVolume() const;
};

// The end-systolic volume by area and length of the long axis.
class TBModeVTS : public EchoLabels<2> {
public:
    double A = 0, L = 0;
    bool Complete = false;
    // round(0.85 × A² / L); none while L is 0.
    std::optional<double> AreaLengthVolume() const;
};

// The disc volumes (method of discs) of the B-mode measurements.
class TSimpson : public EchoLabels<5> {
public:
    double L = 0;  // the last long axis
    double Vd = 0; // the disc volume in diastole
    double Vs = 0; // and in systole
    bool Complete = false;
};

// The biplane method of discs: four views, two volumes, two axis differences, all numbered from 1. Getters
// outside the range give -1.0, setters there do nothing.
class TSimpsonBiplane {
public:
    double GetLength(int i) const { return get(m_length, i); }
    void SetLength(int i, double v) { set(m_length, i, v); }
    double GetArea(int i) const { return get(m_area, i); }
    void SetArea(int i, double v) { set(m_area, i, v); }
    double GetVolume(int i) const { return get(m_volume, i); }
    void SetVolume(int i, double v) { set(m_volume, i, v); }
    // -1.0 also while the difference has no value (both axes 0).
    double GetAxisDifference(int i) const { return get(m_axisDifference, i); }
    void SetAxisDifference(int i, double v) { set(m_axisDifference, i, v); }
    bool Complete = false;

private:
    template <size_t N>
    static double get(const std::array<double, N>& a, int i)
    {
        return i >= 1 && i <= int(N) ? a[size_t(i - 1)] : -1.0;
    }
    template <size_t N>
    static void set(std::array<double, N>& a, int i, double v)
    {
        if (i >= 1 && i <= int(N))
            a[size_t(i - 1)] = v;
    }
    std::array<double, 4> m_length{}, m_area{};
    std::array<double, 2> m_volume{}, m_axisDifference{};
};

// A Doppler trace: the area under its envelope, its peak and mean velocity.
class TDoppler : public EchoLabels<2> {
public:
    double A = 0;
    double Peak = 0;
    std::optional<double> Mean; // none for a trace of no width
    bool Complete = false;
    // 4 × (velocity / 100)², velocities in cm/s giving mmHg; none from a mean of none.
    double GradientFromPeak() const;
    std::optional<double> GradientFromMean() const;
};

// The Doppler numbers of a trace: the area A (already rounded), the pixel width and height, the trace's first
// and last x and its lowest and highest y (image pixels). Mean = A / (|width| × |x1 - x2|), peak = |height| ×
// |y1 - y2|, both rounded to two decimals; the mean has none for a trace of no width. The velocities are
// magnitudes: a Doppler region's pixel height is negative (velocities grow upward on the screen).
struct DopplerNumbers {
    double Peak = 0;
    std::optional<double> Mean;
};
DopplerNumbers MeasureDoppler(double area, double mmWid, double xFirst, double xLast, double mmHt, double yMax,
                              double yMin);

// round((before - after) / before × 100); none while `before` is none or 0, or `after` is none.
std::optional<double> PercentChange(std::optional<double> before, std::optional<double> after);

// The biplane volume of two views of kDiscCount discs each: the axis difference round((1 - shorter / longer) ×
// 100), none while both axes are 0; and Σ rp[i] × rq[i] × the longer axis × π / the disc count, not rounded.
inline constexpr int kEchoDiscCount = 20;
struct BiplaneResult {
    std::optional<double> AxisDifference;
    double Volume = 0;
};
BiplaneResult BiplaneVolume(double lp, double lq, const std::array<double, kEchoDiscCount>& rp,
                            const std::array<double, kEchoDiscCount>& rq);

// ---- The report's forms --------------------------------------------------------------------------------
// A number with two decimals, "-" for none.
std::string EchoTwoDecimals(std::optional<double> v);
// An integer-valued number as an integer, "-" for none.
std::string EchoInteger(std::optional<double> v);
// "text: 12.34 (unit)"; areas and volumes pass the unit with "²" or "³" after it.
std::string EchoLengthLine(const std::string& text, std::optional<double> v, const std::string& unit);
// "text: 58 (%)"
std::string EchoPercentLine(const std::string& text, std::optional<double> v);
// "text: 34.00 (%)", the shortening of the M-mode.
std::string EchoShorteningLine(const std::string& text, std::optional<double> v);
// "text: 10.00%", the biplane axis differences.
std::string EchoAxisDifferenceLine(const std::string& text, std::optional<double> v);
// "text: 25 (mmHg)"
std::string EchoGradientLine(const std::string& text, std::optional<double> v);
// The part of a unit before its first "/" ("cm" of "cm/sec").
std::string EchoUnitNumerator(const std::string& unit);
