// kx_login FOLDER encrypt TEXT
//     Prints the stored form of TEXT under the LoginPassPhrase of FOLDER's conf.ini.
// kx_login FOLDER run [--tick-ms MS --ticks N] [--key-at K]... [USER PASSWORD]...
//     Starts the real main window of KX_Viewer without a display over the program folder FOLDER. Each time the
//     login box shows, the next USER PASSWORD pair is typed and OK pressed, or Exit when no pair is left. With
//     --tick-ms the idle timer ticks every MS ms (a stand-in clock counts on while it is stopped) and the run
//     lasts N ticks; then the window closes with its normal shut-down. --key-at K presses Shift in the main
//     window after tick K. Prints "login", "attempt N admitted|1060|1061|error", "exit", "timeout at tick K",
//     and last "RESULT left" (the login box ended the program) or "RESULT closed". Never a password or a stored
//     value; messages for the user go to standard error.
// Exit code 0, or 2 on a wrong command line.
#include "frame/core/LoginCipher.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/about.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"
#include "tests/common/LoginScript.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_login FOLDER encrypt TEXT\n"
                         "       kx_login FOLDER run [--tick-ms MS --ticks N] [--key-at K]... [USER PASSWORD]...\n");
    return 2;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Calls `tick` at every tick of the watched timer, before the timer's own handlers run.
class TickCounter final : public QObject {
public:
    explicit TickCounter(std::function<void()> tick) : m_tick(std::move(tick)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            m_tick();
        return false;
    }

private:
    std::function<void()> m_tick;
};

struct RunOptions {
    int tickMs = 0, ticks = 0;
    std::set<int> keyAt;
    std::vector<LoginStep> steps;
};

bool parseRun(int argc, char** argv, int from, RunOptions& o)
{
    auto number = [](const char* text, int& value) { return TryParseInt32(text, value) && value >= 0; };
    int i = from;
    for (; i < argc && std::string(argv[i]).starts_with("--"); i += 2) {
        const std::string option = argv[i];
        int value = 0;
        if (i + 1 >= argc || !number(argv[i + 1], value))
            return false;
        if (option == "--tick-ms")
            o.tickMs = value;
        else if (option == "--ticks")
            o.ticks = value;
        else if (option == "--key-at")
            o.keyAt.insert(value);
        else
            return false;
    }
    if ((argc - i) % 2 != 0 || (o.tickMs == 0) != (o.ticks == 0) || (!o.keyAt.empty() && o.tickMs == 0))
        return false;
    for (; i < argc; i += 2)
        o.steps.push_back({LoginStep::Pair, QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1])});
    return true;
}

int run(int argc, char** argv, const RunOptions& o)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    StderrMessageSink stderrSink(MessageAnswer::Ok);
    ConfFile->SetMessageSink(&stderrSink);

    LoginScript script(o.steps, stderrSink);
    script.report = say;
    int tick = 0;
    bool started = false;
    script.shown = [&] {
        if (started)
            say("timeout at tick " + std::to_string(tick));
    };

    TMainForm form(nullptr, &script);
    started = true;
    if (form.LoginLeft()) {
        say("RESULT left");
        return 0;
    }
    form.resize(1280, 900);
    form.show();
    // The window's activation restarts the idle count: the ticks count from there.
    QElapsedTimer waited;
    waited.start();
    while (!form.isActiveWindow() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::function<void()> end = [&] {
        if (form.AboutBox()->isVisible()) { // the box answers first
            QTimer::singleShot(std::max(o.tickMs, 10), &form, end);
            return;
        }
        form.close();
        QCoreApplication::exit(0);
    };
    QTimer clock; // counts the ticks while the idle timer is stopped
    auto onTick = [&] {
        ++tick;
        if (o.keyAt.count(tick))
            QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Shift); });
        if (tick == o.ticks)
            QTimer::singleShot(0, &form, end);
    };
    TickCounter counter(onTick);
    if (o.tickMs > 0) {
        form.TimerTimeout()->setInterval(o.tickMs);
        form.TimerTimeout()->installEventFilter(&counter);
        clock.setInterval(o.tickMs);
        QObject::connect(&clock, &QTimer::timeout, [&] {
            if (!form.TimerTimeout()->isActive())
                onTick();
        });
        clock.start();
    } else {
        QTimer::singleShot(0, &form, end);
    }
    QApplication::exec();
    clock.stop();
    say(form.LoginLeft() ? "RESULT left" : "RESULT closed");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    auto program = WindowProbe::open(argv[1], "kx_login");
    if (!program)
        return 2;
    TConfFile& conf = program->conf;

    const std::string command = argv[2];
    int result = 2;
    if (command == "encrypt" && argc == 4) {
        const std::string phrase = conf.GetLoginPassPhrase();
        if (phrase.empty()) {
            std::fprintf(stderr, "kx_login: the setting LoginPassPhrase is empty\n");
            result = 1;
        } else {
            say(LoginCipher(phrase).Encrypt(argv[3]));
            result = 0;
        }
    } else if (RunOptions o; command == "run" && parseRun(argc, argv, 3, o)) {
        result = run(argc, argv, o);
    } else {
        result = usage();
    }
    return result;
}
