#pragma once
// How the job runner's workers reach the GUI thread in KX_Viewer: a step handed over from another thread runs
// on the GUI thread while the worker waits; a step from the GUI thread itself runs at once.
#include "platform/GuiDispatcher.h"

#include <QObject>

class QtGuiDispatcher final : public QObject, public GuiDispatcher {
    Q_OBJECT
public:
    // Make it on the GUI thread: its steps run on the thread it belongs to.
    explicit QtGuiDispatcher(QObject* parent = nullptr);
    void runOnGuiThread(const std::function<void()>& work) override;
};

// The main window calls this when it closes, before any of its windows goes: every running job is stopped but
// the changes of files, which are waited for under the busy cursor (the log file says so), and the jobs' last
// steps (the abort text, the log file, the end message) run here until all jobs have ended.
void StopJobsAtShutDown();
