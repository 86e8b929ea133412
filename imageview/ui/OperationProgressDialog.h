#pragma once
// How an image window waits for its image operations (OperationJob): the window stays painted, and an operation
// that takes a while shows a progress bar; a new operation can be cancelled, a replay of recorded ones runs to
// its end. The dialog is modal, so nothing else changes the image while it works; the window's cine player is
// held meanwhile (it plays on after the operation), and the main window's Pause command still reaches it.
#include "imageview/engine/OperationList.h"

#include <QPointer>

class CinePlayer;
class QAction;
class QWidget;

class OperationProgressDialog final : public OperationWaiter {
public:
    // `player`, when given, is held while an operation runs.
    explicit OperationProgressDialog(QWidget* parent, CinePlayer* player = nullptr) : m_parent(parent), m_player(player) {}
    void Wait(OperationJob& job, bool cancellable) override;

    // The Pause command whose keys act while the progress box is up.
    QPointer<QAction> PauseAction;

private:
    QWidget* m_parent;
    CinePlayer* m_player;
};
