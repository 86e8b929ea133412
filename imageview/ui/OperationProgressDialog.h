#pragma once
// How an image window waits for its image operations (OperationJob): the window stays painted, and an operation
// that takes a while shows a progress bar; a new operation can be cancelled, a replay of recorded ones runs to
// its end. The dialog is modal, so nothing else changes the image while it works.
#include "imageview/engine/OperationList.h"

class QWidget;

class OperationProgressDialog final : public OperationWaiter {
public:
    explicit OperationProgressDialog(QWidget* parent) : m_parent(parent) {}
    void Wait(OperationJob& job, bool cancellable) override;

private:
    QWidget* m_parent;
};
