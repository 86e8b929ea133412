#include "imagefiles/lsjpeg.h"
#include "platform/UiText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kNotJpeg[] = "Unable to read this file - is this really a JPEG image?";
constexpr char kNotLossless[] = "Unable to extract this file format.";
constexpr char kTableCorrupted[] = "Huffman table corrupted.";
constexpr char kSizeArrayCorrupted[] = "Huffman size array corrupted.";
constexpr char kNoTables[] = "Lossless JPEG decoding error: no Huffman tables.";
constexpr char kBadCode[] = "Lossless JPEG decoding error: the data holds a code that its Huffman table does not define.";
constexpr char kDataEnds[] = "Lossless JPEG decoding error: the data ends before the frame is complete.";

// Bytes of zeros after the scan data, so that the bit reader may always load eight bytes at once.
constexpr size_t kPadding = 8;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// One Huffman table with its decoding tables (T.81 annex C and F.2.2.3). The next kLookupBits bits of the data
// find, in one look-up, a code together with its difference bits when both fit in them, else a code of up to
// kLookupBits bits; longer codes are found by comparing with the largest code of each length.
constexpr int kLookupBits = 12;

// A look-up entry: bits 0-7 the bits it takes, bit 8 "the difference is in bits 16-31", else bits 9-13 the
// symbol (bit count of the difference); 0 when the code is longer or undefined.
constexpr uint32_t kWhole = 0x100;

// The difference of bit count s given by the s bits v (T.81 table H.2; s from 1 to 15).
inline int32_t extend(int32_t v, int s) { return v < (1 << (s - 1)) ? v - ((1 << s) - 1) : v; }

struct HuffmanTable {
    bool defined = false;
    std::array<uint8_t, 17> symbols{}; // in code order
    int symbolCount = 0;
    std::array<uint32_t, 1 << kLookupBits> lookup{};
    std::array<int32_t, 17> maxCode{};      // by code length; -1 when there is no code of that length
    std::array<int32_t, 17> symbolOffset{}; // index into symbols minus the first code of that length

    // Takes a definition: 16 code counts by length, then the symbols.
    void define(const uint8_t* counts, const uint8_t* values)
    {
        defined = true;
        symbolCount = 0;
        lookup.fill(0);
        int32_t code = 0;
        for (int length = 1; length <= 16; ++length) {
            int n = counts[length - 1];
            symbolOffset[length] = symbolCount - code;
            for (int i = 0; i < n; ++i, ++code) {
                uint8_t symbol = values[symbolCount];
                symbols[static_cast<size_t>(symbolCount++)] = symbol;
                // A code that overflows its length cannot occur in the data of a valid table.
                if (length <= kLookupBits && code < (1 << length))
                    fillLookup(code, length, symbol);
            }
            maxCode[length] = n ? code - 1 : -1;
            code <<= 1;
        }
    }

private:
    void fillLookup(int32_t code, int length, int s)
    {
        const int rest = kLookupBits - length;
        for (int32_t tail = 0; tail < (1 << rest); ++tail) {
            uint32_t entry;
            if (s == 0)
                entry = kWhole | static_cast<uint32_t>(length);
            else if (s <= rest && s < 16)
                entry = static_cast<uint32_t>(extend(tail >> (rest - s), s)) << 16 | kWhole |
                        static_cast<uint32_t>(length + s);
            else
                entry = static_cast<uint32_t>(s) << 9 | static_cast<uint32_t>(length);
            lookup[static_cast<size_t>(code << rest | tail)] = entry;
        }
    }
};

// Reads the unstuffed scan data most significant bit first. `m_bits` valid bits sit at the top of `m_acc`;
// the bits below them are always the data's next bits, so a refill may OR in an overlapping load.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    void restartAt(size_t position)
    {
        m_pos = position;
        m_acc = 0;
        m_bits = 0;
    }
    // At least 57 valid bits afterwards; past the end of the data they are zeros.
    void refill()
    {
        if (m_pos + 8 <= m_size + kPadding) {
            uint64_t v;
            std::memcpy(&v, m_data + m_pos, 8);
            m_acc |= __builtin_bswap64(v) >> m_bits;
            m_pos += static_cast<size_t>(63 - m_bits) >> 3;
            m_bits |= 56;
        } else {
            while (m_bits <= 56) {
                m_pos++;
                m_bits += 8;
            }
        }
    }
    uint64_t peek() const { return m_acc; }
    void consume(int n)
    {
        m_acc <<= n;
        m_bits -= n;
    }
    int available() const { return m_bits; }
    // More bits were taken than the data holds.
    bool overran() const { return m_pos * 8 - static_cast<size_t>(m_bits) > m_size * 8; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint64_t m_acc = 0;
    int m_bits = 0;
};

