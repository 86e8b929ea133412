#pragma once
// TFlashMovie: one Flash movie made of JPEG frames by the outside converter jpeg2swf, with its options taken
// from the VIDEO and INI settings. The converter runs on the calling thread; its command line goes to the log
// file and its output lines into the maker's list, which is the log sink's target while the maker is the
// latest to register.
//
// The rules of the movie's size and rate are free functions, so that the batch conversion and the export of
// the active image share them.
#include "frame/core/uLogWindow.h"
#include "platform/ProcessRunner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A setting that would stand as an option of its own (it begins with '-'): nothing is started.
class EFlashArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// frameSize x percent / 100, rounded half to even (50 % of 333 gives 166).
int FlashMovieSize(int frameSize, int percent);
// A rate of frames per second (0 or more) rounded to two decimals, with '.' and without trailing zeros ("29.97", "30",
// "12.5").
std::string FlashRateText(double rate);
// The rate the header gives: the Cine Rate (0018,0040) when it is a number above 0 that stays above 0 at two
// decimals, else 1000 / the Frame Time (0018,1063) when that is a number of at least half a millisecond (not 0
// once rounded) that gives a rate above 0 at two decimals; none when neither does.
std::optional<double> HeaderFrameRate(std::string_view cineRate, std::string_view frameTime);

class TFlashMovie {
public:
    // The frames (their paths, in movie order) and the size of the first in pixels. Registers the output
    // list and `owner` as the log sink's target.
    TFlashMovie(int frameWidth, MessageReceiver* owner, std::vector<std::string> framePaths, int frameHeight);

    // The header's Cine Rate and Frame Time texts; empty unless the caller sets them.
    std::string CineRate;
    std::string FrameTime;

    // jpeg2swf and its arguments for a movie at `outputPath`, from the settings as they are now:
    // -o OUT -q flash-comp-quality -X W -Y H -T flash-version [-f] [-r RATE] FRAME...
    // Throws EFlashArgumentError for a flash-version or flash-comp-quality beginning with '-', and
    // EConsoleAppError when jpeg2swf is not found.
    CommandLine BuildCommand(const std::string& outputPath) const;
    // Deletes an existing movie at `outputPath`, runs jpeg2swf (the line goes to the log file) and returns its
    // exit code; a file that a run ending with another code than 0 left at `outputPath` is deleted too. Throws as BuildCommand does, and EConsoleAppError when the program cannot be started.
    uint32_t MakeFlashMovie(const std::string& outputPath);

    // Each frame as a blank, the path in double quotes and a blank.
    std::string FrameList() const;
    const std::shared_ptr<LogLines>& Output() const { return m_output; }
    // The last command line, as written to the log file.
    const std::string& LastCommandLine() const { return m_commandLine; }
    // The last line jpeg2swf wrote that was not empty.
    const std::string& LastLine() const { return m_lastLine; }

private:
    int m_frameWidth;
    int m_frameHeight;
    MessageReceiver* m_owner;
    std::vector<std::string> m_frames;
    const std::shared_ptr<LogLines> m_output = std::make_shared<LogLines>();
    std::string m_commandLine;
    std::string m_lastLine;
};
