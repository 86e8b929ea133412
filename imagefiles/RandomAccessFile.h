#pragma once
// A read-only file that is read at absolute positions: what the pixel-data decoders are given in place of an
// open file handle. Reads never move a shared position, so one open file serves several decoders at once.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class RandomAccessFile {
public:
    RandomAccessFile() = default;
    explicit RandomAccessFile(const std::string& path) { open(path); }
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    RandomAccessFile(RandomAccessFile&& other) noexcept;
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;

    // Opens a regular file for reading, closing the one held before; false when it is missing, unreadable or
    // not a regular file (a folder or a pipe is never waited on), and for a database this process holds open.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    int64_t size() const { return m_size; }

    // Reads up to out.size() bytes starting at `position`; returns how many were read (fewer at the end of
    // the file, 0 for a position outside it).
    size_t readAt(int64_t position, std::span<uint8_t> out) const;
    // The bytes [position, position + length) that lie inside the file: shorter when the range passes the
    // end, empty when it starts outside the file or `length` is not positive.
    std::vector<uint8_t> readRange(int64_t position, int64_t length) const;

private:
    int m_fd = -1;
    int64_t m_size = 0;
    std::string m_path;
};