// The next difference (T.81 H.1.2.2): a Huffman-coded bit count s, then s bits. False for an undefined code.
inline bool decodeDifference(BitReader& bits, const HuffmanTable& table, int32_t& difference)
{
    if (bits.available() < 32)
        bits.refill();
    uint64_t acc = bits.peek();
    uint32_t entry = table.lookup[acc >> (64 - kLookupBits)];
    if (entry & kWhole) {
        bits.consume(static_cast<int>(entry & 0xFF));
        difference = static_cast<int16_t>(entry >> 16);
        return true;
    }
    int length = static_cast<int>(entry & 0xFF);
    int s = static_cast<int>(entry >> 9 & 0x1F);
    if (!entry) {
        for (length = kLookupBits + 1;; ++length) {
            if (length > 16)
                return false;
            auto code = static_cast<int32_t>(acc >> (64 - length));
            if (code <= table.maxCode[length]) {
                int index = table.symbolOffset[length] + code;
                if (index < 0 || index >= table.symbolCount)
                    return false;
                s = table.symbols[static_cast<size_t>(index)];
                break;
            }
        }
    }
    bits.consume(length);
    if (s == 0) {
        difference = 0;
    } else if (s == 16) {
        difference = 32768;
    } else {
        difference = extend(static_cast<int32_t>(bits.peek() >> (64 - s)), s);
        bits.consume(s);
    }
    return true;
}

struct ScanComponent {
    int offset = 0; // the component's place among the samples of a pixel
    const HuffmanTable* table = nullptr;
};

enum class Status { Ok, BadCode, DataEnds };

// The predictor of T.81 table H.1 for selection values 1 to 7; 8 stands for the sample above (Rb), which
// starts every row but the first of a restart interval.
template <int Selection>
inline int32_t predict(int32_t ra, int32_t rb, int32_t rc)
{
    if constexpr (Selection == 1)
        return ra;
    else if constexpr (Selection == 2 || Selection == 8)
        return rb;
    else if constexpr (Selection == 3)
        return rc;
    else if constexpr (Selection == 4)
        return ra + rb - rc;
    else if constexpr (Selection == 5)
        return ra + ((rb - rc) >> 1);
    else if constexpr (Selection == 6)
        return rb + ((ra - rc) >> 1);
    else
        return (ra + rb) >> 1;
}

// Where a scan's samples go: `stride` samples per row, `step` per pixel (the frame's component count), and
// the scan's components.
template <typename T>
struct ScanTarget {
    T* samples;
    size_t stride;
    int step;
    std::array<ScanComponent, 3> scan;
    int count;
};

// Decodes pixels [x0, x1) of the row that starts at `row`. Samples wrap modulo 2^8 or 2^16 with their type.
// `Count` is the number of scan components when known at compile time (1), else 0.
template <typename T, int Selection, int Count>
Status decodeRun(BitReader& reader, const ScanTarget<T>& target, T* row, int x0, int x1)
{
    // Local copies, which the compiler may keep in registers: it need not store or reload them around every
    // sample written.
    BitReader bits = reader;
    const std::array<ScanComponent, 3> scan = target.scan;
    const int count = Count ? Count : target.count;
    const int step = target.step;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(target.stride);
    Status status = Status::Ok;
    for (int x = x0; x < x1 && status == Status::Ok; ++x) {
        T* pixel = row + static_cast<ptrdiff_t>(x) * step;
        for (int c = 0; c < count; ++c) {
            T* s = pixel + scan[static_cast<size_t>(c)].offset;
            int32_t ra = 0, rb = 0, rc = 0;
            if constexpr (Selection != 2 && Selection != 8)
                ra = s[-step];
            if constexpr (Selection != 1)
                rb = s[-stride];
            if constexpr (Selection >= 3 && Selection <= 6)
                rc = s[-stride - step];
            int32_t difference;
            if (!decodeDifference(bits, *scan[static_cast<size_t>(c)].table, difference)) {
                status = Status::BadCode;
                break;
            }
            *s = static_cast<T>(predict<Selection>(ra, rb, rc) + difference);
        }
    }
    reader = bits;
    return status;
}

template <typename T, int Selection>
Status decodeRunOf(BitReader& bits, const ScanTarget<T>& target, T* row, int x0, int x1)
{
    return target.count == 1 ? decodeRun<T, Selection, 1>(bits, target, row, x0, x1)
                             : decodeRun<T, Selection, 0>(bits, target, row, x0, x1);
}

