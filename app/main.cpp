// KX_Viewer: the program block.
#include "frame/ui/MAIN.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Viewer");
    TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
