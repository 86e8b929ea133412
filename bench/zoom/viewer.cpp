// bench_zoom_viewer FILE ZOOM
// KX_Viewer's image window (offscreen, 1100 x 900) shows FILE at ZOOM - 10 %, then a zoom step of 10 % to ZOOM:
// the step's time, painted, and the memory the program holds for the image then and at its peak during the
// step, both counted from the program before it loaded the file. One line:
//   viewer ZOOM SHOWN_ZOOM STEP_MS HELD_MIB PEAK_MIB
#include "Memory.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // offscreen, unless another platform is asked for
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_zoom_viewer FILE ZOOM\n");
        return 2;
    }
    const int target = std::atoi(argv[2]);
    AppFolder = "./";
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    StderrMessageSink messages;
    auto* image = new TDicomImage(messages);
    image->resize(1100, 900);
    image->show();
    QCoreApplication::processEvents();
    const double base = zoom::StatusMiB("VmRSS");
    image->setDCMfilename(QString::fromLocal8Bit(argv[1]));
    image->resize(1100, 900); // the load fits the window to the image: back to a window a screen holds
    image->setDCMzoomPct(target - 10);
    QCoreApplication::processEvents();
    zoom::ResetPeak();
    const double ms = zoom::StepMs([image, target] { image->setDCMzoomPct(target); });
    zoom::Report("viewer", target, image->DCMzoomPct(), ms, base);
    delete image;
    ConfFile = nullptr;
    return 0;
}
