/*
 * Support for tests of the network window. It points the retrieve and echo settings at a local
 * peer and opens the real main window's network tool window through its menu action. Each job the
 * window starts is recorded as a short string. The wait helpers let queued events run while a
 * condition is polled, so the window's jobs can progress.
 */
#include "tests/netwindow/NetWindowTestSupport.h"

#include "tests/common/GuiTestSupport.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <QAction>
#include <QCoreApplication>

namespace kxtest {

bool waitWhileServing(const std::function<bool()>& done, int seconds)
{
    return serveUntil(
        [&] {
            // Outside an event loop the windows closed meanwhile go only when told.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        seconds);
}

void pointQueriesAt(const Archive& archive)
{
    // The archive's port takes the queries; its movePort is given to the retrieve as the port it
    // receives on.
    ConfFile->SetMovescuPeer("127.0.0.1");
    ConfFile->SetMovescuPortNumber(std::to_string(archive.port()));
    ConfFile->SetMovescuAec("KXARCHIVE");
    ConfFile->SetMovescuAet("KXMOVE");
    ConfFile->SetMovescuPort(std::to_string(archive.movePort()));
}

void pointEchoAt(int port, const std::string& calledAe)
{
    ConfFile->SetEchoscuPeer("127.0.0.1");
    ConfFile->SetEchoscuPortNumber(std::to_string(port));
    ConfFile->SetEchoscuAec(calledAe);
}

NetProgram::NetProgram()
{
    // The function-local static runs bindChildrenToLoopback once per process, however many
    // NetProgram objects are built.
    static bool loopback = (bindChildrenToLoopback(), true);
    (void)loopback;
    form = start();
    form->show();
    // Triggering the menu action opens the tool window that FindToolWindow returns. If it is
    // missing or of another type, the cast leaves window null and the constructor returns without
    // connecting.
    form->Action("actMenuViewNetDicom")->trigger();
    window = qobject_cast<TNetDicomWindow*>(form->FindToolWindow(TMainForm::ToolWindow::NetDicom));
    if (!window)
        return;
    // Echo, send, receive and move map to fixed labels, and move appends its detail. Any other
    // kind is recorded as a query, e.g. detail "qpatient" gives "QUERY qpatient".
    QObject::connect(window, &TNetDicomWindow::JobStarted, [this](int kind, const QString& detail) {
        switch (kind) {
        case akEchoscu: jobs.push_back("ECHO"); break;
        case akStorescu: jobs.push_back("SEND"); break;
        case akStorescp: jobs.push_back("RECEIVE"); break;
        case akMovescu: jobs.push_back("MOVE " + detail.toStdString()); break;
        default: jobs.push_back("QUERY " + detail.toStdString()); break;
        }
    });
}

bool waitListening(int port)
{
    return waitWhileServing([port] { return isListening(port); }, 20);
}

NetProgram::~NetProgram()
{
    // The form is closed here, before the unique_ptr member destroys it.
    if (form)
        form->close();
}

bool NetProgram::waitIdle(int seconds)
{
    // A null window counts as idle, so waitIdle returns true at once instead of dereferencing it.
    return waitWhileServing([this] { return !window || !window->Busy(); }, seconds);
}

} // namespace kxtest
