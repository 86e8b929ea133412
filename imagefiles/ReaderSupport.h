#pragma once
// The frame that the readers of the formats other than DICOM share: the record reset, the open file read
// field by field (or line by line), and the check that the image a header describes lies in the file.
#include "imagefiles/FileFields.h"
#include "imagefiles/WindowedFile.h"
#include "imagefiles/define_types.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>
#include <string_view>

struct FrameTable;

// Resets the record and empties the text, starts with ImageOk true and HeaderOk false, holds the open file,
// and ends in one of three ways.
class ReaderRun {
public:
    ReaderRun(DICOMdata& Data, bool& HeaderOk, bool& ImageOk, std::string& HeaderText, MessageSink& messages);

    // Opens the file, whose numbers and samples are in the given byte order (Data.LittleEndian); when it is
    // missing (or no regular file) ImageOk becomes false and the reader ends quietly.
    bool open(const std::string& fileName, bool littleEndian);
    WindowedFile& file() { return m_file; }
    FileFields& fields() { return m_fields; }
    // The reader stops without a header: the message (when not empty), ImageOk false.
    void stop(std::string_view message);
    // The header was read: HeaderOk true. ImageOk stays true only when the image lies in the file: ZDim
    // slices from ImageStart, or one slice from each position of `slices` when it holds any; for compressed
    // data, whose length the header does not give, at least its start.
    void finish(bool compressed, const FrameTable* slices = nullptr);

private:
    bool imageFits(const FrameTable* slices);
    bool imageBegins();

    WindowedFile m_file;
    FileFields m_fields{m_file, true};
    std::string m_fileName;
    DICOMdata& m_data;
    bool& m_headerOk;
    bool& m_imageOk;
    MessageSink& m_messages;
};

// The header text of the confocal stacks (TIFF, BioRad): title, dimensions, voxel size, sample layout and
// data offset.
std::string StackText(std::string_view title, const DICOMdata& Data);
