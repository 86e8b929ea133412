// KX_Viewer: the program block.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "frame/ui/QtMessageSink.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    AppFolder = ExecutableFolder();
    AppClosing = false;
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    conf.LoadLanguage();

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // numbers are read and written with '.'
    QApplication::setApplicationName("KX_Viewer");
    QtMessageSink messages;
    conf.SetMessageSink(&messages);

    TMainForm mainForm;
    // The batch converter window, hidden until used.
    mainForm.show();
    return QApplication::exec();
}
