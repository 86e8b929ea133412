#pragma once
// Filter files (".filter"): the whole filter grid of the network window and of the archive search, saved and
// loaded by the user. The grid's cells row by row from the title row, each row's cells from left to right,
// one byte 0x00 after each cell but the last of its row and one byte 0x01 after each row; no counts, no
// lengths. Texts are UTF-8.
//
// A filter file is outside input: a file that is not one (no row end, a row of more cells than a filter grid
// has, more rows than a filter grid holds, a file too large for one) is refused whole with a message, and the
// grid stays as it was.
#include <cstddef>
#include <string>
#include <vector>

// The cells of a filter grid, row by row from the title row.
using TFilterCells = std::vector<std::vector<std::string>>;

inline constexpr size_t kFilterColumns = 6;    // "Gr.", "Elem.", "Name", operator, "Value", "VR"
inline constexpr size_t kMaxFilterRows = 256;  // the title row included
inline constexpr size_t kMaxFilterFileBytes = 1 << 20;

// The file's bytes for the cells.
std::string FilterFileBytes(const TFilterCells& cells);
// The cells the bytes hold; false, with the reason in `error` and `cells` untouched, when they are not a
// filter file.
bool ParseFilterFile(const std::string& bytes, TFilterCells& cells, std::string& error);

// Reads or writes the file; false with the reason in `error` (the file's name and what is wrong with it).
bool ReadFilterFile(const std::string& path, TFilterCells& cells, std::string& error);
bool WriteFilterFile(const std::string& path, const TFilterCells& cells, std::string& error);
