/*
 * Decodes compressed pixel data into buffers sized by the caller: DICOM RLE, segmented palettes,
 * GE Genesis difference coding, lossy 8- and 12-bit JPEG, and JPEG 2000. Each public decoder reads
 * its fragment from a RandomAccessFile by position and size, decodes it in memory and writes only
 * into the span it is given. The span's size fixes the expected pixel count, and data that does
 * not match is reported through the MessageSink with a false return. JPEG goes through JPEG_IO,
 * JPEG 2000 through OpenJPEG with an in-memory stream, and the rest is decoded here.
 */
#include "imagefiles/decompress.h"

#include "imagefiles/ColourPalette.h"
#include "platform/UiText.h"

#include "imagefiles/JPEG_IO.h"
#include "imagefiles/OpenJpegCoding.h"
#include "platform/Numbers.h"

#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kRleEnds[] = "RLE decoding error: the data ends before the frame is complete.";
constexpr char kBadOpcode[] = "File corrupted: Invalid segemented palette color opcode: ";
constexpr char kBadIndirect[] =
    "File corrupted: an indirect segmented palette color segment refers to itself or to another indirect segment.";
constexpr char kGenesisError[] = "Error with GE Genesis compression.";

// Reads four bytes as one little-endian unsigned number, the order of the RLE header's fields.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// ---- DICOM RLE --------------------------------------------------------------------------------------------

// Unpacks one PackBits segment (PS3.5 G.3.1) into `out`; returns how many bytes were written. Bytes beyond
// `out` are dropped.
size_t unpackSegment(std::span<const uint8_t> in, std::span<uint8_t> out)
{
    const uint8_t* src = in.data();
    const uint8_t* const srcEnd = src + in.size();
    uint8_t* dst = out.data();
    uint8_t* const dstEnd = dst + out.size();
    // While every run fits whole with room to spare, each is copied or filled as a block of 128 bytes, the
    // longest run: fixed-size copies cost a few vector moves; the bytes past the run are written over by the
    // runs that follow.
    while (srcEnd - src > 129 && dstEnd - dst >= 128) {
        int control = static_cast<int8_t>(*src++);
        if (control >= 0) {
            std::memcpy(dst, src, 128);
            // Example: control 4 is a literal run of 5 bytes; the other 123 bytes copied are
            // overwritten by later runs or lie past the returned length.
            dst += control + 1;
            src += control + 1;
        } else if (control != -128) {
            std::memset(dst, *src++, 128);
            dst += 1 - control;
        }
    }
    // Near either end each run is cut to what remains of both the input and the output.
    while (dst < dstEnd && src < srcEnd) {
        int control = static_cast<int8_t>(*src++);
        if (control >= 0) {
            size_t run = std::min({static_cast<size_t>(control) + 1, static_cast<size_t>(srcEnd - src),
                                   static_cast<size_t>(dstEnd - dst)});
            std::memcpy(dst, src, run);
            // The source moves past the whole literal run even when the output cut the copy short.
            src += std::min<ptrdiff_t>(control + 1, srcEnd - src);
            dst += run;
        } else if (control != -128) {
            if (src >= srcEnd)
                break;
            size_t run = std::min(static_cast<size_t>(1 - control), static_cast<size_t>(dstEnd - dst));
            std::memset(dst, *src++, run);
            dst += run;
        }
    }
    // The count lets the caller tell a segment that filled its plane from one that ran out early.
    return static_cast<size_t>(dst - out.data());
}

