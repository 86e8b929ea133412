#pragma once
// The arithmetic of turning samples into a picture, apart from the engine's state: colour schemes, the
// colour tables of 8-bit pictures, the colour window, the 16-bit window and bilinear resampling.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The colours grey levels 0 to 255 are shown in.
struct DisplayPaletteTables {
    std::array<uint8_t, 256> Red{};
    std::array<uint8_t, 256> Green{};
    std::array<uint8_t, 256> Blue{};
    uint32_t colour(int level) const { return uint32_t(Red[level]) << 16 | uint32_t(Green[level]) << 8 | Blue[level]; }
};

// The colour ramp of scheme 2 at grey level v (0..255).
std::array<uint8_t, 3> ColorSchemeRGB(int v);
// The palette of a colour scheme: |scheme| 2 the colour ramp, anything else grey; negative schemes reversed.
DisplayPaletteTables ColorSchemePalette(int scheme);

// The colour window on one byte: clamp(((v - centre) * factor) div 65536 + 128), in 64 bits with a product
// beyond them saturating. `factor` is ColourWindowFactor(width).
int64_t ColourWindowFactor(int64_t width);
uint8_t ColourWindowByte(int v, int64_t centre, int64_t factor);

// The 256 colours of an 8-bit picture (0x00RRGGBB):
//  - with a file palette and a positive width, every colour channel goes through the colour window;
//  - without one, with `applyWindow` and a positive width, the window picks palette entries: levels up to its
//    low end take entry 0, from its high end entry 255, the levels between a ramp over the whole palette;
//  - otherwise the palette itself.
std::array<uint32_t, 256> GreyColourTable(const DisplayPaletteTables& palette, bool filePalette, bool applyWindow,
                                          double centre, double width);

// The window of 16-bit samples in stored units, with a 10-bit fixed-point slope.
struct Window16 {
    int64_t Low = 0;
    int64_t High = 0;
    int64_t Centre = 0;  // stored value of the window centre
    int64_t Factor = 0;  // Trunc(1024 / (High - Low) * 255); 0 when the window has no width or is too wide
    bool Flat = false;   // Factor 0 and a real width above 1024: every sample shows mid grey

    uint8_t map(int64_t s) const
    {
        if (Factor != 0)
            return s < Low ? 0 : s > High ? 255 : static_cast<uint8_t>(((s - Low) * Factor) >> 10);
        if (Flat)
            return 128;
        return s >= Centre ? 255 : 0;
    }
};

// One output byte for each of the 65536 raw sample words, read as unsigned or as two's complement.
using WindowLut16 = std::array<uint8_t, 65536>;
void BuildWindowLut16(const Window16& window, bool unsignedSamples, WindowLut16& lut);
// out[i] = lut[samples[i]] for every sample; out must be as long as samples.
void ApplyWindowLut16(const WindowLut16& lut, std::span<const uint16_t> samples, std::span<uint8_t> out);

// Bilinear resampling in 15-bit fixed point of rows x cols pixels of `channels` bytes each to
// Round(rows * zoom) x Round(cols * zoom) (at least 1 x 1). The last column and row repeat at the edges.
struct Resampled {
    int rows = 0;
    int cols = 0;
    std::vector<uint8_t> pixels;
};
Resampled ResizeBuffer(std::span<const uint8_t> source, int rows, int cols, int channels, double zoom);
