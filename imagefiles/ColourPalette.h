#pragma once
// The colours of a PALETTE COLOR image as its file holds them, and the stored values of a frame shown in them.
// A palette comes from the palette colour lookup table data the reader kept (PaletteTables), or from the
// segmented palette data the header locates, expanded from the file. The colours are 8 bits: an 8-bit entry
// itself, the high byte of a 16-bit one.
#include "imagefiles/RandomAccessFile.h"
#include "imagefiles/decompress.h"
#include "imagefiles/define_types.h"
#include "imagefiles/dicom.h"
#include "platform/MessageSink.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct ColourPalette {
    // Entry k, in the three tables of one length, is the colour of stored value FirstMapped + k.
    std::vector<uint8_t> Red, Green, Blue;
    int32_t FirstMapped = 0;

    bool empty() const { return Red.empty(); }
    size_t size() const { return Red.size(); }
    // The entry of a stored value: values below the first mapped one take entry 0, values beyond the last entry
    // take the last.
    size_t entryOf(int64_t stored) const
    {
        const int64_t k = stored - FirstMapped;
        return k <= 0 ? 0 : k >= static_cast<int64_t>(size()) ? size() - 1 : static_cast<size_t>(k);
    }
};

// Expands the three segmented tables (red, green, blue data at `lut`) of entries of `entryBytes` bytes (1 or 2)
// in the given byte order. False, with the expander's message, for a broken segment.
bool ExpandColourPalette(const RandomAccessFile& file, const std::array<FileRange, 3>& lut, int entryBytes,
                         bool littleEndian, ColourPalette& palette, MessageSink& messages);

// The palette of a file whose header `header` and palette tables `tables` a reader filled: its segmented data
// when the header locates some, else its palette tables. Empty when the image has one sample per pixel and
// neither, when the three colours' tables differ in length, or (after the expander's message) when a segment is
// broken; and for images of several samples.
ColourPalette MakeColourPalette(const DICOMdata& header, const PaletteTables& tables, const RandomAccessFile& file,
                                MessageSink& messages);

// Whether the frames of an image of one sample per pixel are shown through `palette` in red, green and blue:
// segmented palettes always, palette tables when the samples are 16-bit and the photometric interpretation is
// neither MONOCHROME (8-bit samples take the palette into the display palette, whose 256 levels they are).
bool ShownThroughPalette(const DICOMdata& header, const ColourPalette& palette);

// Red, green and blue bytes of every stored value: 8-bit values, or 16-bit ones (two's complement when
// `signedSamples`). `rgb` holds three bytes for each value.
void ApplyColourPalette(const ColourPalette& palette, std::span<const uint8_t> stored, std::span<uint8_t> rgb);
void ApplyColourPalette(const ColourPalette& palette, std::span<const uint16_t> stored, bool signedSamples,
                        std::span<uint8_t> rgb);
