#include "frame/core/HeaderElementCount.h"

#include "imagefiles/DicomVr.h"
#include "imagefiles/WindowedFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItem = 0xE000;
constexpr uint16_t kItemEnd = 0xE00D;
constexpr uint16_t kSequenceEnd = 0xE0DD;
constexpr uint64_t kOpen = UINT64_MAX; // a level of undefined length: its delimiter ends it

// The bytes of the header one after the other: the file's, or those inflated from it. A few bytes read can be
// put back, to be read again.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Exactly `count` bytes; false at the end.
    bool read(uint8_t* out, size_t count)
    {
        size_t got = std::min(count, m_back.size());
        std::copy_n(m_back.begin(), got, out);
        m_back.erase(m_back.begin(), m_back.begin() + static_cast<std::ptrdiff_t>(got));
        while (got < count) {
            const size_t n = fill(out + got, count - got);
            if (n == 0)
                return false;
            got += n;
        }
        m_position += count;
        return true;
    }
    // Passes `count` bytes; false when the end comes first.
    bool skip(uint64_t count)
    {
        const uint64_t back = std::min<uint64_t>(count, m_back.size());
        m_back.erase(m_back.begin(), m_back.begin() + static_cast<std::ptrdiff_t>(back));
        if (!pass(count - back))
            return false;
        m_position += count;
        return true;
    }
    // The bytes just read, to be read again.
    void putBack(const uint8_t* bytes, size_t count)
    {
        unread(bytes, count);
        m_position -= count;
    }
    uint64_t position() const { return m_position; }
    // The bytes cannot be read as they should (a broken deflated stream).
    bool broken() const { return m_broken; }

protected:
    // Up to `count` bytes; 0 at the end.
    virtual size_t fill(uint8_t* out, size_t count) = 0;
    virtual bool pass(uint64_t count) = 0;
    virtual void unread(const uint8_t* bytes, size_t count) { m_back.insert(m_back.begin(), bytes, bytes + count); }
    bool m_broken = false;

private:
    std::vector<uint8_t> m_back;
    uint64_t m_position = 0;
};

class FileBytes final : public ByteStream {
public:
    explicit FileBytes(WindowedFile& file) : m_file(file) {}

protected:
    size_t fill(uint8_t* out, size_t count) override
    {
        return static_cast<size_t>(m_file.read(out, static_cast<int64_t>(count)));
    }
    bool pass(uint64_t count) override
    {
        if (count > static_cast<uint64_t>(m_file.size() - m_file.position()))
            return false;
        m_file.skip(static_cast<int64_t>(count));
        return true;
    }
    // The file is where the bytes were: a stream that follows it (the deflated data set) starts there.
    void unread(const uint8_t*, size_t count) override { m_file.seek(m_file.position() - static_cast<int64_t>(count)); }

private:
    WindowedFile& m_file;
};

// The data set of Deflated Explicit VR Little Endian: the rest of the file, deflated without a zlib header.
class InflatedBytes final : public ByteStream {
public:
    explicit InflatedBytes(WindowedFile& file) : m_file(file)
    {
        m_ready = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
        m_broken = !m_ready;
    }
    ~InflatedBytes() override
    {
        if (m_ready)
            inflateEnd(&m_z);
    }

protected:
    size_t fill(uint8_t* out, size_t count) override
    {
        if (!m_ready || m_ended)
            return 0;
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(std::min<size_t>(count, 1 << 20));
        while (m_z.avail_out > 0 && !m_ended) {
            if (m_z.avail_in == 0) {
                const int64_t n = m_file.read(m_input.data(), static_cast<int64_t>(m_input.size()));
                if (n <= 0) {
                    m_ended = true; // the stream is cut short: what came is what there is
                    break;
                }
                m_z.next_in = m_input.data();
                m_z.avail_in = static_cast<uInt>(n);
            }
            const int result = inflate(&m_z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                m_ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                m_ended = true;
                m_broken = true;
            }
        }
        return static_cast<size_t>(m_z.next_out - out);
    }
    bool pass(uint64_t count) override
    {
        std::array<uint8_t, 1 << 16> scratch;
        while (count > 0) {
            const size_t n = fill(scratch.data(), static_cast<size_t>(std::min<uint64_t>(count, scratch.size())));
            if (n == 0)
                return false;
            count -= n;
        }
        return true;
    }

private:
    WindowedFile& m_file;
    z_stream m_z{};
    std::array<uint8_t, 1 << 16> m_input;
    bool m_ready = false;
    bool m_ended = false;
};

