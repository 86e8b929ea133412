#pragma once
// Pieces shared by the readers of the formats other than DICOM: the lines, keys and numbers of text headers,
// companion files found whatever the case of their names, header texts, and the check that an image lies
// inside its file. Numbers at fixed positions are read through FileFields.
#include "imagefiles/WindowedFile.h"
#include "imagefiles/define_types.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The non-empty lines of a text header, each ended by a carriage return or a line feed, read from the start
// of the file up to `end` (the end of the file when negative).
class HeaderLines {
public:
    HeaderLines(WindowedFile& file, MessageSink& messages, int64_t end = -1);
    // False once the header is used up. A file that cannot be read to its end shows
    // "Disk error: Unable to read full input file." and gives what could be read.
    bool next(std::string& line);

private:
    bool fill();

    WindowedFile& m_file;
    MessageSink& m_messages;
    int64_t m_end;
    std::string m_chunk; // read ahead from the file
    size_t m_next = 0;   // first unused byte of m_chunk
};

// The position of the first `pattern` at or after `from`, or -1.
int64_t FindInFile(WindowedFile& file, std::string_view pattern, int64_t from = 0);

struct HeaderKey {
    std::string Key;        // upper-cased, only ( ) + - / digits letters [ ] and the extra characters
    std::string_view Value; // the rest of the line after the separator (empty when there was none)
};

// The key of a header line: its characters up to the first of `separators`, kept as HeaderKey::Key says.
// With `stopWord` the key also ends as soon as it reads that word.
HeaderKey SplitHeaderLine(std::string_view line, std::string_view separators, std::string_view extra = {},
                          std::string_view stopWord = {});

// A header number stored in single precision: values beyond its range saturate.
float ClampToFloat(double v);
// The characters of a number: + - . E e and digits.
std::string NumberChars(std::string_view text);
// The parts of `text` between runs of the separator characters.
std::vector<std::string_view> SplitFields(std::string_view text, std::string_view separators = " \t");
std::string UpperCase(std::string_view text);
// Without the blanks (spaces and tabs) at its ends.
std::string_view TrimBlanks(std::string_view text);

// Header texts: lines joined by carriage returns.
void AddTextLine(std::string& text, std::string_view line);
// Millimetre values of header texts: fixed notation with `decimals` decimals.
std::string FormatMm(double mm, int decimals = 2);
// The "X/Y/Z" of the header texts' dimension and voxel size lines.
std::string DimsText(const DICOMdata& Data);
std::string MmText(const DICOMdata& Data, int decimals = 2);

// File names. The extension is the file name from its last dot on (".REC", also for the name ".rec"), empty
// without a dot; it is compared upper-cased. Folders end with '/'.
std::string_view ExtensionOf(std::string_view path);
std::string UpperExtension(std::string_view path);
std::string WithoutExtension(const std::string& path);
std::string FolderOf(const std::string& path);
// The regular file `path` names, found whatever the case of its name on disk: `path` itself when it exists,
// else the first name of its folder, in sorted order, equal to it ignoring case. Empty when there is none.
std::string FindFileAnyCase(const std::string& path);

// Whether the image `Data` describes (XDim x YDim x ZDim x TDim pixels of SamplesPerPixel samples of
// BitsAllocated bits, from ImageStart) lies inside the file `dataFile`; shows why not.
bool ImageFitsFile(const DICOMdata& Data, const std::string& dataFile, MessageSink& messages);
// The same for a file already open, of `fileSize` bytes.
bool ImageFitsSize(const DICOMdata& Data, int64_t fileSize, const std::string& dataFile, MessageSink& messages);
