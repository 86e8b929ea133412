/*
 * Exercises connectGuarded and runGuarded: a slot that throws is caught, and the sink gets one
 * error message "<command name>: <reason>" per failure, whether the connection is direct or
 * queued. A connection made without a sink reports through the GuardedApplication's sink, which
 * ApplicationSink swaps for a recording one while it lives. The command name is taken from a plain
 * string, a UI text id or the widget or action itself, and a slot may take only the leading
 * arguments of its signal. A final scan of the source tree fails on any plain connect( call
 * outside tests, bench, build and dot directories.
 */
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/GuardedApplication.h"
#include "platform/UiText.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

namespace {

// Whether `line` calls connect( itself (connectGuarded and disconnect( are other names).
bool callsPlainConnect(const std::string& line)
{
    // "QObject::connect (" counts, since ':' precedes the name and '(' follows after spaces.
    const std::string name = "connect";
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        // Skips a match inside a longer name, as in "disconnect".
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_'))
            continue;
        // Only spaces and tabs may stand between the name and '('; "connectGuarded(" is left out
        // because 'G' follows.
        size_t next = line.find_first_not_of(" \t", at + name.size());
        if (next != std::string::npos && line[next] == '(')
            return true;
    }
    return false;
}

// The kind labels a failure, fail throws, and reason is the text expected after the command name.
struct Thrower {
    const char* kind;
    std::function<void()> fail;
    std::string reason;
};

const std::vector<Thrower>& throwers()
{
    // Built once; only a std::exception reports its what(), anything else thrown "unknown error".
    static const std::vector<Thrower> rows{
        {"std::exception", [] { throw std::runtime_error("the disk is full"); }, "the disk is full"},
        {"an int", [] { throw 42; }, "unknown error"},
        {"a string", [] { throw std::string("not an exception"); }, "unknown error"},
    };
    return rows;
}

// Puts `sink` in the application's place while it lives.
struct ApplicationSink {
    // The running QApplication must be a GuardedApplication, since app is used without a null
    // check.
    explicit ApplicationSink(MessageSink& sink) : app(dynamic_cast<GuardedApplication*>(QApplication::instance()))
    {
        before = app->messageSink();
        app->setMessageSink(&sink);
    }
    // Puts back the earlier sink, so later tests report where they did before.
    ~ApplicationSink() { app->setMessageSink(before); }
    GuardedApplication* app;
    MessageSink* before;
};

} // namespace

TEST(ConnectGuarded, ASlotThatThrowsIsReportedByTheCommandsNameAndTheProgramGoesOn)
{
    for (const Thrower& t : throwers()) {
        for (Qt::ConnectionType type : {Qt::DirectConnection, Qt::QueuedConnection}) {
            kxtest::RecordingMessageSink sink;
            // The '&' of the shortcut is not in the reported name, "Apri immagine".
            QAction open("&Apri immagine");
            int failed = 0, after = 0;
            // The action is both the context and the source of the command's name.
            connectGuarded(sink, &open, &QAction::triggered, &open, &open, [&] {
                ++failed;
                t.fail();
            }, type);
            // A slot connected after the failing one still runs: nothing unwound through the signal.
            connectGuarded(sink, &open, &QAction::triggered, &open, &open, [&] { ++after; }, type);
            open.trigger();
            open.trigger();
            // Delivers the queued calls; for direct ones both slots have already run within
            // trigger.
            QApplication::processEvents();
            EXPECT_EQ(failed, 2) << t.kind;
            EXPECT_EQ(after, 2) << t.kind;
            // One report for each of the two triggers.
            EXPECT_EQ(sink.texts(), Texts(2, "Apri immagine: " + t.reason)) << t.kind << " " << type;
            ASSERT_FALSE(sink.messages.empty());
            EXPECT_EQ(sink.messages[0].kind, MessageKind::Error);
        }
    }
}

TEST(ConnectGuarded, WithoutASinkOfItsOwnTheApplicationsSinkIsTold)
{
    for (const Thrower& t : throwers()) {
        kxtest::RecordingMessageSink reports;
        ApplicationSink swap(reports);
        QObject owner;
        QTimer timer;
        timer.setSingleShot(true);
        // No sink argument: the report goes to the application's sink, here the recording one.
        connectGuarded(&timer, &QTimer::timeout, &owner, "Video play", t.fail);
        // A 0 ms single shot, so the processEvents that follows lets it time out once.
        timer.start(0);
        QApplication::processEvents();
        EXPECT_EQ(reports.texts(), Texts{"Video play: " + t.reason}) << t.kind;
    }
}

