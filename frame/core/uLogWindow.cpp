#include "frame/core/uLogWindow.h"

#include "frame/core/LogFile.h"
#include "platform/UiText.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {
// Atomic because a job's copy of the sink may be destroyed on its worker thread, and its destructor looks here.
std::atomic<TLogWin*> g_instance = nullptr;

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A line longer than kKeptLineBytes keeps its first quarter, a mark, and its last half (whole characters), so
// that what a program writes last on a line (a result after progress dots) stays whole.
void boundLine(std::string& line)
{
    if (line.size() <= kKeptLineBytes)
        return;
    size_t head = kKeptLineBytes / 4;
    while (head > 0 && isUtf8Continuation(line[head]))
        --head;
    size_t tail = line.size() - kKeptLineBytes / 2;
    while (tail < line.size() && isUtf8Continuation(line[tail]))
        ++tail;
    line.replace(head, tail - head, "\xe2\x80\xa6");
}
} // namespace

std::string LeftOutLinesText(size_t count)
{
    return UiText(1522, "... %1 lines left out ...", {std::to_string(count)});
}

void OutputBound::Added(std::vector<std::string>& lines)
{
    const size_t mark = m_first + kKeptFirstLines;
    const size_t tail = mark + (m_leftOut > 0 ? 1 : 0);
    // Lines go in blocks, so that each line added moves a few others at the most.
    if (lines.size() < tail + 2 * kKeptLastLines)
        return;
    const size_t drop = lines.size() - tail - kKeptLastLines;
    // The first time, the line at the mark is left out too: it becomes the mark.
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(mark + 1), lines.begin() + static_cast<ptrdiff_t>(tail + drop));
    m_leftOut += drop;
    lines[mark] = LeftOutLinesText(m_leftOut);
}

size_t OutputBound::Index(size_t n) const
{
    const size_t mark = m_first + kKeptFirstLines;
    if (m_leftOut == 0 || n < mark)
        return n;
    return n < mark + m_leftOut ? mark : n - m_leftOut + 1;
}

TLogWin* AccessInstance(int request)
{
    switch (request) {
    case 0:
        break;
    case 1:
        if (!g_instance)
            g_instance = new TLogWin;
        break;
    case 2:
        g_instance = nullptr;
        break;
    default:
        throw std::invalid_argument("Illegal request " + std::to_string(request) + " in AccesInstance!");
    }
    return g_instance;
}

void ReleaseInstance()
{
    delete AccessInstance(0);
}

TLogWin& TLogWin::Instance()
{
    return *AccessInstance(1);
}

TLogWin::~TLogWin()
{
    if (AccessInstance(0) == this)
        AccessInstance(2);
}

void TLogWin::SetTarget(std::shared_ptr<LogLines> lines, MessageReceiver* wnd)
{
    m_target = std::move(lines);
    m_wnd = wnd;
}

void TLogWin::AddLine(std::string_view text)
{
    if (!m_target)
        return;
    boundLine(m_target->emplace_back(text));
    m_target->Bound();
}

void TLogWin::AppendToLastLine(std::string_view text)
{
    if (!m_target)
        return;
    if (m_target->empty()) {
        AddLine(text);
        return;
    }
    boundLine(m_target->back() += text);
}

void TLogWin::DeleteLastChars(int count)
{
    if (!m_target || m_target->empty())
        return;
    std::string& line = m_target->back();
    for (; count > 0 && !line.empty(); --count) {
        while (line.size() > 1 && isUtf8Continuation(line.back()))
            line.pop_back();
        line.pop_back();
    }
}

void TLogWin::ClearLastLine()
{
    if (m_target && !m_target->empty())
        m_target->back().clear();
}

void TLogWin::LogWin32Error(uint32_t code, std::string_view info)
{
    char buffer[256];
    const char* message = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    AddLine("A Win32 API error has occurred:");
    AddLine("  Code   : " + std::to_string(code));
    AddLine(std::string("  Message: ") + message);
    std::string_view prefix = "  Info   : ";
    while (!info.empty()) {
        size_t end = info.find('\n');
        std::string_view line = info.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        AddLine(std::string(prefix) + std::string(line));
        prefix = "           ";
        info = end == std::string_view::npos ? std::string_view() : info.substr(end + 1);
    }
    AddLine("");
}

void TLogWin::FlushToHotLog() const
{
    std::vector<std::string> block{""};
    if (m_target)
        block.insert(block.end(), m_target->begin(), m_target->end());
    block.emplace_back();
    LogFile::instance().addLines(block);
}
