/*
 * Helpers shared by the text-header readers. HeaderLines pulls a header from a WindowedFile one
 * window at a time and splits it into non-empty lines, and FindInFile scans a file for a byte
 * pattern the same way. String helpers split keys, fields and numbers out of those lines.
 * File-name helpers find companion files whatever the case of their names on disk, and
 * ImageFitsSize checks that the pixel block a header describes lies inside its file. HeaderLines
 * seeks its file to 0 once and then reads from the file's current position, so other reads of the
 * same WindowedFile between calls to next move where the next chunk starts.
 */
#include "imagefiles/HeaderFields.h"
#include "platform/UiText.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

} // namespace

// m_end is clamped to the file's size so that fill never asks for bytes past the end; the seek
// matters because fill reads from wherever the file stands.
HeaderLines::HeaderLines(WindowedFile& file, MessageSink& messages, int64_t end)
    : m_file(file), m_messages(messages), m_end(end < 0 ? file.size() : std::min(end, file.size()))
{
    m_file.seek(0);
}

bool HeaderLines::fill()
{
    // At most one window, fewer near m_end: with 100 bytes left, want is 100.
    const int64_t want = std::min<int64_t>(WindowedFile::WindowSize, m_end - m_file.position());
    if (want <= 0)
        return false;
    m_file.readInto(m_chunk, want);
    m_next = 0;
    if (m_chunk.empty()) {
        // The file said it was longer: it shrank or cannot be read.
        m_messages.information("Disk error: Unable to read full input file.");
        // Setting m_end to the current position makes want 0, so every later fill returns false at
        // once and the message is shown only once.
        m_end = m_file.position();
        return false;
    }
    return true;
}

bool HeaderLines::next(std::string& line)
{
    line.clear();
    for (;;) {
        // When the data runs out, a last line without a terminator is still returned; false comes
        // only when nothing was collected.
        if (m_next >= m_chunk.size() && !fill())
            return !line.empty();
        const size_t end = m_chunk.find_first_of("\r\n", m_next);
        line.append(m_chunk, m_next, (end == std::string::npos ? m_chunk.size() : end) - m_next);
        // A line can span two chunks: its start stays in `line` and the loop reads the next chunk
        // to finish it.
        if (end == std::string::npos) {
            m_next = m_chunk.size();
            continue;
        }
        m_next = end + 1;
        // The empty piece between the \r and \n of a CRLF pair, and blank lines, are skipped here.
        if (!line.empty())
            return true;
    }
}

int64_t FindInFile(WindowedFile& file, std::string_view pattern, int64_t from)
{
    std::string chunk;
    // Chunks overlap by the pattern's length less one, so that a pattern across their border is found.
    const int64_t step = WindowedFile::WindowSize;
    for (int64_t at = std::max<int64_t>(from, 0); at < file.size(); at += step) {
        file.seek(at);
        // Each read asks for step + size - 1 bytes. For "ABC", the chunk at 0 also holds bytes
        // step and step+1, so a match starting at step-1 is found before the next chunk. A chunk
        // shorter than step means the end of the file was reached.
        file.readInto(chunk, step + static_cast<int64_t>(pattern.size()) - 1);
        const size_t found = chunk.find(pattern);
        if (found != std::string::npos)
            return at + static_cast<int64_t>(found);
        if (static_cast<int64_t>(chunk.size()) < step)
            break;
    }
    return -1;
}

HeaderKey SplitHeaderLine(std::string_view line, std::string_view separators, std::string_view extra,
                          std::string_view stopWord)
{
    HeaderKey out;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        // Value is everything after the separator, untrimmed. Spaces are dropped from the key, so
        // "Slice Thickness : 5" with ":" gives key "SLICETHICKNESS" and value " 5".
        if (separators.find(c) != std::string_view::npos) {
            out.Value = line.substr(i + 1);
            return out;
        }
        if (isDigit(c) || isLetter(c) || std::string_view("()+-/[]").find(c) != std::string_view::npos ||
            extra.find(c) != std::string_view::npos)
            out.Key += upper(c);
        // The stop word is compared with the upper-cased key, so it must be given upper-cased:
        // "SIZE" on "size 256" gives value " 256".
        if (!stopWord.empty() && out.Key == stopWord) {
            out.Value = line.substr(i + 1);
            return out;
        }
    }
    // Without a separator or stop word the whole line becomes the key and Value stays empty.
    return out;
}

