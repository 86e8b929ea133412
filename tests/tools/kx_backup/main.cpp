// kx_backup FOLDER [SECONDS]
// Starts the real main window of KX_Viewer without a display over the program folder FOLDER, as kx_snap does,
// so that its start-up checks the archive's size. Prints "CHECK none" when the check started no backup run and
// "CHECK started" when it did; then waits for the run to end (at most SECONDS, default 300), prints each line of
// the authoring window's output as "OUT text" and "RESULT ok", "RESULT incomplete: text" (the run made its media,
// but files it was given are on none: the text names them with why), "RESULT warning: text" (the run made its
// media and warned of something at its end) or "RESULT failed: reason", and closes the window with its normal
// shut-down. Messages for the user go to standard error; every question is answered OK.
// Exit code 0 when no run started or the run succeeded, 1 when it failed, 2 on a wrong command line, 3 when it
// made its media without every file.
#include "archive/ui/uMediaBurnForm.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>

#include <clocale>
#include <optional>
#include <utility>
#include <cstdio>

namespace {

// Prints the messages as the probes do and keeps the last warning: a run that fails says why with one.
class RecordingSink final : public MessageSink {
public:
    std::string lastWarning;

    MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override
    {
        if (kind == MessageKind::Warning)
            lastWarning = std::string(text);
        return m_stderr.show(kind, text, caption);
    }

private:
    StderrMessageSink m_stderr{MessageAnswer::Ok};
};

} // namespace

int main(int argc, char** argv)
{
    int32_t seconds = 300;
    if (argc < 2 || argc > 3 || (argc == 3 && (!TryParseInt32(argv[2], seconds) || seconds <= 0))) {
        std::fprintf(stderr, "usage: kx_backup FOLDER [SECONDS]\n");
        return 2;
    }
    auto program = WindowProbe::open(argv[1], "kx_backup");
    if (!program)
        return 2;

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    RecordingSink messages;
    program->conf.SetMessageSink(&messages);

    int code = 0;
    {
        TMainForm form(nullptr, &messages);
        form.resize(1280, 900);
        form.show();
        TMediaBurnForm* burn = form.BackupStartedAtStart() ? form.MediaBurnWindow() : nullptr;
        std::printf("CHECK %s\n", burn ? "started" : "none");
        std::fflush(stdout);
        messages.lastWarning.clear();
        if (burn) {
            // The output as it grows; the window goes at the end of the run (WM_BURN_FINISHED closes it).
            QString output;
            QObject::connect(burn->txtOutput, &QPlainTextEdit::textChanged, burn,
                [&output, text = burn->txtOutput] { output = text->toPlainText(); });
            std::optional<std::pair<bool, QString>> ended;
            size_t leftOff = 0;
            QObject::connect(burn, &TMediaBurnForm::runFinished, burn,
                [&ended, &leftOff, burn](bool succeeded, const QString& message) {
                    ended = {succeeded, message};
                    leftOff = burn->Run().LeftOff().size();
                });
            QPointer<QObject> alive(burn);
            QElapsedTimer clock;
            clock.start();
            while (alive && clock.elapsed() < 1000LL * seconds) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            if (alive) {
                std::printf("RESULT failed: the run did not end in %d s\n", seconds);
                code = 1;
            } else {
                for (const QString& line : output.split('\n'))
                    std::printf("OUT %s\n", line.toLocal8Bit().constData());
                const std::string told = ended && !ended->second.isEmpty() ? ended->second.toStdString()
                                                                            : messages.lastWarning;
                if (ended && ended->first && told.empty()) {
                    std::printf("RESULT ok\n");
                } else if (ended && ended->first && leftOff > 0) {
                    std::printf("RESULT incomplete: %s\n", told.c_str());
                    code = 3;
                } else if (ended && ended->first) {
                    std::printf("RESULT warning: %s\n", told.c_str());
                } else {
                    std::printf("RESULT failed: %s\n", messages.lastWarning.c_str());
                    code = 1;
                }
            }
        }
        form.close();
    }
    return code;
}
