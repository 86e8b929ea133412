#pragma once
// Numbers and byte texts at fixed positions of a file, in one byte order, read where they lie: the one way the
// readers take fields out of a header, whether it is one block at the start of the file or fields anywhere in
// a file of any size (the headers a GE Genesis label points to, the notes after a BioRad image, the directories
// and strip tables of a TIFF stack, the matrix directory of ECAT). A field that does not lie wholly inside the
// file reads as 0, and a byte text stops at the end of the file, so no position taken from a damaged header
// reaches outside it.
#include "imagefiles/WindowedFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class FileFields {
public:
    FileFields(WindowedFile& file, bool littleEndian) : m_file(file), m_littleEndian(littleEndian) {}

    void setLittleEndian(bool littleEndian) { m_littleEndian = littleEndian; }
    bool littleEndian() const { return m_littleEndian; }
    int64_t size() const { return m_file.size(); }
    // Whether `count` bytes from `position` on lie inside the file.
    bool contains(int64_t position, int64_t count) const;

    uint8_t byte(int64_t position);
    uint16_t word(int64_t position);
    int16_t int16(int64_t position) { return static_cast<int16_t>(word(position)); }
    uint32_t uint32(int64_t position);
    int32_t int32(int64_t position) { return static_cast<int32_t>(uint32(position)); }
    float float32(int64_t position);
    double float64(int64_t position);
    // Up to `count` bytes, fewer at the end of the file, every byte taken as a character.
    std::string bytes(int64_t position, int64_t count);
    // Whether the bytes at `position` spell `text`.
    bool holds(int64_t position, std::string_view text);

private:
    // The `count` (at most 8) bytes at `position` as one number in the file's byte order; 0 when they do
    // not all lie inside the file.
    uint64_t number(int64_t position, int count);

    WindowedFile& m_file;
    bool m_littleEndian;
};