// Unpacks the `count` segments of an RLE fragment into consecutive planes of `plane` bytes in `out`.
bool unpackRle(std::span<const uint8_t> fragment, int count, std::span<uint8_t> out, size_t plane,
               MessageSink& messages)
{
    // The RLE header is 64 bytes: a segment count followed by 15 offsets.
    if (fragment.size() < 64) {
        messages.information(UiText(9561, kRleEnds));
        return false;
    }
    uint32_t segments = le32(fragment.data());
    // The count must equal what the caller's layout needs: one for 8-bit grey, three for 8-bit
    // RGB, and two per sample for 16 bits.
    if (segments != static_cast<uint32_t>(count)) {
        messages.information(UiText(9562, "RLE decoding error: the frame holds %1 segments where the image needs %2.",
            {std::to_string(segments), std::to_string(count)}));
        return false;
    }
    for (int s = 0; s < count; ++s) {
        size_t begin = le32(fragment.data() + 4 + 4 * s);
        // A segment ends where the next one starts, the last one at the end of the fragment.
        size_t end = fragment.size();
        if (s + 1 < count) {
            size_t next = le32(fragment.data() + 8 + 4 * s);
            // A next offset that does not lie after this start and inside the fragment is ignored,
            // and the fragment's end stays the limit.
            if (next > begin && next < end)
                end = next;
        }
        std::span<uint8_t> target = out.subspan(static_cast<size_t>(s) * plane, plane);
        // A segment must start after the header and yield at least a whole plane; extra bytes were
        // already dropped by unpackSegment.
        if (begin < 64 || begin >= end || unpackSegment(fragment.subspan(begin, end - begin), target) < plane) {
            messages.information(UiText(9561, kRleEnds));
            return false;
        }
    }
    return true;
}

// ---- Segmented palettes -----------------------------------------------------------------------------------

class PaletteExpander {
public:
    // Segments of values of `entryBytes` bytes (1 or 2) in the given byte order.
    PaletteExpander(std::span<const uint8_t> data, int entryBytes, bool littleEndian, std::span<uint16_t> entries,
                    MessageSink& messages)
        : m_data(data), m_bytes(entryBytes == 1 ? 1 : 2), m_little(littleEndian), m_values(data.size() / m_bytes),
          m_entries(entries), m_messages(messages)
    {
    }

    // Expands segments from value `w` on, at most `limit` of them; inside an indirect segment no further
    // indirect segment is followed, which also ends every loop of references.
    bool expand(size_t w, size_t limit, bool indirect)
    {
        // The loop stops after `limit` segments, at the end of the data, or once every entry is
        // written; written() tells the caller how far it got.
        for (size_t done = 0; done < limit && w < m_values && m_written < m_entries.size(); ++done) {
            uint16_t opcode = value(w);
            if (opcode == 0) { // discrete: n entries follow
                size_t n = value(w + 1);
                for (size_t i = 0; i < n && w + 2 + i < m_values && m_written < m_entries.size(); ++i)
                    m_entries[m_written++] = value(w + 2 + i);
                // w may pass m_values here; value() then reads 0 and the loop condition ends the
                // walk.
                w += 2 + n;
            } else if (opcode == 1) { // linear: n entries from the last one to y1
                int n = value(w + 1);
                // A linear segment starts from the last entry written, or from 0 when there is
                // none; for example, last 100, n 4 and y1 200 write 125, 150, 175, 200.
                int y0 = m_written ? m_entries[m_written - 1] : 0;
                int y1 = value(w + 2);
                for (int l = 1; l <= n && m_written < m_entries.size(); ++l)
                    m_entries[m_written++] = static_cast<uint16_t>(
                        y0 + RoundToInt32(static_cast<double>(l) * (y1 - y0) / n));
                w += 3;
            } else if (opcode == 2) { // indirect: n segments found at a byte offset into the same data
                size_t n = value(w + 1);
                // The offset is 32 bits: two 16-bit words, the low one first (four bytes for 8-bit values).
                size_t offset;
                if (m_bytes == 2) {
                    // Example: the words 0x0010 and then 0x0001 give a byte offset of 0x10010.
                    offset = size_t{value(w + 2)} | size_t{value(w + 3)} << 16;
                } else {
                    const auto b = [this, w](size_t i) { return size_t{value(w + 2 + i)}; };
                    offset = m_little ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                                      : b(1) | b(0) << 8 | b(3) << 16 | b(2) << 24;
                }
                if (indirect) {
                    m_messages.information(UiText(9567, kBadIndirect));
                    return false;
                }
                // The offset counts bytes, so it is divided by the value size to find the first
                // value of the referenced segments.
                if (!expand(offset / m_bytes, n, true))
                    return false;
                // An indirect segment spans the opcode, n and the offset: four 16-bit values, or
                // two values plus four bytes for 8-bit values.
                w += m_bytes == 2 ? 4 : 6;
            } else {
                m_messages.information(kBadOpcode + std::to_string(opcode));
                return false;
            }
        }
        return true;
    }
    size_t written() const { return m_written; }

private:
    // Values past the end read as 0: they only end a segment early.
    uint16_t value(size_t i) const
    {
        // Reading 0 past the end lets the segment loops run off the data and stop there.
        if (i >= m_values)
            return 0;
        if (m_bytes == 1)
            return m_data[i];
        const uint8_t first = m_data[2 * i], second = m_data[2 * i + 1];
        // m_values is data.size() / 2 here, so 2 * i + 1 lies inside the data.
        return static_cast<uint16_t>(m_little ? first | second << 8 : first << 8 | second);
    }

