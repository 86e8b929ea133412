#pragma once
// What the two zoom benchmarks share: the process's resident memory, its peak since the last reset, and the
// time of a zoom step with the window painted after it.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace zoom {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
inline double StatusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// The peak resident memory starts again from the resident memory now.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Milliseconds of `step`, the window painting what changed.
inline double StepMs(const std::function<void()>& step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

// PROGRAM ZOOM SHOWN_ZOOM STEP_MS HELD_MIB PEAK_MIB, memory counted from `base` (the program before the load).
inline void Report(const char* program, int zoom, int shown, double ms, double base)
{
    std::printf("%s %d %d %.1f %.1f %.1f\n", program, zoom, shown, ms, StatusMiB("VmRSS") - base,
                StatusMiB("VmHWM") - base);
}

} // namespace zoom
