#pragma once
// What the two cine benchmarks share: the tick measured back to back with the window painted after each one,
// and the player left to its own timer for a while, counting the frames it shows. Offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace cine {

// Frames per second of `tick` called back to back for `seconds`, the window painting what changed each time.
inline double TickRate(const std::function<void()>& tick, double seconds = 2.0)
{
    for (int i = 0; i < 10; ++i) { // warm: the first frames fill the caches and size the buffers
        tick();
        QCoreApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    long ticks = 0;
    while (clock.nsecsElapsed() < static_cast<qint64>(seconds * 1e9)) {
        tick();
        QCoreApplication::processEvents();
        ++ticks;
    }
    return double(ticks) / (double(clock.nsecsElapsed()) / 1e9);
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget* m_widget;
};

struct Played {
    double frames = 0;  // per second: the timer's ticks
    double painted = 0; // per second: the picture control's paints
};

// What the player does on its own timer, started by `play` and stopped by `pause`, the picture being `picture`.
inline Played PlayedRate(QTimer& timer, QWidget* picture, const std::function<void()>& play,
                         const std::function<void()>& pause, double seconds = 2.0)
{
    long frames = 0;
    const auto counter = QObject::connect(&timer, &QTimer::timeout, [&frames] { ++frames; });
    PaintCounter paints(picture);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    play();
    loop.exec();
    pause();
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(counter);
    return {double(frames) / elapsed, double(paints.paints) / elapsed};
}

inline void Report(const char* program, const char* file, double tick, Played played)
{
    std::printf("%s %s %.1f %.1f %.1f\n", program, file, tick, played.frames, played.painted);
}

} // namespace cine
