#include "frame/ui/QtGuiDispatcher.h"

#include "frame/core/uActionThread.h"

#include <QCoreApplication>
#include <QThread>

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
    StopAllActionThreads([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}