// How the elements of a data set are written.
struct Encoding {
    bool implicitVr = false;
    bool littleEndian = true;
    bool deflated = false;
};

Encoding encodingOf(std::string_view syntax)
{
    while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' '))
        syntax.remove_suffix(1);
    if (syntax == "1.2.840.10008.1.2")
        return {.implicitVr = true};
    if (syntax == "1.2.840.10008.1.2.2")
        return {.littleEndian = false};
    if (syntax == "1.2.840.10008.1.2.1.99")
        return {.deflated = true};
    return {};
}

bool isLetter(uint8_t c)
{
    return c >= 'A' && c <= 'Z';
}

uint32_t number(const uint8_t* bytes, int count, bool littleEndian)
{
    return static_cast<uint32_t>(NumberFromBytes(bytes, count, littleEndian));
}

// The encoding of a data set without file meta information, from its first element, as DCMTK guesses it:
// explicit when a VR follows the tag, big endian when the group reads as one of the low groups byte-swapped.
std::optional<Encoding> guessEncoding(ByteStream& bytes)
{
    uint8_t head[6];
    if (!bytes.read(head, sizeof head))
        return std::nullopt;
    bytes.putBack(head, sizeof head);
    const bool explicitVr = isLetter(head[4]) && isLetter(head[5]);
    const bool bigEndian = head[0] == 0 && head[1] != 0;
    if (bigEndian && !explicitVr)
        return std::nullopt;
    return Encoding{.implicitVr = !explicitVr, .littleEndian = !bigEndian};
}

// One level of the walk: the elements of the data set or of an item, the items of a sequence, or the fragments
// of encapsulated pixel data.
struct Level {
    enum Kind { Elements, Items, Fragments } kind = Elements;
    uint64_t end = kOpen;
    bool implicitVr = false;
    bool littleEndian = true;
    bool item = false; // elements of an item, ended by an item delimiter when of undefined length
};

// The walk over one stream of elements.
class Walk {
public:
    // With `metaOnly` the walk ends before the first top-level element of a group other than 0002.
    Walk(ByteStream& bytes, Level top, uint64_t stopAfter, uint64_t counted, bool metaOnly)
        : m_bytes(bytes), m_stopAfter(stopAfter), m_count(counted), m_metaOnly(metaOnly)
    {
        m_levels.push_back(top);
    }

    // The Transfer Syntax UID of the file meta information; empty when it has none.
    const std::string& syntax() const { return m_syntax; }
    // The meta walk ended at the data set (not at the end of the file).
    bool metDataSet() const { return m_metDataSet; }

    std::optional<HeaderElementCount> run()
    {
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.end != kOpen && m_bytes.position() >= level.end) {
                if (m_bytes.position() > level.end)
                    return std::nullopt; // an element runs past the end of its item or sequence
                m_levels.pop_back();
                continue;
            }
            uint8_t tag[4];
            if (!m_bytes.read(tag, sizeof tag))
                break; // the end of the file (or of what it holds)
            const uint16_t group = static_cast<uint16_t>(number(tag, 2, level.littleEndian));
            const uint16_t element = static_cast<uint16_t>(number(tag + 2, 2, level.littleEndian));
            if (m_metaOnly && m_levels.size() == 1 && group != 0x0002) {
                m_bytes.putBack(tag, sizeof tag);
                m_metDataSet = true;
                break;
            }
            const bool ok = group == kItemGroup ? delimiter(element) : this->element(group, element);
            if (!ok)
                return std::nullopt;
            if (m_count > m_stopAfter)
                return HeaderElementCount{m_count, false};
        }
        if (m_bytes.broken())
            return std::nullopt;
        return HeaderElementCount{m_count, true};
    }

