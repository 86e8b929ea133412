// KX_Preview: the disc viewer. It takes an image file or a folder as its one argument.
#include "imageview/qt/QtMessageSink.h"
#include "preview/ui/uMainForm.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Tavro Image Preview");
    QtMessageSink messages;
    TMainForm form(messages, QApplication::arguments().value(1));
    form.show();
    return QApplication::exec();
}
