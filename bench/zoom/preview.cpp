// bench_zoom_preview FILE ZOOM
// KX_Preview's window (offscreen, 783 x 607 as it opens) shows FILE at ZOOM - 10 %, then its zoom-in button
// steps to ZOOM: the step's time, painted, and the memory the program holds for the image then and at its peak
// during the step, both counted from the program before it loaded the file. One line:
//   preview ZOOM SHOWN_ZOOM STEP_MS HELD_MIB PEAK_MIB
#include "Memory.h"

#include "platform/MessageSink.h"
#include "preview/ui/uMainForm.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) // offscreen, unless another platform is asked for
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_zoom_preview FILE ZOOM\n");
        return 2;
    }
    const int target = std::atoi(argv[2]);
    StderrMessageSink messages;
    auto* form = new TMainForm(messages, QString());
    form->show();
    QCoreApplication::processEvents();
    const double base = zoom::StatusMiB("VmRSS");
    form->kaDicom->OpenDicom(QString::fromLocal8Bit(argv[1]));
    form->ZoomPercent = target - 10;
    form->kaDicom->Zoom(target - 10);
    QCoreApplication::processEvents();
    zoom::ResetPeak();
    const double ms = zoom::StepMs([form] { form->btnZoomInClick(); });
    zoom::Report("preview", target, form->kaDicom->DCMzoomPct(), ms, base);
    delete form;
    return 0;
}
