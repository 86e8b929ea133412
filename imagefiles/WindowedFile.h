#pragma once
// Reads a file through a window of at most 16384 bytes, so that walking a header of many small elements
// costs few system calls and skipping a large value costs none. Positions are absolute and 64-bit; a
// position may lie past the end of the file, where reads give nothing.
#include "imagefiles/RandomAccessFile.h"

#include <cstdint>
#include <memory>
#include <string>

// The `count` bytes (at most 8) at `bytes` as one unsigned number in the given byte order: the one decoding of
// the numbers the readers find in their files.
uint64_t NumberFromBytes(const uint8_t* bytes, int count, bool littleEndian);

class WindowedFile {
public:
    static constexpr int64_t WindowSize = 16384;

    WindowedFile() = default;
    ~WindowedFile();
    WindowedFile(const WindowedFile&) = delete;
    WindowedFile& operator=(const WindowedFile&) = delete;

    // Opens a regular file for reading; false when it is missing, unreadable or not a regular file
    // (a folder or a pipe is never waited on).
    bool open(const std::string& path);
    void close();

    int64_t size() const { return m_file.size(); }
    int64_t position() const { return m_start + m_offset; }
    // Whether `count` bytes from the position on lie inside the file.
    bool fits(int64_t count) const { return count >= 0 && position() <= size() - count; }

    // Inside the window only the offset moves; elsewhere the window is filled again from `position`
    // (a negative position counts as 0).
    void seek(int64_t position);
    void skip(int64_t count) { seek(position() + count); }

    // Copies up to `count` bytes and moves past them; returns how many there were before the end of the file.
    int64_t read(void* destination, int64_t count);
    // Replaces `out` with up to `count` bytes (fewer at the end of the file).
    void readInto(std::string& out, int64_t count);

    // Unsigned numbers of `count` bytes (at most 8) in the given byte order. They fail, consuming nothing, when
    // they would pass the end.
    bool readNumber(bool littleEndian, int count, uint64_t& value);
    bool readWord(bool littleEndian, uint16_t& value);
    bool readLong(bool littleEndian, uint32_t& value);

private:
    void fillAt(int64_t position);

    RandomAccessFile m_file;
    std::unique_ptr<uint8_t[]> m_window;
    int64_t m_start = 0;  // file position of the window's first byte
    int64_t m_fill = 0;   // bytes in the window
    int64_t m_offset = 0; // current position inside the window
};
