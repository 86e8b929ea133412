/*
 * Turns a filter grid into its file bytes and back, and reads or writes those bytes on disk.
 * ParseFilterFile reads the layout FilterFileBytes writes: cells joined by 0x00 within a row, each
 * row closed by 0x01. ReadFilterFile checks the path's type and size before it hands the whole
 * file to the parser.
 */
#include "archive/core/FilterFile.h"
#include "platform/UiText.h"

#include "platform/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr char kCellEnd = '\x00';
constexpr char kRowEnd = '\x01';
} // namespace

// Example: rows {"a","b"} and {"c"} give "a\0b\1c\1"; a row with no cells writes only its row end.
std::string FilterFileBytes(const TFilterCells& cells)
{
    std::string bytes;
    for (const auto& row : cells) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                bytes += kCellEnd;
            bytes += row[c];
        }
        bytes += kRowEnd;
    }
    return bytes;
}

bool ParseFilterFile(const std::string& bytes, TFilterCells& cells, std::string& error)
{
    if (bytes.size() > kMaxFilterFileBytes) {
        error = UiText(9603, "the file is too large for a filter (%1 bytes)", {std::to_string(bytes.size())});
        return false;
    }
    if (bytes.empty() || bytes.back() != kRowEnd) {
        error = UiText(9604, "the file does not end a row of filter cells");
        return false;
    }
    TFilterCells read;
    std::vector<std::string> row(1);
    for (char c : bytes) {
        if (c == kCellEnd) {
            // The check comes before the new cell opens, so a row may hold exactly kFilterColumns
            // cells and only the separator that would open one more is refused.
            if (row.size() == kFilterColumns) {
                error = UiText(9605, "row %1 has more than %2 cells",
                    {std::to_string(read.size() + 1), std::to_string(kFilterColumns)});
                return false;
            }
            row.emplace_back();
        } else if (c == kRowEnd) {
            // Likewise read may reach kMaxFilterRows rows, and the row end that would add one more
            // fails.
            if (read.size() == kMaxFilterRows) {
                error = UiText(9606, "the file has more than %1 rows", {std::to_string(kMaxFilterRows)});
                return false;
            }
            read.push_back(std::move(row));
            row.assign(1, std::string());
        } else {
            row.back() += c;
        }
    }
    // The cells are replaced only after every byte has been checked, so a refused file leaves them
    // as they were.
    cells = std::move(read);
    return true;
}

bool ReadFilterFile(const std::string& path, TFilterCells& cells, std::string& error)
{
    std::error_code ec;
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (!fs::is_regular_file(path, ec))
        return fail(UiText(9607, "not a file that can be read"));
    uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return fail(ec.message());
    // The size is checked before reading, so an oversized file is never loaded whole;
    // ParseFilterFile checks again for bytes from other sources.
    if (size > kMaxFilterFileBytes)
        return fail(UiText(9603, "the file is too large for a filter (%1 bytes)", {std::to_string(size)}));
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return fail(UiText(9607, "not a file that can be read"));
    std::string why;
    if (!ParseFilterFile(*bytes, cells, why))
        return fail(why);
    return true;
}

bool WriteFilterFile(const std::string& path, const TFilterCells& cells, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool written = WriteAll(fd, FilterFileBytes(cells));
    // errno is saved straight after the write because close may change it; a failed close only
    // becomes the error when the write itself succeeded.
    int savedErrno = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        savedErrno = errno;
    }
    if (!written)
        error = path + ": " + std::strerror(savedErrno);
    return written;
}
