// KX_Viewer: the program block.
#include "archive/ui/uBatchConverter.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/QtTranslations.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/GuardedApplication.h"
#include "imageview/qt/QtMessageSink.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramFolderLock.h"
#include "platform/UiText.h"

#include <QApplication>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// The end of the desktop session (SIGTERM, SIGHUP) and Ctrl+C close the main window as its close box does,
// so the shut-down steps run.
void closeOnStopSignals(QApplication& app, QWidget& mainWindow)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    connectGuarded(notifier, &QSocketNotifier::activated, &mainWindow, &mainWindow, [&mainWindow] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        mainWindow.close();
    });
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &sa, nullptr);
}

// A warning of the start: always on standard error, and in a box where there is a screen (on the offscreen and
// minimal platforms nobody could close it).
void tellAtStart(MessageSink& messages, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal")
        messages.warning(text);
}

// One KX_Viewer per program folder: a second copy tells the user and ends before it touches the archive, the
// settings or the temporary folder. True when this copy must end.
bool refuseSecondCopy(ProgramFolderLock& lock, MessageSink& messages)
{
    const ProgramFolderLock::State state = lock.Acquire(AppFolder);
    if (state == ProgramFolderLock::State::Unavailable)
        tellAtStart(messages, UiText(9212, "The program folder %1 cannot be locked (%2): a second copy of KX_Viewer "
                                           "started on it would not be stopped.",
                                     {AppFolder, lock.Reason()}));
    if (state != ProgramFolderLock::State::HeldByAnother)
        return false;
    tellAtStart(messages, UiText(9200, "KX_Viewer is already open on the program folder %1. This second copy closes: "
                                       "use the window already open.",
                                 {AppFolder}));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    AppFolder = ProgramFolder();
    AppClosing = false;
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    conf.LoadLanguage();

    GuardedApplication app(argc, argv);
    TMainForm::SetProgramIcon(); // the boxes of the start-up show it too
    std::setlocale(LC_NUMERIC, "C"); // numbers are read and written with '.'
    QApplication::setApplicationName("KX_Viewer");
    InstallQtTranslations(app); // Qt's dialogs and buttons in the program's language
    QtMessageSink messages;
    conf.SetMessageSink(&messages);
    app.setMessageSink(&messages); // what a command lets escape becomes a message; the program goes on
    ProgramFolderLock folderLock;
    if (refuseSecondCopy(folderLock, messages))
        return 1;

    TMainForm mainForm;
    if (mainForm.LoginLeft()) // the user left the login box: the program ends before the window shows
        return 0;
    // The batch converter window, hidden until used; the main window owns it.
    new TBatchConverter(mainForm.Messages(), &mainForm);
    closeOnStopSignals(app, mainForm);
    mainForm.show();
    return QApplication::exec();
}
