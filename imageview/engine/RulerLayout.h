#pragma once
// Where a graphic ruler draws its ticks and labels, without a window: the ruler control paints what this
// computes.
//
// Ruler units n count from 0 along the ruler; unit n lies n × Scale pixels from the start (Scroll units
// earlier). A tick is a line across the ruler from its start (10 long, 12 medium, 14 short) to the base line;
// a label is a number at its unit. The division decides the periods:
//   pixels       short every 5, medium every 10, long with a label every 50, the label n;
//   inches       short every 9, medium every 36, long with a label every 72, the label n / 72;
//   centimetres  short every 7, medium every 14, long with a label every 28, the label n / 28;
//   picas        medium every 6, long every 12, a label every 24, the label n / 12;
//   calibration  with the step s = round(1 / Delta) units per physical unit and origin o (X0 on a horizontal
//                ruler, Y0 on a vertical one): a long tick and the label (n - o) / s every P units from the
//                origin (P = 100 s for s = 1, 10 s for s < 5, otherwise s), and for s > 20 a medium tick
//                every P / 2. A negative Delta counts down from the origin: s from its magnitude, the labels
//                negated. A Delta of 0, of magnitude 2 or more (s = 0) or not finite draws nothing.
// A label is drawn only where its position is above 0, except on a horizontal calibrated ruler.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TDivType { dvPixels = 0, dvInches = 1, dvCentimeters = 2, dvPicas = 3, dvCustom = 4 };
enum TRulerDir { rdVertical = 0, rdHorizontal = 1 };

// "Pixels", "Inches", "Centimeters", "Picas", "Calibration".
std::string_view DivisionsName(TDivType division);
// The division of one of the five names (exact, case-sensitive); false for any other text.
bool DivisionsByName(std::string_view name, TDivType& division);

inline constexpr int kTickLong = 10;
inline constexpr int kTickMedium = 12;
inline constexpr int kTickShort = 14;

struct RulerTick {
    int64_t position = 0; // pixels from the ruler's start
    int start = 0;        // kTickLong, kTickMedium or kTickShort
    int shortEnd = 0;     // pixels the tick stops short of the base line
    bool operator==(const RulerTick&) const = default;
};

struct RulerLabel {
    int64_t position = 0; // the unit's position; the label is centred on it, or starts there when `atStart`
    std::string text;
    bool atStart = false;
    bool operator==(const RulerLabel&) const = default;
};

struct RulerLayoutInput {
    TDivType division = dvPixels;
    TRulerDir direction = rdHorizontal;
    int length = 0;       // the ruler's width (horizontal) or height (vertical) in pixels
    float scale = 1.0f;
    int32_t scroll = 0;
    double delta = 0;     // calibration: the physical size of one unit
    int32_t origin = 0;   // calibration: the unit that shows 0
};

struct RulerLayout {
    std::vector<RulerTick> ticks;   // by position
    std::vector<RulerLabel> labels; // by position
};

RulerLayout LayOutRuler(const RulerLayoutInput& input);