template <typename T>
Status decodeRunWith(int selection, BitReader& bits, const ScanTarget<T>& target, T* row, int x0, int x1)
{
    switch (selection) {
    case 2: return decodeRunOf<T, 2>(bits, target, row, x0, x1);
    case 3: return decodeRunOf<T, 3>(bits, target, row, x0, x1);
    case 4: return decodeRunOf<T, 4>(bits, target, row, x0, x1);
    case 5: return decodeRunOf<T, 5>(bits, target, row, x0, x1);
    case 6: return decodeRunOf<T, 6>(bits, target, row, x0, x1);
    case 7: return decodeRunOf<T, 7>(bits, target, row, x0, x1);
    case 8: return decodeRunOf<T, 8>(bits, target, row, x0, x1);
    default: return decodeRunOf<T, 1>(bits, target, row, x0, x1);
    }
}

class LosslessJpegDecoder {
public:
    LosslessJpegDecoder(std::span<uint16_t> buffer16, std::span<uint8_t> buffer8, MessageSink& messages)
        : m_buffer16(buffer16), m_buffer8(buffer8), m_messages(messages)
    {
    }

    bool decode(std::span<const uint8_t> stream);

private:
    bool fail(const std::string& text)
    {
        m_messages.information(text);
        return false;
    }
    bool readFrameHeader(const uint8_t* segment, size_t length);
    // Chooses the buffer for the frame's precision and checks that the frame fills it exactly.
    bool prepareBuffer();
    bool readHuffmanTables(const uint8_t* segment, size_t length);
    // Decodes the scan whose header is `segment` and whose data starts at `position`; `position` becomes the
    // place of the marker after the data.
    bool readScan(const uint8_t* segment, size_t length, std::span<const uint8_t> stream, size_t& position);
    template <typename T>
    Status decodeScan(T* samples, const std::array<ScanComponent, 3>& scan, int scanCount, int selection,
                      int pointTransform);

    std::span<uint16_t> m_buffer16;
    std::span<uint8_t> m_buffer8;
    MessageSink& m_messages;

    bool m_frameSeen = false;
    int m_precision = 0;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<int> m_components; // component identifiers, in frame order
    std::vector<bool> m_decoded; // by component
    bool m_words = false;        // samples go to the 16-bit buffer
    std::array<HuffmanTable, 4> m_tables{};
    int m_restartInterval = 0;
    std::vector<uint8_t> m_data;        // the current scan's data without stuffing and restart markers
    std::vector<size_t> m_restarts;     // where each restart interval after the first begins in m_data
};

bool LosslessJpegDecoder::decode(std::span<const uint8_t> stream)
{
    const uint8_t* d = stream.data();
    size_t n = stream.size();
    if (n < 32)
        return fail(kNotJpeg);
    // The start-of-image marker is taken as read.
    size_t pos = 2;
    while (pos < n) {
        if (d[pos] != 0xFF)
            return fail(kNotJpeg);
        if (pos + 1 >= n)
            break;
        uint8_t marker = d[pos + 1];
        if (marker == 0xFF) { // a fill byte before a marker
            pos += 1;
            continue;
        }
        pos += 2;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9)
            break;
        if (pos + 2 > n)
            return fail(kNotJpeg);
        size_t length = be16(d + pos);
        if (length < 2 || pos + length > n)
            return fail(kNotJpeg);
        const uint8_t* segment = d + pos + 2;
        size_t segmentLength = length - 2;
        pos += length;
        if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (marker != 0xC3 || !readFrameHeader(segment, segmentLength))
                return fail(kNotLossless);
            if (!prepareBuffer())
                return false;
        } else if (marker == 0xC4) {
            if (!readHuffmanTables(segment, segmentLength))
                return false;
        } else if (marker == 0xDD) {
            if (segmentLength < 2)
                return fail(kNotJpeg);
            m_restartInterval = be16(segment);
        } else if (marker == 0xDA) {
            if (!readScan(segment, segmentLength, stream, pos))
                return false;
            if (std::all_of(m_decoded.begin(), m_decoded.end(), [](bool b) { return b; }))
                return true;
        }
    }
    return m_frameSeen ? fail(UiText(9584, kDataEnds)) : fail(kNotJpeg);
}

