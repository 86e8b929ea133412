/*
 * Names commands for failure reports and delivers those reports. CommandCaption turns a tool
 * button into its default action and a menu into its highlighted action, then looks for a visible
 * caption, falling back to the object name and then the class name. CommandName::text chooses
 * between that caption and a fixed or language-file text at the moment of the report.
 * ReportCommandFailure always writes the message to standard error, then shows it through a sink
 * or a message box, with at most one shown at a time per thread.
 */
#include "imageview/qt/ConnectGuarded.h"

#include "imageview/qt/GuardedApplication.h"
#include "platform/UiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolButton>

#include <cstdio>

namespace {

QString withoutAccelerator(QString text)
{
    // Every '&' is removed, so "&Open" gives "Open".
    return text.remove('&');
}

// The casts are tried in order, so an object matching an earlier one never reaches a later one.
// Actions and buttons fall back to their tool tip when their text is empty. An object matching
// none of them gives an empty caption.
QString captionOf(const QObject* object)
{
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->text().isEmpty() ? action->toolTip() : withoutAccelerator(action->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text().isEmpty() ? button->toolTip() : withoutAccelerator(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(object))
        return withoutAccelerator(group->title());
    if (auto* menu = qobject_cast<const QMenu*>(object))
        return withoutAccelerator(menu->title());
    if (auto* label = qobject_cast<const QLabel*>(object)) // the label of a field, without its colon
        return withoutAccelerator(label->text()).remove(QRegularExpression("[:\\s]+$"));
    // Only top-level windows and dock widgets give their window title; other widgets give nothing
    // here.
    if (auto* widget = qobject_cast<const QWidget*>(object); widget && (widget->isWindow() || qobject_cast<const QDockWidget*>(widget)))
        return widget->windowTitle();
    return {};
}

} // namespace

std::string CommandCaption(const QObject* object)
{
    // The object is replaced before the null check, so the action names the command rather than
    // the button or menu that holds it.
    if (auto* button = qobject_cast<const QToolButton*>(object); button && button->defaultAction())
        object = button->defaultAction();
    else if (auto* menu = qobject_cast<const QMenu*>(object); menu && menu->activeAction())
        object = menu->activeAction();
    // This also catches a QPointer whose object has since been destroyed.
    if (!object)
        return "?";
    if (QString caption = captionOf(object); !caption.isEmpty())
        return caption.toStdString();
    if (!object->objectName().isEmpty())
        return object->objectName().toStdString();
    return object->metaObject()->className();
}

std::string CommandName::text() const
{
    // The caption is read now rather than when the name was made, so it follows the language
    // currently shown.
    if (m_byObject)
        return CommandCaption(m_captioned.data());
    const std::string fixed = m_fixed.toStdString();
    // Text id 0 uses the fixed text as it is; any other id asks UiText, passing the fixed English
    // form along.
    return m_textId ? UiText(m_textId, fixed) : fixed;
}

void ReportCommandFailure(MessageSink* sink, const CommandName& what, std::string_view reason) noexcept
{
    // A report's own message box runs an event loop: what fails meanwhile is only written down.
    thread_local bool reporting = false;
    try {
        // An empty reason, which runGuarded passes for an exception that is no std::exception,
        // becomes the "unknown error" text.
        const std::string because = reason.empty() ? UiText(9610, "unknown error") : std::string(reason);
        const std::string name = what.text();
        // For example, name "Open" and reason "no such file" give "Open: no such file".
        const std::string text = name.empty() ? because : name + ": " + because;
        std::fprintf(stderr, "%s\n", text.c_str());
        // Standard error is written before this check, so a failure raised while a report is on
        // screen is still recorded.
        if (reporting)
            return;
        reporting = true;
        // The destructor clears the flag on every way out of the block, including an exception
        // thrown by the sink, so later failures are shown again.
        struct Done {
            ~Done() { reporting = false; }
        } done;
        if (!sink)
            if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance()))
                sink = app->messageSink();
        // A message box is shown only when a QApplication exists; otherwise the report stays on
        // standard error.
        if (sink)
            sink->error(text);
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(text));
    } catch (...) {
        // Anything thrown while building or showing the report is caught here, which keeps the
        // noexcept promise.
        std::fputs("a failure could not be reported\n", stderr);
    }
}
