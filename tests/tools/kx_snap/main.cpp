// kx_snap FOLDER OUT.png FILE...
// Starts the real main window of KX_Viewer without a display, over the program folder FOLDER: the start-up
// runs, each FILE is opened as File > Open would (by its absolute path), and once the events have settled a picture of the whole
// window is saved as OUT.png. The window then closes with its normal shut-down. Messages for the user go to
// standard error; every question is answered OK. Prints one line per file with OpenImageFile's result.
// Exit code 0 when every file opened and the picture was saved, 1 otherwise, 2 on a wrong command line.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "platform/MessageSink.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kx_snap FOLDER OUT.png FILE...\n");
        return 2;
    }
    auto program = WindowProbe::open(argv[1], "kx_snap");
    if (!program)
        return 2;
    TConfFile& conf = program->conf;

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    StderrMessageSink messages(MessageAnswer::Ok);
    conf.SetMessageSink(&messages);

    bool ok = true;
    std::error_code ec;
    {
        TMainForm form(nullptr, &messages);
        form.show();
        form.resize(1280, 900); // after showing, which keeps the window inside the screen: the picture's size
        settle();
        for (int i = 3; i < argc; ++i) {
            int result = form.OpenImageFile(std::filesystem::absolute(argv[i], ec).string());
            std::printf("%s: %d\n", argv[i], result);
            ok = ok && result == 0;
            settle();
        }
        if (!form.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "kx_snap: cannot write %s\n", argv[2]);
            ok = false;
        }
        form.close();
    }
    return ok ? 0 : 1;
}
