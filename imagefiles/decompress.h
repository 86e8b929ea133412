#pragma once
// Decoders of compressed pixel data: DICOM RLE, RLE palette indices through segmented palettes, GE Genesis
// delta compression, lossy JPEG (libjpeg, and DCMTK's decoder for 12-bit data) and JPEG 2000 (OpenJPEG). Each
// decodes one frame whose data is `size` bytes at `position` of the file, reads nothing outside that range,
// writes only inside the buffer it is given, and returns false with a message when the data is broken, ends
// early, or does not fill the buffer exactly. Samples of a pixel are written together (R, G, B), rows top
// first.
#include "imagefiles/RandomAccessFile.h"
#include "platform/MessageSink.h"

#include <array>
#include <cstdint>
#include <span>

// DICOM RLE (PS3.5 annex G) with 8-bit samples: `segments` (1 grey, 3 colour) per pixel, buffer.size() /
// segments pixels.
bool DecodeRle8(const RandomAccessFile& file, std::span<uint8_t> buffer, int segments, int64_t position,
                int64_t size, MessageSink& messages);
// DICOM RLE with 16-bit samples, `samples` (1 or 3) per pixel: two segments per sample, the most significant
// bytes first. The stored values are kept whole.
bool DecodeRle16(const RandomAccessFile& file, std::span<uint16_t> buffer, int samples, int64_t position,
                 int64_t size, MessageSink& messages);

// Where a value lies in the file.
struct FileRange {
    int64_t position = 0;
    int64_t size = 0;
};

// Expands Segmented Palette Color Lookup Table Data (PS3.3 C.7.9.2: discrete, linear and indirect segments of
// 16-bit words, or of bytes for a table of 8-bit entries, in the file's byte order) into `entries` values. False,
// with a message, for an unknown opcode or an indirect segment that refers to itself or to another indirect
// segment. Stops when the table is full or the values are used up; `written` tells how many entries were made.
bool ExpandSegmentedPalette(std::span<const uint8_t> data, std::span<uint16_t> entries, size_t& written,
                            MessageSink& messages, int entryBytes = 2, bool littleEndian = true);
// RLE frame of 16-bit palette indices (two segments), shown through the segmented red, green and blue tables of
// 16-bit entries (their data in `lut`, in that order, little-endian): every index k gives the high bytes of the
// three tables' entries k, the last entry of a shorter table for the indices beyond it.
bool DecodePaletteRle(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                      const std::array<FileRange, 3>& lut, MessageSink& messages);

// GE Genesis delta compression of `rows` x `columns` 16-bit samples starting at `position`; with a line table
// (`tablePosition` above 0: a big-endian start and length per row) only each row's stated run is coded and the
// rest of the row is 0.
bool DecodeGenesisPixels(const RandomAccessFile& file, std::span<uint16_t> buffer, int64_t position,
                         int32_t columns, int32_t rows, int64_t tablePosition, MessageSink& messages);

// Lossy JPEG through libjpeg (8-bit data): a colour frame of rgb.size() / 3 pixels (a grey JPEG is spread over
// R, G and B), or a grey frame of gray.size() pixels (a colour JPEG gives its red samples). With
// `quietOtherSize` a colour JPEG of another size gives false without a message, the buffer untouched.
bool DecodeJpegFrameRgb(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                        MessageSink& messages, bool quietOtherSize = false);
bool DecodeJpegFrameGray(const RandomAccessFile& file, std::span<uint8_t> gray, int64_t position, int64_t size,
                         MessageSink& messages);
// Lossy JPEG into 16-bit words, `samples` (1 grey, 3 R G B) per pixel: 12-bit data (the extended process)
// through DCMTK's 12-bit IJG decoder, 8-bit data through libjpeg.
bool DecodeJpegFrame16(const RandomAccessFile& file, std::span<uint16_t> words, int samples, int64_t position,
                       int64_t size, MessageSink& messages);

// The width and height the image header of a JPEG 2000 code stream (J2K, or the one inside a JP2 file) gives
// for its picture; false when `data` holds none.
bool ReadJpeg2000Size(std::span<const uint8_t> data, int& width, int& height);

// JPEG 2000 code streams (J2K or JP2) through OpenJPEG: a grey frame of 8-bit samples, a colour frame of 8-bit
// samples, or `samples` (1 or 3) 16-bit samples per pixel. Signed samples keep their two's complement bits. With
// `signedSamples` (the header's Pixel Representation 1) a stream that says its samples are unsigned is read as
// signed all the same: its values are two's complement numbers of the stream's precision.
bool DecodeJpeg2000Gray(const RandomAccessFile& file, std::span<uint8_t> gray, int64_t position, int64_t size,
                        MessageSink& messages, bool signedSamples = false);
bool DecodeImagingFrame(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                        MessageSink& messages);
bool DecodeImagingFrame(const RandomAccessFile& file, std::span<uint16_t> buffer, int samples, int64_t position,
                        int64_t size, MessageSink& messages, bool signedSamples = false);
