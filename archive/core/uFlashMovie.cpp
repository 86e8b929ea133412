/*
 * Builds and runs a jpeg2swf command line that turns a list of JPEG frames into one Flash movie.
 * Quality and version settings must not begin with '-' and must be whole numbers in range before
 * they reach the command. The movie's size scales the first frame's size by percent settings. The
 * frame rate comes from the header's Cine Rate or Frame Time, else the configured rate, else its
 * fallback, else 1. MakeFlashMovie builds the command, logs it, removes any old movie, runs the
 * converter on the calling thread and collects its output lines.
 */
#include "archive/core/uFlashMovie.h"
#include "platform/UiText.h"

#include "frame/core/ConsoleApp.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    // When the path cannot be made absolute, it is returned unchanged; otherwise lexically_normal
    // drops "." and ".." segments.
    return ec ? path : p.lexically_normal().string();
}

// A setting that stands as an argument of its own.
std::string plainSetting(const std::string& value, std::string_view key)
{
    if (value.starts_with('-'))
        throw EFlashArgumentError(UiText(9608, "The setting %1 \"%2\" is not accepted: it would read as an option of jpeg2swf.",
                                         {key, value}));
    return value;
}

// A setting that must be a whole number from `low` to `high`: the movie is not made with any other.
std::string settingInRange(const std::string& value, std::string_view key, int low, int high)
{
    int32_t n = 0;
    if (!TryParseInt32(TrimText(value), n) || n < low || n > high)
        throw EFlashArgumentError(UiText(9653, "The setting %1 \"%2\" is not accepted: it must be a whole number from %3 to %4.",
                                         {key, value, std::to_string(low), std::to_string(high)}));
    // The number is reprinted from the parsed value, not passed as the raw setting text.
    return std::to_string(n);
}

// Hundredths of the value, rounded half to even.
int64_t hundredths(double rate)
{
    return RoundToInt64(rate * 100);
}

} // namespace

int FlashMovieSize(int frameSize, int percent)
{
    // For example, 120 percent of a 640-pixel frame gives 768.
    return RoundToInt32(static_cast<double>(frameSize) * percent / 100.0);
}

std::string FlashRateText(double rate)
{
    // Negative rates clamp to 0. For 29.97, n is 2997, giving "29" plus ".97". For 12.5, n is
    // 1250, so cents is 50 and the trailing zero is dropped, giving "12.5".
    const int64_t n = std::max<int64_t>(hundredths(rate), 0);
    std::string text = std::to_string(n / 100);
    if (const int64_t cents = n % 100; cents != 0) {
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10)
            text += static_cast<char>('0' + cents % 10);
    }
    return text;
}

std::optional<double> HeaderFrameRate(std::string_view cineRate, std::string_view frameTime)
{
    double value = 0;
    if (TryParseDouble(cineRate, value) && value > 0 && hundredths(value) > 0)
        return value;
    // A Frame Time of 40 ms gives 1000 / 40 = 25 frames per second. The rounding check refuses
    // times under half a millisecond.
    if (TryParseDouble(frameTime, value) && value > 0 && RoundToInt64(value) > 0 && hundredths(1000 / value) > 0)
        return 1000 / value;
    return std::nullopt;
}

TFlashMovie::TFlashMovie(int frameWidth, MessageReceiver* owner, std::vector<std::string> framePaths, int frameHeight)
    : m_frameWidth(frameWidth), m_frameHeight(frameHeight), m_owner(owner), m_frames(std::move(framePaths))
{
    // From here on, log lines go to this movie's output list and its owner.
    TLogWin::Instance().SetTarget(m_output, m_owner);
}

std::string TFlashMovie::FrameList() const
{
    std::string list;
    for (const std::string& frame : m_frames)
        list += " \"" + frame + "\" ";
    return list;
}

CommandLine TFlashMovie::BuildCommand(const std::string& outputPath) const
{
    // The JPEG quality of the frames, and the versions the preferences offer.
    const std::string quality = settingInRange(plainSetting(ConfFile->GetFlashCompQuality(), "flash-comp-quality"),
                                               "flash-comp-quality", 1, 100);
    const std::string version = settingInRange(plainSetting(ConfFile->GetVideoFlashVersion(), "flash-version"),
                                               "flash-version", 4, 8);
    // Output and frame paths are made absolute. command[2] is the output path, which
    // MakeFlashMovie relies on when deleting.
    CommandLine command{LocateConsoleApp("jpeg2swf"), "-o", absolutePath(outputPath), "-q", quality,
        "-X", std::to_string(FlashMovieSize(m_frameWidth, ConfFile->GetVideoFlashMovieWidth())),
        "-Y", std::to_string(FlashMovieSize(m_frameHeight, ConfFile->GetVideoFlashMovieHeight())), "-T", version};
    if (ConfFile->GetVideoFlashFitMovie())
        command.push_back("-f");
    if (ConfFile->GetVideoFlashFrameRateDcm()) {
        std::optional<double> rate = HeaderFrameRate(CineRate, FrameTime);
        if (!rate) {
            int32_t setting = ConfFile->GetVideoFlashFrameRate();
            // A setting of 0 or less falls back to the setting's default text, and to 1 when that
            // text is not a whole number.
            if (setting <= 0 && !TryParseInt32(settings::VideoFlashFrameRate.fallback, setting))
                setting = 1;
            rate = setting;
        }
        command.push_back("-r");
        command.push_back(FlashRateText(*rate));
    }
    for (const std::string& frame : m_frames)
        command.push_back(absolutePath(frame));
    return command;
}

uint32_t TFlashMovie::MakeFlashMovie(const std::string& outputPath)
{
    // Output and last line are cleared first, so a failed BuildCommand leaves no stale text from
    // the previous run.
    m_output->clear();
    m_lastLine.clear();
    const CommandLine command = BuildCommand(outputPath);
    m_commandLine = QuoteCommandLine(command);
    LogFile::instance().add(m_commandLine);
    std::error_code ec;
    // An old movie is removed before the run, so a file left afterwards can only come from this
    // run. A failure to remove is ignored through ec.
    fs::remove(command[2], ec);
    const uint32_t exitCode = RunConsoleApp(command.front(), {command.begin() + 1, command.end()}, m_output.get(),
        [this](pid_t, const std::string& line) {
            if (!line.empty()) // the end of the output delivers an empty line of its own
                m_lastLine = line;
        });
    if (exitCode != 0) // what a failed run left is no movie
        fs::remove(command[2], ec);
    return exitCode;
}