float ClampToFloat(double v)
{
    // Clamping in double before the cast keeps the conversion in range: 1e300 becomes FLT_MAX.
    return static_cast<float>(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

std::string NumberChars(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e')
            out += c;
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(separators, i);
        if (start == std::string_view::npos)
            break;
        // min turns npos into the text's end, so the last field runs to the end.
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

std::string UpperCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

std::string_view TrimBlanks(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

void AddTextLine(std::string& text, std::string_view line)
{
    // No separator goes before the first line, so a text never starts with a carriage return.
    if (!text.empty())
        text += '\r';
    text += line;
}

std::string FormatMm(double mm, int decimals)
{
    return FormatFixed(mm, decimals);
}

std::string DimsText(const DICOMdata& Data)
{
    return std::to_string(Data.XDim) + "/" + std::to_string(Data.YDim) + "/" + std::to_string(Data.ZDim);
}

std::string MmText(const DICOMdata& Data, int decimals)
{
    return FormatMm(Data.XMm, decimals) + "/" + FormatMm(Data.YMm, decimals) + "/" + FormatMm(Data.ZMm, decimals);
}

std::string_view ExtensionOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the name after the last '/' is searched, so "dir.v2/file" has no extension.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string UpperExtension(std::string_view path)
{
    return UpperCase(ExtensionOf(path));
}

std::string WithoutExtension(const std::string& path)
{
    return fs::path(path).replace_extension().string();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindFileAnyCase(const std::string& path)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return path;
    const fs::path wanted(path);
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    std::vector<std::string> matches;
    // Errors opening or stepping through the folder end the scan through ec instead of throwing;
    // matches already found are kept.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (sameIgnoringCase(candidate, name) && it->is_regular_file(ec))
            matches.push_back(candidate);
    }
    if (matches.empty())
        return {};
    // On a case-sensitive disk several names can match; the smallest byte-wise wins whatever the
    // directory order: "Scan.hdr" before "scan.HDR".
    const std::string first = *std::min_element(matches.begin(), matches.end());
    return wanted.has_parent_path() ? (wanted.parent_path() / first).string() : first;
}

bool ImageFitsFile(const DICOMdata& Data, const std::string& dataFile, MessageSink& messages)
{
    const RandomAccessFile file(dataFile); // only its size is wanted
    if (!file.isOpen()) {
        messages.information("Unable to find the image " + dataFile);
        return false;
    }
    return ImageFitsSize(Data, file.size(), dataFile, messages);
}

bool ImageFitsSize(const DICOMdata& Data, int64_t fileSize, const std::string& dataFile, MessageSink& messages)
{
    // Bits round up to whole bytes: 12 bits give 2, and 0 bits give 1.
    const int64_t bytesPerSample = (std::max(Data.BitsAllocated, 1) + 7) / 8;
    const int64_t factors[] = {Data.XDim, Data.YDim, Data.ZDim, Data.TDim, Data.SamplesPerPixel, bytesPerSample};
    // Refusing factors below 1 first keeps the division below from dividing by zero.
    if (std::any_of(std::begin(factors), std::end(factors), [](int64_t f) { return f < 1; })) {
        messages.information(UiText(9558, "The header of %1 describes an image without pixels.", {dataFile}));
        return false;
    }
    // Multiplied step by step, each step checked, so that no header value can overflow the product.
    const int64_t room = fileSize - Data.ImageStart;
    int64_t bytes = 1;
    // A negative ImageStart, or one past the end of the file, fails before any multiplication.
    bool fits = Data.ImageStart >= 0 && room >= 0;
    for (int64_t f : factors) {
        if (!fits)
            break;
        // bytes <= room / f is bytes * f <= room without overflow. With room 1000 and bytes 100, f
        // = 10 fits exactly, while f = 11 gives 100 <= 90 and fails.
        fits = bytes <= room / f;
        bytes *= fits ? f : 1;
    }
    if (!fits)
        messages.information(UiText(9559, "The file %1 is too short for the image its header describes: it may be truncated.", {dataFile}));
    return fits;
}