    std::span<const uint8_t> m_data;
    size_t m_bytes;
    bool m_little;
    size_t m_values;
    std::span<uint16_t> m_entries;
    MessageSink& m_messages;
    size_t m_written = 0;
};

// ---- GE Genesis -------------------------------------------------------------------------------------------

// Hands out the compressed bytes one by one; past their end it hands out 0 and remembers that it ran out.
class ByteStream {
public:
    explicit ByteStream(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint8_t next()
    {
        if (m_pos < m_bytes.size())
            return m_bytes[m_pos++];
        // Callers check exhausted() once after decoding rather than after each byte.
        m_exhausted = true;
        return 0;
    }
    bool exhausted() const { return m_exhausted; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_exhausted = false;
};

// One sample: a byte below 0x80 adds a signed 7-bit difference, 0x80 to 0xBF with the next byte a signed 14-bit
// difference, 0xC0 and above is followed by the new value itself, high byte first.
inline uint16_t genesisSample(ByteStream& in, uint16_t value)
{
    uint8_t b = in.next();
    if (b < 0x80)
        return static_cast<uint16_t>(value + ((b & 0x40) ? b - 0x80 : b));
    if (b >= 0xC0) {
        uint8_t high = in.next();
        return static_cast<uint16_t>(high << 8 | in.next());
    }
    // Example: the bytes 0xBF 0xFF give 0x3FFF, whose bit 13 makes it -1.
    int difference = (b & 0x3F) << 8 | in.next();
    if (difference & 0x2000)
        difference -= 0x4000;
    return static_cast<uint16_t>(value + difference);
}

// ---- Lossy JPEG -------------------------------------------------------------------------------------------

// `channels` 3: R, G, B per pixel; 1: grey (the red samples of a colour JPEG).
bool decodeJpegFrame(const RandomAccessFile& file, std::span<uint8_t> out, int channels, int64_t position,
                     int64_t size, MessageSink& messages, bool quietOtherSize = false)
{
    std::vector<uint8_t> fragment = file.readRange(position, size);
    JpegBitmap bitmap;
    std::string error;
    // The output size fixes the pixel count; for example, a 512 x 512 RGB buffer of 786432 bytes
    // expects 262144 pixels.
    const size_t expected = out.size() / static_cast<size_t>(channels);
    // Grey asks for the image's own channels (0) and picks from colour below. A quiet decode
    // passes 0 as the expected size, so a picture of another size is decoded rather than refused
    // with a message.
    if (!DecodeJpegToBitmap(bitmap, fragment, channels == 3 ? 3 : 0, 0, quietOtherSize ? 0 : expected, error)) {
        messages.information(UiText(9560, "JPEG decoding error: %1.", {error}));
        return false;
    }
    if (static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) != expected)
        return false; // only a quiet decode gets here
    if (bitmap.channels == channels) {
        std::copy(bitmap.pixels.begin(), bitmap.pixels.end(), out.begin());
    } else {
        // k counts pixels here, and the bitmap holds three bytes per pixel.
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = bitmap.pixels[3 * k];
    }
    return true;
}

// ---- JPEG 2000 --------------------------------------------------------------------------------------------

struct MemoryStream {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

OPJ_SIZE_T streamRead(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    size_t n = std::min(static_cast<size_t>(bytes), s->data.size() - s->pos);
    // Returning (OPJ_SIZE_T)-1 is how a read callback tells OpenJPEG that the stream has ended.
    if (n == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(buffer, s->data.data() + s->pos, n);
    s->pos += n;
    return n;
}

OPJ_OFF_T streamSkip(OPJ_OFF_T bytes, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // A skip is clamped to the data, and the distance actually moved is returned.
    auto target = std::clamp<OPJ_OFF_T>(static_cast<OPJ_OFF_T>(s->pos) + bytes, 0, static_cast<OPJ_OFF_T>(s->data.size()));
    OPJ_OFF_T moved = target - static_cast<OPJ_OFF_T>(s->pos);
    s->pos = static_cast<size_t>(target);
    return moved;
}

OPJ_BOOL streamSeek(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // Seeking to exactly the end is allowed; beyond it fails.
    if (position < 0 || position > static_cast<OPJ_OFF_T>(s->data.size()))
        return OPJ_FALSE;
    s->pos = static_cast<size_t>(position);
    return OPJ_TRUE;
}

bool isJp2(std::span<const uint8_t> data)
{
    static constexpr uint8_t signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
    return data.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), data.begin());
}

uint32_t be32(std::span<const uint8_t> d, size_t at)
{
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// The image size of the SIZ segment that follows the SOC marker of a code stream.
bool readSizSegment(std::span<const uint8_t> d, int& width, int& height)
{
    // SOC, SIZ, its length, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz.
    if (d.size() < 24 || d[0] != 0xFF || d[1] != 0x4F || d[2] != 0xFF || d[3] != 0x51)
        return false;
    // Xsiz, Ysiz, XOsiz and YOsiz are big-endian 32-bit fields at bytes 8, 12, 16 and 20 from SOC.
    const uint32_t xsiz = be32(d, 8), ysiz = be32(d, 12), x0 = be32(d, 16), y0 = be32(d, 20);
    // The image spans from its offset to its size; for example, Xsiz 612 and XOsiz 100 give width
    // 512, and an offset not below the size means no pixels.
    if (x0 >= xsiz || y0 >= ysiz || xsiz - x0 > INT32_MAX || ysiz - y0 > INT32_MAX)
        return false;
    width = static_cast<int>(xsiz - x0);
    height = static_cast<int>(ysiz - y0);
    return true;
}

template <typename T>
bool decodeJpeg2000(const RandomAccessFile& file, std::span<T> out, int samples, int64_t position, int64_t size,
                    MessageSink& messages, bool signedSamples)
{
    std::vector<uint8_t> fragment = file.readRange(position, size);
    MemoryStream memory{fragment};
    std::string error;
    // d is declared after fragment and memory, so it is destroyed first, before the bytes its
    // stream reads.
    OpenJpegCoding d;
    d.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    // The JP2 file signature selects the box-wrapped codec; anything else is read as a bare code
    // stream.
    d.codec = opj_create_decompress(isJp2(fragment) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!d.stream || !d.codec) {
        messages.information(UiText(9563, "JPEG 2000 decoding error: out of memory."));
        return false;
    }
    opj_stream_set_user_data(d.stream, &memory, nullptr);
    opj_stream_set_user_data_length(d.stream, fragment.size());
    opj_stream_set_read_function(d.stream, streamRead);
    opj_stream_set_skip_function(d.stream, streamSkip);
    opj_stream_set_seek_function(d.stream, streamSeek);
    // The handlers are set before setup and header reading, so an error from any of those steps
    // can be the one kept.
    d.keepFirstError(error);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    bool ok = opj_setup_decoder(d.codec, &parameters);
    if (ok && opj_has_thread_support())
        opj_codec_set_threads(d.codec, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    ok = ok && opj_read_header(d.stream, d.codec, &d.image);
    const size_t pixels = out.size() / static_cast<size_t>(samples);
    if (ok) {
        // The header alone tells whether the picture fits; a picture that does not is not decoded at all.
        const opj_image_t& image = *d.image;
        // Every component must be at full resolution with no subsampling, have a precision that
        // fits in T, and cover the pixel count the buffer implies.
        bool fits = image.numcomps == static_cast<OPJ_UINT32>(samples);
        for (OPJ_UINT32 c = 0; fits && c < image.numcomps; ++c) {
            const opj_image_comp_t& comp = image.comps[c];
            fits = comp.dx == 1 && comp.dy == 1 && comp.prec >= 1 && comp.prec <= 8 * sizeof(T) &&
                   static_cast<size_t>(image.x1 - image.x0) * (image.y1 - image.y0) == pixels;
        }
        if (!fits) {
            const opj_image_comp_t& comp = image.comps[0];
            const std::string v[] = {std::to_string(image.x1 - image.x0), std::to_string(image.y1 - image.y0),
                                     std::to_string(image.numcomps), std::to_string(comp.prec)};
            messages.information(image.numcomps == 1
                ? UiText(9564, "JPEG 2000 decoding error: the frame of %1 x %2 pixels, %3 component of %4 bits, does not match the image.",
                         {v[0], v[1], v[2], v[3]})
                : UiText(9641, "JPEG 2000 decoding error: the frame of %1 x %2 pixels, %3 components of %4 bits, does not match the image.",
                         {v[0], v[1], v[2], v[3]}));
            return false;
        }
    }
    // The && chain skips each later step once one fails, so nothing is decoded after a failed
    // header.
    ok = ok && opj_decode(d.codec, d.stream, d.image) && opj_end_decompress(d.codec, d.stream);
    if (ok) {
        // Each decoded component must hold data of exactly the expected size before it is copied
        // out.
        for (OPJ_UINT32 c = 0; ok && c < d.image->numcomps; ++c)
            ok = d.image->comps[c].data && static_cast<size_t>(d.image->comps[c].w) * d.image->comps[c].h == pixels;
    }
    if (!ok) {
        // Without an error text from the library, a generic reason is shown.
        messages.information(UiText(9565, "JPEG 2000 decoding error: %1.",
            {error.empty() ? UiText(9566, "the data is broken") : error}));
        return false;
    }
    for (int c = 0; c < samples; ++c) {
        const opj_image_comp_t& comp = d.image->comps[c];
        const OPJ_INT32* data = comp.data;
        // Components are interleaved: component c goes to every samples-th element, starting at c.
        T* target = out.data() + c;
        // Samples the header calls signed in a stream that says unsigned are two's complement numbers of the
        // stream's precision: their top bit is the sign.
        const OPJ_INT32 sign = signedSamples && !comp.sgnd ? OPJ_INT32(1) << (comp.prec - 1) : 0;
        for (size_t k = 0; k < pixels; ++k, target += samples)
            *target = static_cast<T>(sign != 0 && data[k] >= sign ? data[k] - 2 * sign : data[k]);
    }
    return true;
}

} // namespace

bool ReadJpeg2000Size(std::span<const uint8_t> data, int& width, int& height)
{
    // Data without the JP2 signature is read as a bare code stream.
    if (!isJp2(data))
        return readSizSegment(data, width, height);
    // The boxes of a JP2 file: a 32-bit length (1: a 64-bit one follows the type; 0: to the end) and a type; the
    // code stream is the contents of the "jp2c" box.
    size_t at = 0;
    while (at + 8 <= data.size()) {
        uint64_t length = be32(data, at);
        size_t header = 8;
        // Length 1: a 64-bit length follows the type, and the box header is 16 bytes.
        if (length == 1) {
            if (at + 16 > data.size())
                return false;
            length = uint64_t(be32(data, at + 8)) << 32 | be32(data, at + 12);
            header = 16;
        } else if (length == 0) {
            length = data.size() - at;
        }
        // The code stream starts right after the box header, whatever the box's length says.
        if (be32(data, at + 4) == 0x6A703263) // "jp2c"
            return readSizSegment(data.subspan(at + header), width, height);
        // A length shorter than its own header, or reaching past the data, ends the walk; this
        // also keeps every step moving forward.
        if (length < header || length > data.size() - at)
            return false;
        at += static_cast<size_t>(length);
    }
    return false;
}

bool DecodeRle8(const RandomAccessFile& file, std::span<uint8_t> buffer, int segments, int64_t position,
                int64_t size, MessageSink& messages)
{
    std::vector<uint8_t> fragment = file.readRange(position, size);
    // One segment is grey and is unpacked straight into the buffer.
    if (segments == 1)
        return unpackRle(fragment, 1, buffer, buffer.size(), messages);
    const size_t pixels = buffer.size() / 3;
    std::vector<uint8_t> planes(3 * pixels);
    // Colour needs three planes, R, G and B in turn, which are interleaved into pixels below.
    if (segments != 3 || !unpackRle(fragment, 3, planes, pixels, messages))
        return false;
    for (size_t k = 0; k < pixels; ++k) {
        buffer[3 * k] = planes[k];
        buffer[3 * k + 1] = planes[pixels + k];
        buffer[3 * k + 2] = planes[2 * pixels + k];
    }
    return true;
}

bool DecodeRle16(const RandomAccessFile& file, std::span<uint16_t> buffer, int samples, int64_t position,
                 int64_t size, MessageSink& messages)
{
    if (samples != 1 && samples != 3)
        return false;
    std::vector<uint8_t> fragment = file.readRange(position, size);
    // Each 16-bit sample takes two segments, high bytes then low bytes: 2 for grey, 6 for RGB.
    const size_t pixels = buffer.size() / static_cast<size_t>(samples);
    // 2 * samples planes of `pixels` bytes each fill exactly 2 * buffer.size() bytes.
    std::vector<uint8_t> planes(2 * buffer.size());
    if (!unpackRle(fragment, 2 * samples, planes, pixels, messages))
        return false;
    for (int c = 0; c < samples; ++c) {
        const uint8_t* high = planes.data() + 2 * static_cast<size_t>(c) * pixels;
        const uint8_t* low = high + pixels;
        if (samples == 1) { // a loop the compiler turns into vector code
            for (size_t k = 0; k < pixels; ++k)
                buffer[k] = static_cast<uint16_t>(high[k] << 8 | low[k]);
        } else {
            uint16_t* target = buffer.data() + c;
            for (size_t k = 0; k < pixels; ++k, target += samples)
                *target = static_cast<uint16_t>(high[k] << 8 | low[k]);
        }
    }
    return true;
}

bool ExpandSegmentedPalette(std::span<const uint8_t> data, std::span<uint16_t> entries, size_t& written,
                            MessageSink& messages, int entryBytes, bool littleEndian)
{
    PaletteExpander expander(data, entryBytes, littleEndian, entries, messages);
    // SIZE_MAX lets the top level run until the data or the entries end.
    bool ok = expander.expand(0, SIZE_MAX, false);
    written = expander.written();
    return ok;
}

bool DecodePaletteRle(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                      const std::array<FileRange, 3>& lut, MessageSink& messages)
{
    ColourPalette palette;
    // The palette is expanded first, so a bad palette fails before any pixel data is read.
    if (!ExpandColourPalette(file, lut, 2, true, palette, messages))
        return false;
    // One index per pixel: the RGB buffer holds three bytes per pixel.
    std::vector<uint16_t> indices(rgb.size() / 3);
    if (!DecodeRle16(file, indices, 1, position, size, messages))
        return false;
    ApplyColourPalette(palette, indices, false, rgb);
    return true;
}

bool DecodeGenesisPixels(const RandomAccessFile& file, std::span<uint16_t> buffer, int64_t position,
                         int32_t columns, int32_t rows, int64_t tablePosition, MessageSink& messages)
{
    const size_t width = static_cast<size_t>(std::max(columns, 0));
    const size_t height = static_cast<size_t>(std::max(rows, 0));
    // The buffer must hold exactly columns x rows samples; negative dimensions count as 0.
    if (buffer.size() != width * height) {
        messages.information(kGenesisError);
        return false;
    }
    // No sample takes more than three bytes.
    std::vector<uint8_t> bytes = file.readRange(position, 3 * static_cast<int64_t>(buffer.size()));
    std::vector<uint8_t> table;
    // With a table position of 0 or below, every row is coded across its whole width.
    if (tablePosition > 0) {
        table = file.readRange(tablePosition, 4 * static_cast<int64_t>(height));
        if (table.size() < 4 * height) {
            messages.information(kGenesisError);
            return false;
        }
    }
    ByteStream in(bytes);
    uint16_t value = 0; // runs on from row to row
    for (size_t y = 0; y < height; ++y) {
        uint16_t* row = buffer.data() + y * width;
        size_t start = 0, count = width;
        if (!table.empty()) {
            const uint8_t* entry = table.data() + 4 * y;
            // Each 4-byte entry is a big-endian start column and a sample count, both kept inside
            // the row; for example, start 10 with count 500 in a 256-wide row give count 246.
            start = std::min<size_t>(size_t{entry[0]} << 8 | entry[1], width);
            count = std::min<size_t>(size_t{entry[2]} << 8 | entry[3], width - start);
        }
        // Columns outside the coded span are zeroed.
        std::fill(row, row + start, 0);
        for (size_t x = start; x < start + count; ++x)
            row[x] = value = genesisSample(in, value);
        std::fill(row + start + count, row + width, 0);
    }
    // The buffer is filled either way; running out of bytes anywhere is reported once, here at the
    // end.
    if (in.exhausted()) {
        messages.information(kGenesisError);
        return false;
    }
    return true;
}

bool DecodeJpegFrameRgb(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                        MessageSink& messages, bool quietOtherSize)
{
    return decodeJpegFrame(file, rgb, 3, position, size, messages, quietOtherSize);
}

bool DecodeJpegFrameGray(const RandomAccessFile& file, std::span<uint8_t> gray, int64_t position, int64_t size,
                         MessageSink& messages)
{
    return decodeJpegFrame(file, gray, 1, position, size, messages);
}

bool DecodeJpegFrame16(const RandomAccessFile& file, std::span<uint16_t> words, int samples, int64_t position,
                       int64_t size, MessageSink& messages)
{
    std::vector<uint8_t> fragment = file.readRange(position, size);
    JpegFrameHeader frame;
    // 12-bit streams go to the DCMTK decoder; all others, including streams without a readable
    // frame header, take the 8-bit path.
    if (ReadJpegFrameHeader(fragment, frame) && frame.precision == 12) {
        std::vector<uint16_t> decoded;
        std::string error;
        if (!DecodeJpeg12ToWords(fragment, samples, words.size() / static_cast<size_t>(samples), decoded, error)) {
            messages.information(UiText(9560, "JPEG decoding error: %1.", {error}));
            return false;
        }
        std::copy(decoded.begin(), decoded.end(), words.begin());
        return true;
    }
    // 8-bit samples are decoded into bytes, then widened to 16 bits without scaling.
    std::vector<uint8_t> bytes(words.size());
    if (!decodeJpegFrame(file, bytes, samples, position, size, messages))
        return false;
    std::copy(bytes.begin(), bytes.end(), words.begin());
    return true;
}

bool DecodeJpeg2000Gray(const RandomAccessFile& file, std::span<uint8_t> gray, int64_t position, int64_t size,
                        MessageSink& messages, bool signedSamples)
{
    return decodeJpeg2000(file, gray, 1, position, size, messages, signedSamples);
}

bool DecodeImagingFrame(const RandomAccessFile& file, std::span<uint8_t> rgb, int64_t position, int64_t size,
                        MessageSink& messages)
{
    // Colour JPEG 2000 is always decoded as unsigned samples here.
    return decodeJpeg2000(file, rgb, 3, position, size, messages, false);
}

bool DecodeImagingFrame(const RandomAccessFile& file, std::span<uint16_t> buffer, int samples, int64_t position,
                        int64_t size, MessageSink& messages, bool signedSamples)
{
    return decodeJpeg2000(file, buffer, samples, position, size, messages, signedSamples);
}
