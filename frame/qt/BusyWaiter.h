#pragma once
// How a window waits for work on another thread (WorkWaiter): work that ends at once shows nothing; work that
// takes a while shows a modal busy box that says what is being done, with a Cancel button that asks the work to
// stop. The box stays until the work has ended, so nothing else starts meanwhile; the program goes on after it.
#include "frame/core/WorkWaiter.h"

#include <QPointer>
#include <QWidget>

class BusyWaiter final : public WorkWaiter {
public:
    explicit BusyWaiter(QWidget* parent = nullptr) : m_parent(parent) {}
    void Wait(WaitedWork& work, const std::string& what) override;

private:
    QPointer<QWidget> m_parent;
};
