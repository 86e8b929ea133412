#pragma once
// Lossless JPEG (ITU-T T.81 process 14: SOF3, Huffman coded) of DICOM pixel data.
#include "imagefiles/RandomAccessFile.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <span>

// Decodes one frame whose compressed data (from its start-of-image marker) is the `size` bytes at `position`:
// predictors 1 to 7, any precision from 2 to 16 bits, point transform, restart markers, one or three
// components in one or several scans. Samples go interleaved, rows top first: a precision above 8 into
// `buffer16`; 8 or below into `buffer8`, or into `buffer16` when `buffer8` is empty. The buffer used must hold
// exactly columns x rows x components samples; it is zero-filled before decoding. False, with a message, when
// the data is not such a frame, does not fit the buffer, or breaks or ends before the frame is complete (the
// rows decoded by then stay in the buffer).
bool DecodeLosslessJpeg(const RandomAccessFile& file, std::span<uint16_t> buffer16, std::span<uint8_t> buffer8,
                        int64_t position, int64_t size, MessageSink& messages);
// The same on a code stream in memory.
bool DecodeLosslessJpeg(std::span<const uint8_t> stream, std::span<uint16_t> buffer16, std::span<uint8_t> buffer8,
                        MessageSink& messages);
