#pragma once
// The application object of KX_Viewer and KX_Preview. Every event reaches the windows through notify(): an
// exception that a slot, a timer or an event handler lets escape stops there, is reported with the name of the
// command the user set off, and the program goes on. Commands made from a table run through runCommand, which
// catches at the command itself. Header only, so that both programs use it without linking each other's
// libraries.
#include "platform/MessageSink.h"
#include "platform/UiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <cstdio>
#include <exception>
#include <string>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Where the reports go; without a sink they are shown in a message box of their own.
    void setMessageSink(MessageSink* sink) { m_sink = sink; }
    MessageSink* messageSink() const { return m_sink; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            report(receiver, e.what());
        } catch (...) {
            report(receiver, UiText(9610, "unknown error"));
        }
        return false;
    }

    // Runs `work`, which the command `command` (an action) set off, and reports what it throws as notify()
    // would, at the command's own edge: nothing unwinds through the toolkit. Where the application object is
    // not a GuardedApplication the work runs unguarded.
    template <class Work>
    static void runCommand(QObject* command, Work&& work)
    {
        auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
        if (!app) {
            work();
            return;
        }
        try {
            work();
        } catch (const std::exception& e) {
            app->report(command, e.what());
        } catch (...) {
            app->report(command, UiText(9610, "unknown error"));
        }
    }

    // The name of the command behind an event's receiver: the action itself, a tool button's action, the
    // highlighted item of a menu, else the receiver's object name or, without one, its class.
    static std::string commandName(QObject* receiver)
    {
        QObject* named = receiver;
        if (auto* button = qobject_cast<QToolButton*>(receiver); button && button->defaultAction())
            named = button->defaultAction();
        else if (auto* menu = qobject_cast<QMenu*>(receiver); menu && menu->activeAction())
            named = menu->activeAction();
        if (!named)
            return "?";
        if (!named->objectName().isEmpty())
            return named->objectName().toStdString();
        if (auto* action = qobject_cast<QAction*>(named); action && !action->text().isEmpty())
            return action->text().remove('&').toStdString();
        return named->metaObject()->className();
    }

private:
    void report(QObject* receiver, const std::string& what)
    {
        const std::string text = commandName(receiver) + ": " + what;
        std::fprintf(stderr, "%s\n", text.c_str());
        // A report's own message box runs an event loop: what fails meanwhile (a timer that fails at every
        // tick) goes to standard error only.
        if (m_reporting)
            return;
        m_reporting = true;
        try {
            if (m_sink)
                m_sink->error(text);
            else
                QMessageBox::critical(nullptr, applicationName(), QString::fromStdString(text));
        } catch (...) {
        }
        m_reporting = false;
    }

    MessageSink* m_sink = nullptr;
    bool m_reporting = false;
};
