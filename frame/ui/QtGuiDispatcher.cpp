#include "frame/ui/QtGuiDispatcher.h"

#include "frame/core/LogFile.h"
#include "frame/core/uActionThread.h"
#include "imageview/qt/WaitCursor.h"

#include <QCoreApplication>
#include <QThread>

#include <optional>

QtGuiDispatcher::QtGuiDispatcher(QObject* parent) : QObject(parent) {}

void QtGuiDispatcher::runOnGuiThread(const std::function<void()>& work)
{
    // A blocking queued call from the GUI thread to itself would wait for ever.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void StopJobsAtShutDown()
{
    // A change of a file is waited for, under the busy cursor: stopped half way it would be lost.
    std::optional<WaitCursor> busy;
    for (const std::string& file : FilesBeingChanged()) {
        if (!busy)
            busy.emplace();
        LogFile::instance().add("Waiting for the change of " + file + " to end before closing");
    }
    StopAllActionThreads([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}
