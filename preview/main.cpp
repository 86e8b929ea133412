// KX_Preview: the disc viewer.
#include <QApplication>
#include <QMainWindow>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("KX_Preview");
    QMainWindow window;
    window.setWindowTitle("KX_Preview");
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