bool LosslessJpegDecoder::readFrameHeader(const uint8_t* segment, size_t length)
{
    if (m_frameSeen || length < 6)
        return false;
    m_precision = segment[0];
    m_rows = be16(segment + 1);
    m_columns = be16(segment + 3);
    int count = segment[5];
    if ((count != 1 && count != 3) || length < 6 + 3 * static_cast<size_t>(count) || m_precision < 2 ||
        m_precision > 16 || m_rows == 0 || m_columns == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = segment + 6 + 3 * i;
        m_components.push_back(c[0]);
        // Sampling factors shape the units of interleaved scans; DICOM frames sample every component alike.
        if (count > 1 && c[1] != 0x11)
            return false;
    }
    m_decoded.assign(static_cast<size_t>(count), false);
    m_frameSeen = true;
    return true;
}

bool LosslessJpegDecoder::prepareBuffer()
{
    int count = static_cast<int>(m_components.size());
    size_t samples = static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns) * static_cast<size_t>(count);
    m_words = m_precision > 8 || m_buffer8.empty();
    if ((m_words ? m_buffer16.size() : m_buffer8.size()) != samples) {
        const std::string values[] = {std::to_string(m_columns), std::to_string(m_rows), std::to_string(count),
                                      std::to_string(m_precision)};
        m_messages.information(count == 1
            ? UiText(9568, "Lossless JPEG decoding error: the frame of %1 x %2 pixels, %3 sample per pixel, %4 bits, does not match the image.",
                     {values[0], values[1], values[2], values[3]})
            : UiText(9642, "Lossless JPEG decoding error: the frame of %1 x %2 pixels, %3 samples per pixel, %4 bits, does not match the image.",
                     {values[0], values[1], values[2], values[3]}));
        return false;
    }
    if (m_words)
        std::fill(m_buffer16.begin(), m_buffer16.end(), 0);
    else
        std::fill(m_buffer8.begin(), m_buffer8.end(), 0);
    return true;
}

bool LosslessJpegDecoder::readHuffmanTables(const uint8_t* segment, size_t length)
{
    size_t p = 0;
    while (length - p > 17) {
        int id = segment[p] & 0x0F;
        const uint8_t* counts = segment + p + 1;
        size_t total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        if (total > 17 || id > 3 || p + 17 + total > length) {
            m_messages.information(kTableCorrupted);
            return fail(kNotJpeg);
        }
        const uint8_t* values = counts + 16;
        if (std::any_of(values, values + total, [](uint8_t v) { return v > 16; })) {
            m_messages.information(kSizeArrayCorrupted);
            return fail(kNotJpeg);
        }
        m_tables[static_cast<size_t>(id)].define(counts, values);
        p += 17 + total;
    }
    return true;
}

bool LosslessJpegDecoder::readScan(const uint8_t* segment, size_t length, std::span<const uint8_t> stream,
                                   size_t& position)
{
    if (!m_frameSeen || length < 1)
        return fail(kNotJpeg);
    int count = segment[0];
    if (count < 1 || count > static_cast<int>(m_components.size()) || length < 4 + 2 * static_cast<size_t>(count))
        return fail(kNotJpeg);
    const HuffmanTable* fallback = nullptr;
    for (const auto& t : m_tables) {
        if (t.defined) {
            fallback = &t;
            break;
        }
    }
    if (!fallback)
        return fail(kNoTables);
    std::array<ScanComponent, 3> scan{};
    for (int i = 0; i < count; ++i) {
        int id = segment[1 + 2 * i];
        auto it = std::find(m_components.begin(), m_components.end(), id);
        if (it == m_components.end())
            return fail(kNotJpeg);
        const HuffmanTable& table = m_tables[static_cast<size_t>(segment[2 + 2 * i] >> 4 & 3)];
        scan[static_cast<size_t>(i)] = {static_cast<int>(it - m_components.begin()), table.defined ? &table : fallback};
    }
    const uint8_t* tail = segment + 1 + 2 * count;
    int selection = tail[0];
    int pointTransform = tail[2] & 0x0F;
    if (pointTransform >= m_precision)
        return fail(kNotLossless);

    // Takes the scan data out of its stuffing (T.81 F.1.2.3): 0xFF 0x00 is a data byte 0xFF, a restart marker
    // starts the next interval, 0xFF fill bytes may precede a marker, and any other marker ends the scan.
    const uint8_t* d = stream.data();
    size_t n = stream.size();
    size_t pos = position;
    m_data.clear();
    m_restarts.clear();
    while (pos < n) {
        const void* ff = std::memchr(d + pos, 0xFF, n - pos);
        size_t stop = ff ? static_cast<size_t>(static_cast<const uint8_t*>(ff) - d) : n;
        m_data.insert(m_data.end(), d + pos, d + stop);
        pos = stop;
        if (pos + 1 >= n) {
            pos = n;
            break;
        }
        uint8_t next = d[pos + 1];
        if (next == 0x00) {
            m_data.push_back(0xFF);
            pos += 2;
        } else if (next >= 0xD0 && next <= 0xD7) {
            m_restarts.push_back(m_data.size());
            pos += 2;
        } else if (next == 0xFF) {
            pos += 1;
        } else {
            break;
        }
    }
    position = pos;
    size_t dataSize = m_data.size();
    m_data.resize(dataSize + kPadding, 0);
    Status status = m_words ? decodeScan(m_buffer16.data(), scan, count, selection, pointTransform)
                            : decodeScan(m_buffer8.data(), scan, count, selection, pointTransform);
    if (status == Status::BadCode)
        return fail(UiText(9583, kBadCode));
    if (status == Status::DataEnds)
        return fail(UiText(9584, kDataEnds));
    for (int i = 0; i < count; ++i)
        m_decoded[static_cast<size_t>(scan[static_cast<size_t>(i)].offset)] = true;
    return true;
}

