// bench_cine_preview FILE...
// KX_Preview's window (offscreen, 783 x 607 as it opens) playing each file: the rate of its timer tick back to
// back (each frame shown and painted), and the rates its own timer plays and the picture is painted at. One line per file:
//   preview FILE TICK_FPS PLAYED_FPS PAINTED_FPS
#include "Player.h"

#include "platform/MessageSink.h"
#include "preview/ui/uMainForm.h"

#include <QFileInfo>
#include <QTimer>

#include <clocale>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // offscreen, unless another platform is asked for
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cine_preview FILE...\n");
        return 2;
    }
    StderrMessageSink messages;
    for (int i = 1; i < argc; ++i) {
        auto* form = new TMainForm(messages, QString::fromLocal8Bit(argv[i]));
        form->show();
        if (form->kaDicom->DCMimageSlices() < 2) {
            std::fprintf(stderr, "%s has no frames to play\n", argv[i]);
            return 1;
        }
        // The tick may start the timer for the next frame: the loop here is the only player.
        const double tick = cine::TickRate([form] {
            form->TimerTimer();
            form->Timer->stop();
        });
        const cine::Played played = cine::PlayedRate(*form->Timer, form->kaDicom->Image, [form] { form->btnPlayClick(); },
                                                     [form] { form->btnPauseClick(); });
        cine::Report("preview", QFileInfo(argv[i]).fileName().toLocal8Bit().constData(), tick, played);
        delete form;
    }
    return 0;
}
