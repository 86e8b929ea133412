#pragma once
// A probe's KX_Viewer: the application (numbers written with '.', named KX_Viewer) and the main window over the
// program folder of a WindowProbe, shown at 1280 x 900 with its start-up run; the settings tell the user through
// `messages`, as the window does.
#include "frame/ui/MAIN.h"
#include "tests/tools/WindowProbe.h"

#include <QApplication>

#include <clocale>

class MainWindowProbe {
public:
    MainWindowProbe(int& argc, char** argv, WindowProbe& program, MessageSink& messages) : m_app(argc, argv)
    {
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setApplicationName("KX_Viewer");
        program.conf.SetMessageSink(&messages);
        form = std::make_unique<TMainForm>(nullptr, &messages);
        form->resize(1280, 900);
        form->show();
        Settle();
    }
    ~MainWindowProbe()
    {
        if (form)
            form->close();
    }

    // Lets the posted events run for a moment.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    QApplication m_app; // made before the window and gone after it

public:
    std::unique_ptr<TMainForm> form;
};
