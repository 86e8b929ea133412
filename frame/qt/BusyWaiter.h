#pragma once
// How a window waits for work on another thread (WorkWaiter): work that ends at once shows nothing; work that
// takes a while shows a modal busy box that says what is being done, with a Cancel button that asks the work to
// stop. The box stays until the work has ended, so nothing else starts meanwhile; the program goes on after it.
#include "frame/core/WorkWaiter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QProgressDialog;

// The work a progress box waits for, as the box asks it.
struct ProgressBoxWork {
    std::function<bool()> finished;
    // The share done, from 0 to 1; none: the bar has no end, since how long the work takes is not known.
    std::function<double()> progress;
    // Asks the work to stop; none: the box has no Cancel button.
    std::function<void()> cancel;
    // After Cancel the box stays, saying the work is stopping, until the work has ended; false: the wait ends at
    // once (the caller waits for the stop itself).
    bool waitForStop = true;
};

// Waits for `work` while the GUI thread serves its events: work that ends at once shows nothing and runs no event
// loop; otherwise a modal progress box saying `label` shows after a moment. `dress` sets the box's title, name and
// the like before it can show.
void WaitInProgressBox(const ProgressBoxWork& work, QWidget* parent, const QString& label,
    const std::function<void(QProgressDialog&)>& dress = {});

class BusyWaiter final : public WorkWaiter {
public:
    explicit BusyWaiter(QWidget* parent = nullptr) : m_parent(parent) {}
    void Wait(WaitedWork& work, const std::string& what) override;

private:
    QPointer<QWidget> m_parent;
};
