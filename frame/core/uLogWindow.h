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

// A target. Shared ownership: a job goes on writing into its list after the window that registered it is gone.
using LogLines = std::vector<std::string>;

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
