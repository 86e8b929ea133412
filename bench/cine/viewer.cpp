// bench_cine_viewer FILE...
// KX_Viewer playing each file at top speed, offscreen: its main window (1400 x 1000, over a scratch copy of the
// program folder) opens the file as the user does, and its image window's player is measured: the rate of its
// timer tick back to back (each frame shown and painted), and the rates its own timer plays and the picture is
// painted at. One line per file:
//   viewer FILE TICK_FPS PLAYED_FPS PAINTED_FPS
#include "Player.h"

#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // offscreen, unless another platform is asked for
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cine_viewer FILE...\n");
        return 2;
    }
    MainProgram program;
    std::unique_ptr<TMainForm> form = program.start();
    form->resize(1400, 1000);
    form->show();
    for (int i = 1; i < argc; ++i) {
        const QFileInfo file(QString::fromLocal8Bit(argv[i]));
        if (form->OpenImageFile(file.absoluteFilePath().toStdString()) != 0 || !form->ActiveImage() ||
            form->ActiveImage()->DCMimageSlices() < 2) {
            std::fprintf(stderr, "%s has no frames to play\n", argv[i]);
            return 1;
        }
        TDicomImage* image = form->ActiveImage();
        image->SetPlayerSpeed(100);
        auto* timer = image->findChild<QTimer*>("Timer");
        // The tick may start the timer for the next frame: the loop here is the only player.
        const double tick = cine::TickRate([image, timer] {
            image->TimerTimer();
            timer->stop();
        });
        const cine::Played played = cine::PlayedRate(*timer, image->findChild<QWidget*>("Image"),
                                                     [image] { image->PlayerPlay(); }, [image] { image->PlayerPause(); });
        cine::Report("viewer", file.fileName().toLocal8Bit().constData(), tick, played);
    }
    return 0;
}
