// KX_Preview: the disc viewer.
#include "imageview/qt/GuardedApplication.h"

#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv); // what a command lets escape becomes a message
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Preview");
    QMainWindow window;
    window.setWindowTitle("KX_Preview");
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
