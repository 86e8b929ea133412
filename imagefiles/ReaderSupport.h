#pragma once
// What the readers of the vendor, stack and Analyze formats share: their header-text lines and the check
// that the image a header describes lies in the file.
#include "imagefiles/FileFields.h"
#include "imagefiles/WindowedFile.h"
#include "imagefiles/define_types.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>
#include <string_view>

struct FrameTable;

// Header texts are lines joined by carriage returns.
void AddLine(std::string& text, std::string_view line);
// Millimetre (or micron) values in header texts: two decimals, fixed notation.
std::string MmText(double value);

// Bytes of one slice of the record's uncompressed samples (columns x rows x samples x bits, rounded up to
// whole bytes); -1 when the dimensions are below 1 or the size passes 64 bits.
int64_t SliceBytes(const DICOMdata& Data);

// Whether the uncompressed image the record describes lies in a file of `fileSize` bytes: ZDim slices
// from ImageStart on, or one slice from each position of `slices` when it holds any. Otherwise shows why
// and returns false.
bool ImageDataFits(const DICOMdata& Data, int64_t fileSize, const FrameTable* slices, MessageSink& messages);
// For compressed data, whose length the header does not give: the data must at least begin in the file.
bool ImageDataBegins(const DICOMdata& Data, int64_t fileSize, MessageSink& messages);

// The frame of a vendor or stack reader: resets the record and empties the text, starts with ImageOk true
// and HeaderOk false, holds the open file, and ends in one of three ways.
class ReaderRun {
public:
    ReaderRun(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, MessageSink& messages);

    // Opens the file, whose numbers and samples are in the given byte order (Data.LittleEndian); when it is
    // missing (or no regular file) ImageOk becomes false and the reader ends quietly.
    bool open(const std::string& fileName, bool littleEndian);
    FileFields& fields() { return m_fields; }
    // The reader stops without a header: the message (when not empty), ImageOk false.
    void stop(std::string_view message);
    // The header was read: HeaderOk true; ImageOk stays true only when the image lies in the file (see
    // ImageDataFits; for compressed data ImageDataBegins).
    void finish(bool compressed, const FrameTable* slices = nullptr);

private:
    WindowedFile m_file;
    FileFields m_fields{m_file, true};
    DICOMdata& m_data;
    bool& m_headerOk;
    bool& m_imageOk;
    MessageSink& m_messages;
};

// The header text of the confocal stacks (TIFF, BioRad): title, dimensions, voxel size, sample layout and
// data offset.
std::string StackText(std::string_view title, const DICOMdata& Data);
