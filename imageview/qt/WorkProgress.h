#pragma once
// Long work on the GUI thread (a movie, the files of a batch): the busy cursor, a progress bar that counts its
// steps, and the windows painted between the steps. Input from the user waits meanwhile, so no second command
// starts in the middle of the work.
#include "imageview/qt/WaitCursor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

class WorkProgress {
public:
    // `bar` may be none: the cursor and the painting only. `hideAfter` hides the bar again at the end.
    WorkProgress(QProgressBar* bar, int steps, bool hideAfter = false) : m_bar(bar), m_hide(hideAfter)
    {
        if (m_bar) {
            m_bar->setRange(0, std::max(steps, 1));
            m_bar->setValue(0);
            m_bar->show();
        }
        Paint();
    }
    ~WorkProgress()
    {
        if (m_bar && m_hide)
            m_bar->hide();
    }
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // `done` steps of the work are done.
    void Step(int done)
    {
        if (m_bar)
            m_bar->setValue(std::min(done, m_bar->maximum()));
        Paint();
    }
    // The windows paint what changed; timers run; the user's input waits.
    static void Paint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

private:
    WaitCursor m_cursor;
    QPointer<QProgressBar> m_bar;
    bool m_hide;
};
