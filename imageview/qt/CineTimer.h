#pragma once
// The cine player of the image window and of KX_Preview: a timer whose tick shows the next frame.
//
// The timer's interval has a floor of kCineIntervalFloor milliseconds: the window timer of the system the programs
// were first made for fires at the system tick, about 64 times a second, whatever it is asked for, and the fastest
// cine is the same here (a Qt timer would fire every millisecond asked for).
//
// Playing is the player's state, not the timer's. The timer is off while a frame is shown and goes on again only
// while the player still plays, so that a pause pressed while a frame was being shown (its message box, or an image
// operation replayed on it, runs the event loop) holds at the first press. It goes on for what is left of the
// interval, so that the frames keep the timer's pace as long as showing one takes less than the interval. A frame that cannot be shown brings up
// its message in a box that runs the event loop; a timer left running would raise the box again at every tick, out
// of the user's reach of Pause. So a frame that fails stops the player after one message, and Play starts it again.
// Work that must not see the frames go by (an image operation) holds the player: it plays on after the work,
// unless it was paused meanwhile.
#include "imageview/engine/ImageWindowRules.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

class CinePlayer {
public:
    explicit CinePlayer(QTimer& timer) : m_timer(timer)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        SetInterval(kCineIntervalFloor);
    }
    CinePlayer(const CinePlayer&) = delete;
    CinePlayer& operator=(const CinePlayer&) = delete;

    // Milliseconds between frames, kCineIntervalFloor at least.
    void SetInterval(int ms)
    {
        m_interval = std::max(ms, kCineIntervalFloor);
        m_timer.setInterval(m_interval);
    }
    int Interval() const { return m_interval; }

    void Play()
    {
        m_playing = true;
        if (m_holds == 0)
            m_timer.start(m_interval);
    }
    void Pause()
    {
        m_playing = false;
        m_timer.stop();
    }
    bool Playing() const { return m_playing; }

    // One tick: `showNext` shows the next frame and tells whether it could. A tick also shows the next frame while
    // the player does not play, and then leaves the timer off.
    template <typename ShowNext>
    void Tick(ShowNext&& showNext)
    {
        m_timer.stop();
        QElapsedTimer showing;
        showing.start();
        if (!std::forward<ShowNext>(showNext)())
            m_playing = false;
        else if (m_playing && m_holds == 0)
            m_timer.start(static_cast<int>(std::max<qint64>(m_interval - showing.elapsed(), 0)));
    }

    // A tick passed over without showing a frame (a box is open): the timer goes on at the whole interval, not at
    // what was left of it after the last frame, which may be nothing.
    void PassOver()
    {
        if (m_timer.isActive())
            m_timer.start(m_interval);
    }

    // Holds the player for as long as it lives.
    class Hold {
    public:
        explicit Hold(CinePlayer& player) : m_player(&player)
        {
            ++m_player->m_holds;
            m_player->m_timer.stop();
        }
        ~Hold()
        {
            if (m_player && --m_player->m_holds == 0 && m_player->m_playing)
                m_player->m_timer.start(m_player->m_interval);
        }
        Hold(Hold&& other) noexcept : m_player(std::exchange(other.m_player, nullptr)) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;

    private:
        CinePlayer* m_player;
    };
    [[nodiscard]] Hold Held() { return Hold(*this); }

private:
    QTimer& m_timer;
    int m_interval = kCineIntervalFloor;
    bool m_playing = false;
    int m_holds = 0;
};
