/*
 * Builds the palette of a one-sample image and turns stored samples into red, green and blue bytes
 * through it. MakeColourPalette picks the source: segmented data that ExpandColourPalette reads
 * from the file, or the kept tables reversed into file order. It then trims the palette to the red
 * descriptor's entry count. ApplyColourPalette first builds a row for every possible stored value
 * through entryOf, then copies three bytes per sample.
 */
#include "imagefiles/ColourPalette.h"

#include <algorithm>

namespace {

// A table the reader kept, last entry first, in file order.
std::vector<uint8_t> inFileOrder(const std::vector<uint8_t>& table)
{
    // Reverse iterators give a reversed copy; the input table is left as it is.
    return {table.rbegin(), table.rend()};
}

// Red, green and blue of every one of the 2^bits values, from value 0 (or, signed, from -2^(bits - 1)) on.
std::vector<uint8_t> colourTable(const ColourPalette& palette, int bits, bool signedValues)
{
    const int64_t count = int64_t(1) << bits;
    // For 16 signed bits, count is 65536 and first is -32768, so value v lands in row v - first
    // (-32768 in row 0, 0 in row 32768).
    const int64_t first = signedValues ? -(count / 2) : 0;
    std::vector<uint8_t> table(static_cast<size_t>(3 * count));
    for (int64_t v = first; v < first + count; ++v) {
        const size_t entry = palette.entryOf(v);
        uint8_t* out = &table[static_cast<size_t>(3 * (v - first))];
        out[0] = palette.Red[entry];
        out[1] = palette.Green[entry];
        out[2] = palette.Blue[entry];
    }
    return table;
}

} // namespace

bool ExpandColourPalette(const RandomAccessFile& file, const std::array<FileRange, 3>& lut, int entryBytes,
                         bool littleEndian, ColourPalette& palette, MessageSink& messages)
{
    // One buffer serves all three colours; `written` says how many of its entries the current
    // colour filled.
    std::vector<uint16_t> entries(65536);
    std::vector<uint8_t>* tables[] = {&palette.Red, &palette.Green, &palette.Blue};
    for (size_t c = 0; c < 3; ++c) {
        const std::vector<uint8_t> data = file.readRange(lut[c].position, lut[c].size);
        size_t written = 0;
        if (!ExpandSegmentedPalette(data, entries, written, messages, entryBytes, littleEndian))
            return false;
        tables[c]->resize(written);
        // One-byte entries are clamped to 255, and two-byte entries keep their high byte, so
        // 0xABCD becomes 0xAB.
        for (size_t i = 0; i < written; ++i)
            (*tables[c])[i] = entryBytes == 1 ? static_cast<uint8_t>(std::min<uint16_t>(entries[i], 255))
                                              : static_cast<uint8_t>(entries[i] >> 8);
    }
    // Tables of other lengths than the red one's are cut or carried on to it, their last colour repeated.
    const size_t n = palette.Red.size();
    for (std::vector<uint8_t>* t : {&palette.Green, &palette.Blue})
        t->resize(n, t->empty() ? uint8_t{0} : t->back());
    return true;
}

ColourPalette MakeColourPalette(const DICOMdata& header, const PaletteTables& tables, const RandomAccessFile& file,
                                MessageSink& messages)
{
    ColourPalette palette;
    if (header.SamplesPerPixel > 1)
        return palette;
    // Without a positive entry count in the descriptor, stored value 0 maps to entry 0.
    palette.FirstMapped = tables.RedDescriptor.Entries > 0 ? tables.RedDescriptor.FirstMapped : 0;
    if (header.RedSegmentPos != 0) {
        // Only a descriptor with entries and 8 bits gives one-byte entries; every other case reads
        // two bytes.
        const int entryBytes = tables.RedDescriptor.Entries > 0 && tables.RedDescriptor.Bits == 8 ? 1 : 2;
        const std::array<FileRange, 3> lut{FileRange{header.RedSegmentPos, header.RedSegmentSize},
                                           FileRange{header.GreenSegmentPos, header.GreenSegmentSize},
                                           FileRange{header.BlueSegmentPos, header.BlueSegmentSize}};
        // A broken segment drops any tables already filled.
        if (!ExpandColourPalette(file, lut, entryBytes, header.LittleEndian == 1, palette, messages))
            return {};
    } else if (!tables.Red.empty() && tables.Green.size() == tables.Red.size() &&
               tables.Blue.size() == tables.Red.size()) {
        palette.Red = inFileOrder(tables.Red);
        palette.Green = inFileOrder(tables.Green);
        palette.Blue = inFileOrder(tables.Blue);
    }
    // A table longer than its descriptor says has entries no stored value reaches.
    if (const int32_t n = tables.RedDescriptor.Entries; n > 0 && palette.size() > static_cast<size_t>(n))
        for (std::vector<uint8_t>* t : {&palette.Red, &palette.Green, &palette.Blue})
            t->resize(static_cast<size_t>(n));
    // The palette is empty when there was no segment and the three tables were empty or of unequal
    // lengths.
    if (palette.empty())
        return {};
    return palette;
}

bool ShownThroughPalette(const DICOMdata& header, const ColourPalette& palette)
{
    return header.SamplesPerPixel == 1 && !palette.empty() &&
           (header.RedSegmentPos != 0 || (header.BitsAllocated == 16 && header.Photometric == 3));
}

void ApplyColourPalette(const ColourPalette& palette, std::span<const uint8_t> stored, std::span<uint8_t> rgb)
{
    if (palette.empty())
        return;
    const std::vector<uint8_t> table = colourTable(palette, 8, false);
    // Samples or output bytes beyond the shorter span are left untouched.
    const size_t n = std::min(stored.size(), rgb.size() / 3);
    for (size_t k = 0; k < n; ++k)
        std::copy_n(&table[3 * size_t{stored[k]}], 3, &rgb[3 * k]);
}

void ApplyColourPalette(const ColourPalette& palette, std::span<const uint16_t> stored, bool signedSamples,
                        std::span<uint8_t> rgb)
{
    if (palette.empty())
        return;
    const std::vector<uint8_t> table = colourTable(palette, 16, signedSamples);
    // A two's complement sample finds its row by its bits with the sign flipped (-32768 is row 0).
    const uint16_t flip = signedSamples ? 0x8000 : 0;
    const size_t n = std::min(stored.size(), rgb.size() / 3);
    for (size_t k = 0; k < n; ++k)
        std::copy_n(&table[3 * size_t{uint16_t(stored[k] ^ flip)}], 3, &rgb[3 * k]);
}
