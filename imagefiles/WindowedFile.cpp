/*
 * Buffers a RandomAccessFile through one heap window that the first open allocates and later
 * reopens keep. m_start, m_fill and m_offset place the current position at window start plus
 * offset. seek moves only the offset while the target lies inside the filled window, and read
 * refills the window from its end whenever the offset reaches the fill. The number readers check
 * fits before reading, so a number that would pass the end consumes nothing.
 */
#include "imagefiles/WindowedFile.h"

#include <algorithm>
#include <cstring>

uint64_t NumberFromBytes(const uint8_t* bytes, int count, bool littleEndian)
{
    uint64_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 8 | bytes[littleEndian ? count - 1 - i : i];
    return v;
}

WindowedFile::~WindowedFile()
{
    close();
}

bool WindowedFile::open(const std::string& path)
{
    close();
    if (!m_file.open(path))
        return false;
    // Only the first open allocates the window; later opens reuse it.
    if (!m_window)
        m_window = std::make_unique<uint8_t[]>(WindowSize);
    return true;
}

void WindowedFile::close()
{
    m_file.close();
    // Zero fill marks the window contents as stale, so the next read refills it.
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
    // The end of the filled window counts as inside, so seeking to just past the last byte read
    // costs no system call; the next read refills from there.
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
            // The next window starts where the current one ends, so reading stays in order; a fill
            // of 0 means the end of the file.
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

bool WindowedFile::readNumber(bool littleEndian, int count, uint64_t& value)
{
    uint8_t b[8];
    // fits is checked before reading, so a short number never moves the position.
    if (count < 1 || count > 8 || !fits(count) || read(b, count) != count)
        return false;
    value = NumberFromBytes(b, count, littleEndian);
    return true;
}

bool WindowedFile::readWord(bool littleEndian, uint16_t& value)
{
    uint64_t v = 0;
    if (!readNumber(littleEndian, 2, v))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool WindowedFile::readLong(bool littleEndian, uint32_t& value)
{
    uint64_t v = 0;
    if (!readNumber(littleEndian, 4, v))
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}
