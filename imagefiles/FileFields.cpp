/*
 * Reads fields of a WindowedFile at given positions in the set byte order, seeking before each
 * read. Each numeric read goes through number(), whose bounds check makes a field outside the file
 * read as 0. The float readers reinterpret those integer bits.
 */
#include "imagefiles/FileFields.h"

#include <bit>

bool FileFields::contains(int64_t position, int64_t count) const
{
    // Comparing against size minus count keeps a huge position from overflowing position + count.
    return position >= 0 && count >= 0 && position <= m_file.size() - count;
}

uint64_t FileFields::number(int64_t position, int count)
{
    if (!contains(position, count))
        return 0;
    m_file.seek(position);
    uint64_t v = 0;
    // A failed read gives 0 as well.
    return m_file.readNumber(m_littleEndian, count, v) ? v : 0;
}

uint8_t FileFields::byte(int64_t position)
{
    return static_cast<uint8_t>(number(position, 1));
}

uint16_t FileFields::word(int64_t position)
{
    return static_cast<uint16_t>(number(position, 2));
}

uint32_t FileFields::uint32(int64_t position)
{
    return static_cast<uint32_t>(number(position, 4));
}

float FileFields::float32(int64_t position)
{
    return std::bit_cast<float>(uint32(position));
}

double FileFields::float64(int64_t position)
{
    return std::bit_cast<double>(number(position, 8));
}

std::string FileFields::bytes(int64_t position, int64_t count)
{
    std::string out;
    if (position < 0 || position >= m_file.size())
        return out;
    m_file.seek(position);
    m_file.readInto(out, count);
    return out;
}

bool FileFields::holds(int64_t position, std::string_view text)
{
    // The bounds check comes first, so a text that would end past the file fails without being
    // read.
    return contains(position, static_cast<int64_t>(text.size())) && bytes(position, text.size()) == text;
}