TEST(ConnectGuarded, TheCommandIsNamedAsTheUserSeesItWhenItFails)
{
    QAction action("&Salva");
    QAction hinted;
    hinted.setToolTip("Ruota a destra");
    QPushButton button("Applica");
    QToolButton tool;
    tool.setDefaultAction(&action);
    QSlider slider;
    slider.setObjectName("TrackBarWindowWidth");
    QLabel label("&Cartella di origine:");
    QMenu menu("&Finestre");
    QWidget window;
    window.setWindowTitle("Calibrazione manuale");
    QObject plain;
    struct Case {
        CommandName what;
        std::string shown;
    };
    const int id = 9950;
    for (bool italian : {false, true}) {
        // From the second pass the text source answers only the id, with the Italian text, and an
        // empty string for any other.
        if (italian)
            SetUiTextSource(this, [id](int asked) { return asked == id ? std::string("Larghezza finestra") : ""; });
        // Mnemonic '&' is dropped, an action without text is named by its tool tip, a tool button
        // by its default action, a slider by its object name, a window by its title, a bare
        // QObject by its class name, and an empty name adds no prefix.
        for (const Case& c : std::initializer_list<Case>{
                 {"Zoom", "Zoom: "},
                 {QString("Zoom"), "Zoom: "},
                 {{id, "Window width"}, italian ? "Larghezza finestra: " : "Window width: "},
                 {&action, "Salva: "},
                 {&hinted, "Ruota a destra: "},
                 {&button, "Applica: "},
                 {&tool, "Salva: "},
                 {&slider, "TrackBarWindowWidth: "},
                 {&label, "Cartella di origine: "},
                 {&menu, "Finestre: "},
                 {&window, "Calibrazione manuale: "},
                 {&plain, "QObject: "},
                 {CommandName(), ""},
             }) {
            kxtest::RecordingMessageSink sink;
            runGuarded(sink, c.what, [] { throw std::runtime_error("x"); });
            EXPECT_EQ(sink.texts(), Texts{c.shown + "x"}) << c.shown;
        }
        // Cleared at the end of each pass, so the English pass never sees the source.
        ClearUiTextSource(this);
    }
}

TEST(ConnectGuarded, ASlotTakesTheLeadingArgumentsOfItsSignal)
{
    kxtest::RecordingMessageSink sink;
    struct Window : QObject {
        int seen = -1;
        void ValueChanged(int value) { seen = value; }
    } window;
    QSlider slider;
    int all = -1, none = 0;
    // Three slots: a member taking the int, a lambda taking it and one taking nothing; all run on
    // one valueChanged.
    connectGuarded(sink, &slider, &QSlider::valueChanged, &window, "Frame", &Window::ValueChanged);
    connectGuarded(sink, &slider, &QSlider::valueChanged, &window, "Frame", [&](int value) { all = value; });
    connectGuarded(sink, &slider, &QSlider::valueChanged, &window, "Frame", [&] { ++none; });
    slider.setValue(7);
    EXPECT_EQ(window.seen, 7);
    EXPECT_EQ(all, 7);
    EXPECT_EQ(none, 1);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(ConnectGuarded, EveryConnectInTheProgramsGoesThroughIt)
{
    // Tests and benchmarks may connect as they like; the programs' own code connects only through the guard.
    const fs::path root = kxtest::sourceDir();
    const fs::path helper = root / "imageview/qt/ConnectGuarded.h";
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        // Only a path's first component below the root is tested, so a nested directory of the
        // same name is still searched.
        const std::string top = path.lexically_relative(root).begin()->string();
        if (it->is_directory() && (top.starts_with('.') || top == "tests" || top == "bench" || top.starts_with("build"))) {
            // The tree under a skipped directory is not entered.
            it.disable_recursion_pending();
            continue;
        }
        // Only .cpp and .h files are read, and ConnectGuarded.h itself is left out.
        if (!it->is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") || path == helper)
            continue;
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (callsPlainConnect(line))
                found.push_back(path.lexically_relative(root).string() + ":" + std::to_string(number) + ": " + line);
    }
    EXPECT_EQ(found, Texts{}) << "use connectGuarded";
}