template <typename T>
Status LosslessJpegDecoder::decodeScan(T* samples, const std::array<ScanComponent, 3>& scan, int scanCount,
                                       int selection, int pointTransform)
{
    const int step = static_cast<int>(m_components.size());
    const size_t columns = static_cast<size_t>(m_columns);
    const ScanTarget<T> target{samples, columns * static_cast<size_t>(step), step, scan, scanCount};
    const size_t total = static_cast<size_t>(m_rows) * columns;
    // A restart interval counts units of one pixel: a sample of every component of the scan.
    const size_t interval = m_restartInterval > 0 ? static_cast<size_t>(m_restartInterval) : total;
    const int32_t first = 1 << (m_precision - pointTransform - 1);
    BitReader bits(m_data.data(), m_data.size() - kPadding);
    size_t restart = 0;

    for (size_t pixel = 0; pixel < total;) {
        if (pixel > 0) {
            if (restart >= m_restarts.size())
                return Status::DataEnds;
            bits.restartAt(m_restarts[restart++]);
        }
        const size_t end = std::min(total, pixel + interval);
        // T.81 H.1.2.1: the first pixel of an interval is predicted from 2^(P - Pt - 1), the rest of its first
        // row from the left; later rows start from the sample above and go on with the selected predictor.
        size_t y = pixel / columns;
        int x = static_cast<int>(pixel % columns);
        T* row = samples + y * target.stride;
        for (int c = 0; c < scanCount; ++c) {
            int32_t difference;
            if (!decodeDifference(bits, *scan[static_cast<size_t>(c)].table, difference))
                return Status::BadCode;
            row[x * step + scan[static_cast<size_t>(c)].offset] = static_cast<T>(first + difference);
        }
        int rowEnd = static_cast<int>(std::min(end, (y + 1) * columns) - y * columns);
        Status status = decodeRunWith(1, bits, target, row, x + 1, rowEnd);
        for (pixel = (y + 1) * columns; status == Status::Ok && pixel < end; pixel += columns) {
            if (bits.overran())
                return Status::DataEnds;
            row += target.stride;
            int x1 = static_cast<int>(std::min(end - pixel, columns));
            status = decodeRunWith(8, bits, target, row, 0, 1);
            if (status == Status::Ok)
                status = decodeRunWith(selection, bits, target, row, 1, x1);
        }
        if (status != Status::Ok)
            return status;
        if (bits.overran())
            return Status::DataEnds;
        pixel = end;
    }

    if (pointTransform > 0) {
        for (size_t i = 0; i < total; ++i)
            for (int c = 0; c < scanCount; ++c) {
                T& s = samples[i * static_cast<size_t>(step) + static_cast<size_t>(scan[static_cast<size_t>(c)].offset)];
                s = static_cast<T>(s << pointTransform);
            }
    }
    return Status::Ok;
}

} // namespace

bool DecodeLosslessJpeg(std::span<const uint8_t> stream, std::span<uint16_t> buffer16, std::span<uint8_t> buffer8,
                        MessageSink& messages)
{
    LosslessJpegDecoder decoder(buffer16, buffer8, messages);
    return decoder.decode(stream);
}

bool DecodeLosslessJpeg(const RandomAccessFile& file, std::span<uint16_t> buffer16, std::span<uint8_t> buffer8,
                        int64_t position, int64_t size, MessageSink& messages)
{
    std::vector<uint8_t> stream = file.readRange(position, size);
    return DecodeLosslessJpeg(stream, buffer16, buffer8, messages);
}
