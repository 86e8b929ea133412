#include "imagefiles/WindowedFile.h"

#include <algorithm>
#include <cstring>

WindowedFile::~WindowedFile()
{
    close();
}

bool WindowedFile::open(const std::string& path)
{
    close();
    if (!m_file.open(path))
        return false;
    if (!m_window)
        m_window = std::make_unique<uint8_t[]>(WindowSize);
    return true;
}

void WindowedFile::close()
{
    m_file.close();
    m_start = m_fill = m_offset = 0;
}

void WindowedFile::fillAt(int64_t position)
{
    m_start = std::max<int64_t>(position, 0);
    m_offset = 0;
    // Fewer bytes than asked when the file shrank or cannot be read: what we have is all there is.
    const int64_t want = std::clamp<int64_t>(size() - m_start, 0, WindowSize);
    m_fill = static_cast<int64_t>(m_file.readAt(m_start, {m_window.get(), static_cast<size_t>(want)}));
}

void WindowedFile::seek(int64_t position)
{
    if (position >= m_start && position <= m_start + m_fill)
        m_offset = position - m_start;
    else
        fillAt(position);
}

int64_t WindowedFile::read(void* destination, int64_t count)
{
    auto* out = static_cast<uint8_t*>(destination);
    int64_t done = 0;
    while (done < count) {
        if (m_offset >= m_fill) {
            fillAt(m_start + m_fill);
            if (m_fill == 0)
                break;
        }
        const int64_t n = std::min(count - done, m_fill - m_offset);
        std::memcpy(out + done, m_window.get() + m_offset, static_cast<size_t>(n));
        m_offset += n;
        done += n;
    }
    return done;
}

void WindowedFile::readInto(std::string& out, int64_t count)
{
    // Never more than the file still holds, whatever length a header claims.
    const int64_t available = std::clamp<int64_t>(size() - position(), 0, std::max<int64_t>(count, 0));
    out.resize(static_cast<size_t>(available));
    out.resize(static_cast<size_t>(read(out.data(), available)));
}

bool WindowedFile::readWord(bool littleEndian, uint16_t& value)
{
    uint8_t b[2];
    if (!fits(2) || read(b, 2) != 2)
        return false;
    value = littleEndian ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]);
    return true;
}

bool WindowedFile::readLong(bool littleEndian, uint32_t& value)
{
    uint8_t b[4];
    if (!fits(4) || read(b, 4) != 4)
        return false;
    value = littleEndian ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                         : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}
