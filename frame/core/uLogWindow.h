#pragma once
// The log sink: where the output of outside programs gathers. A window registers a list of lines (its
// target) and itself; the jobs it then starts write their output into that list as a small terminal would show
// it, and copy the list to the log file when they end. Not a window itself: the window shows the list.
// Every member runs on the GUI thread.
#include "frame/core/uMessages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How much of a program's output is kept, however much it writes: its first kKeptFirstLines lines, then one line
// that tells how many were left out (LeftOutLinesText), then its last lines (at least kKeptLastLines, at most
// twice as many). A line of a job is kept up to kKeptLineBytes: its beginning, then its end.
inline constexpr size_t kKeptFirstLines = 1000;
inline constexpr size_t kKeptLastLines = 1000;
inline constexpr size_t kKeptLineBytes = 16384;

// The line that stands for `count` lines left out.
std::string LeftOutLinesText(size_t count);

// Keeps the lines added to a list from `first` on within the bound above; the lines before `first` are the
// caller's and stay as they are.
class OutputBound {
public:
    explicit OutputBound(size_t first = 0) : m_first(first) {}
    // After a line was added at the end of `lines`.
    void Added(std::vector<std::string>& lines);
    // The lines left out so far.
    size_t LeftOut() const { return m_leftOut; }
    // Where line `n` (counted with the lines left out) is in the list: a line left out is the line that tells so.
    size_t Index(size_t n) const;

private:
    size_t m_first;
    size_t m_leftOut = 0;
};

// A target, kept within the bound above. Shared ownership: a job goes on writing into its list after the window
// that registered it is gone. A reader that keeps its place in the list counts with Count() and reads with Line(),
// which count the lines left out too: a place stays right when lines before it go.
class LogLines : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;
    // Empties the list and forgets the lines left out.
    void clear()
    {
        std::vector<std::string>::clear();
        m_bound = OutputBound();
    }
    // After a line was added at the end.
    void Bound() { m_bound.Added(*this); }
    // Every line since the list was last empty, those left out included.
    size_t Count() const { return size() + m_bound.LeftOut() - (m_bound.LeftOut() > 0 ? 1 : 0); }
    // Line `n` of Count(); one left out reads as the line that tells how many were.
    const std::string& Line(size_t n) const { return (*this)[m_bound.Index(n)]; }

private:
    OutputBound m_bound;
};

class TLogWin {
public:
    // The program's sink, made on first use (AccessInstance(1)).
    static TLogWin& Instance();

    TLogWin() = default;
    // Forgets the program's sink when this is it.
    ~TLogWin();
    // A job keeps a copy: the target and window registered when it was started.
    TLogWin(const TLogWin&) = default;
    TLogWin& operator=(const TLogWin&) = default;

    void SetTarget(std::shared_ptr<LogLines> lines, MessageReceiver* wnd);
    const std::shared_ptr<LogLines>& Target() const { return m_target; }
    MessageReceiver* Wnd() const { return m_wnd; }

    // The edits below do nothing while no target is registered.
    void AddLine(std::string_view text);
    // On an empty target the text becomes its first line.
    void AppendToLastLine(std::string_view text);
    // Removes `count` characters from the end of the last line (a UTF-8 sequence is one character); the line
    // becomes empty when it is shorter.
    void DeleteLastChars(int count);
    void ClearLastLine();
    // Adds the block that reports a failed system call: the error number, its text and the info lines.
    void LogWin32Error(uint32_t code, std::string_view info);
    // Writes an empty line, every line of the target and another empty line to the log file.
    void FlushToHotLog() const;

private:
    std::shared_ptr<LogLines> m_target;
    MessageReceiver* m_wnd = nullptr;
};

// 0: the program's sink or none; 1: the sink, made when there is none; 2: forgets the sink (without freeing
// it) and returns none. Any other request throws std::invalid_argument.
TLogWin* AccessInstance(int request);
// Frees the program's sink; the program end calls it.
void ReleaseInstance();