private:
    bool readLength(int count, bool littleEndian, uint32_t& length)
    {
        uint8_t bytes[4];
        if (!m_bytes.read(bytes, static_cast<size_t>(count)))
            return false;
        length = number(bytes, count, littleEndian);
        return true;
    }

    // An item, an item delimiter or a sequence delimiter.
    bool delimiter(uint16_t element)
    {
        const Level level = m_levels.back();
        uint32_t length = 0;
        if (!readLength(4, level.littleEndian, length))
            return true; // cut short: the end
        switch (element) {
        case kItem:
            if (level.kind == Level::Fragments) {
                if (length == kUndefinedLength)
                    return false;
                m_bytes.skip(length);
                return true;
            }
            if (level.kind != Level::Items)
                return false;
            m_levels.push_back({Level::Elements, length == kUndefinedLength ? kOpen : m_bytes.position() + length,
                level.implicitVr, level.littleEndian, true});
            return true;
        case kItemEnd:
            if (level.kind != Level::Elements || !level.item)
                return false;
            m_levels.pop_back();
            return true;
        case kSequenceEnd:
            if (level.kind == Level::Elements)
                return false;
            m_levels.pop_back();
            return true;
        default:
            return false;
        }
    }

    bool element(uint16_t group, uint16_t element)
    {
        const Level level = m_levels.back();
        if (level.kind != Level::Elements)
            return false; // a sequence holds items only
        std::string vr;
        uint32_t length = 0;
        if (level.implicitVr) {
            if (!readLength(4, level.littleEndian, length))
                return true;
        } else {
            uint8_t code[2];
            if (!m_bytes.read(code, 2))
                return true;
            vr.assign(reinterpret_cast<const char*>(code), 2);
            if (!IsKnownVr(vr))
                return false; // DCMTK's guess of its length is not ours to make
            if (VrHasLongLength(vr)) {
                uint8_t reserved[2];
                if (!m_bytes.read(reserved, 2) || !readLength(4, level.littleEndian, length))
                    return true;
            } else if (!readLength(2, level.littleEndian, length)) {
                return true;
            }
        }
        ++m_count;
        const bool pixelData = group == 0x7FE0 && element == 0x0010;
        bool sequence = vr == "SQ" || (length == kUndefinedLength && !pixelData && (vr == "UN" || level.implicitVr));
        if (!sequence && level.implicitVr && !pixelData && length != kUndefinedLength && length >= 8 &&
            group % 2 == 0) {
            // Without a VR a sequence of defined length shows itself by its first item. DCMTK knows a standard
            // element's VR from its dictionary; a private one of defined length it takes as one value.
            uint8_t first[4];
            if (m_bytes.read(first, sizeof first)) {
                m_bytes.putBack(first, sizeof first);
                sequence = number(first, 2, level.littleEndian) == kItemGroup &&
                           number(first + 2, 2, level.littleEndian) == kItem;
            }
        }
        if (sequence) {
            // The items of a UN sequence are Implicit VR Little Endian, whatever the data set's encoding.
            const bool unknown = vr == "UN";
            m_levels.push_back({Level::Items, length == kUndefinedLength ? kOpen : m_bytes.position() + length,
                unknown || level.implicitVr, unknown || level.littleEndian, false});
            return true;
        }
        if (length == kUndefinedLength) {
            if (!pixelData)
                return false;
            m_levels.push_back({Level::Fragments, kOpen, level.implicitVr, level.littleEndian, false});
            return true;
        }
        if (m_levels.size() == 1 && group == 0x0002 && element == 0x0010 && length <= 64) {
            std::string syntax(length, '\0');
            if (m_bytes.read(reinterpret_cast<uint8_t*>(syntax.data()), length))
                m_syntax = syntax;
            return true;
        }
        m_bytes.skip(length); // a value that passes the end of the file ends the walk with it
        return true;
    }

    std::vector<Level> m_levels;
    ByteStream& m_bytes;
    uint64_t m_stopAfter;
    uint64_t m_count;
    bool m_metaOnly;
    bool m_metDataSet = false;
    std::string m_syntax;
};

} // namespace

std::optional<HeaderElementCount> CountHeaderElements(const std::string& path, uint64_t stopAfter)
{
    WindowedFile file;
    if (!file.open(path))
        return std::nullopt;
    uint8_t preamble[132];
    if (file.read(preamble, sizeof preamble) != sizeof preamble || std::memcmp(preamble + 128, "DICM", 4) != 0)
        file.seek(0); // a data set without the preamble
    FileBytes bytes(file);
    // The file meta information: the elements of group 0002 at the start, Explicit VR Little Endian.
    Walk meta(bytes, {Level::Elements, kOpen, false, true, false}, stopAfter, 0, true);
    const std::optional<HeaderElementCount> counted = meta.run();
    if (!counted || !counted->whole || !meta.metDataSet())
        return counted;
    const std::optional<Encoding> encoding = meta.syntax().empty() ? guessEncoding(bytes) : encodingOf(meta.syntax());
    if (!encoding)
        return std::nullopt;
    const Level dataSet{Level::Elements, kOpen, encoding->implicitVr, encoding->littleEndian, false};
    if (!encoding->deflated)
        return Walk(bytes, dataSet, stopAfter, counted->elements, false).run();
    InflatedBytes inflated(file);
    return Walk(inflated, dataSet, stopAfter, counted->elements, false).run();
}
