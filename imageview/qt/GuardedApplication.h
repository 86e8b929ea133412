#pragma once
// The application object of KX_Viewer and KX_Preview. Every event reaches the windows through notify(): an
// exception that an event handler lets escape stops there, is reported with the name of the command behind the
// event's receiver, and the program goes on. Slots are guarded at the slot itself (connectGuarded), which
// reports the same way.
#include "imageview/qt/ConnectGuarded.h"
#include "platform/MessageSink.h"

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Where the reports go; without a sink they are shown in a message box of their own.
    void setMessageSink(MessageSink* sink) { m_sink = sink; }
    MessageSink* messageSink() const { return m_sink; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        runGuarded(m_sink, CommandName(static_cast<const QObject*>(receiver)),
            [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }

private:
    MessageSink* m_sink = nullptr;
};
