// KX_Preview: the disc viewer. It takes an image file or a folder as its one argument.
#include "imageview/qt/GuardedApplication.h"
#include "imageview/qt/PathString.h"
#include "imageview/qt/QtMessageSink.h"
#include "preview/ui/uMainForm.h"

#include <clocale>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv); // what a command lets escape becomes a message
    QApplication::setWindowIcon(TMainForm::ProgramIcon()); // every window's, the message boxes' too
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Tavro Image Preview");
    QtMessageSink messages;
    app.setMessageSink(&messages);
    TMainForm form(messages, PathToQString(argc > 1 ? argv[1] : "")); // the argument's bytes as they are
    form.show();
    return QApplication::exec();
}
