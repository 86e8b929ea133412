#pragma once
// Bytes at fixed positions in one byte order: what every test writer of a format's layout puts its fields with
// (the vendor formats here, the research and Siemens layouts of tests/formats), and how a test changes a field
// of a file it read. Header-only, so that every test program can use it.
#include "tests/common/TestSupport.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vendorfiles {

// 16-bit samples, signed or not, as bytes in the given byte order.
template <typename Sample>
std::string SampleBytes(const std::vector<Sample>& samples, bool littleEndian)
{
    std::string out(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto u = static_cast<uint16_t>(samples[i]);
        out[2 * i + (littleEndian ? 0 : 1)] = static_cast<char>(u & 0xFF);
        out[2 * i + (littleEndian ? 1 : 0)] = static_cast<char>(u >> 8);
    }
    return out;
}

// The file grows to the last byte put.
class Layout {
public:
    explicit Layout(bool littleEndian, size_t size = 0) : m_littleEndian(littleEndian), m_bytes(size, '\0') {}
    // The bytes of a file whose fields are to be changed.
    Layout(std::string bytes, bool littleEndian) : m_littleEndian(littleEndian), m_bytes(std::move(bytes)) {}

    Layout& text(int64_t at, std::string_view s)
    {
        reach(static_cast<size_t>(at) + s.size());
        m_bytes.replace(static_cast<size_t>(at), s.size(), s);
        return *this;
    }
    Layout& u8(int64_t at, uint8_t v) { return number(at, v, 1); }
    Layout& u16(int64_t at, uint16_t v) { return number(at, v, 2); }
    Layout& u32(int64_t at, uint32_t v) { return number(at, v, 4); }
    Layout& f32(int64_t at, float v) { return number(at, std::bit_cast<uint32_t>(v), 4); }
    Layout& f64(int64_t at, double v) { return number(at, std::bit_cast<uint64_t>(v), 8); }
    template <typename Sample>
    Layout& samples(int64_t at, const std::vector<Sample>& samples)
    {
        return text(at, SampleBytes(samples, m_littleEndian));
    }

    const std::string& bytes() const { return m_bytes; }
    void save(const std::string& path) const { kxtest::writeFile(path, m_bytes); }

private:
    Layout& number(int64_t at, uint64_t v, int size)
    {
        reach(static_cast<size_t>(at + size));
        for (int i = 0; i < size; ++i)
            m_bytes[static_cast<size_t>(at + (m_littleEndian ? i : size - 1 - i))] = static_cast<char>(v >> (8 * i));
        return *this;
    }
    void reach(size_t end)
    {
        if (m_bytes.size() < end)
            m_bytes.resize(end, '\0');
    }

    bool m_littleEndian;
    std::string m_bytes;
};

} // namespace vendorfiles
