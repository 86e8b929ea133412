/*
 * Turns the cores' messages into modal Qt message boxes. A message from the GUI thread opens the
 * box directly; one from any other thread is handed to the GUI thread, and the caller waits for
 * the answer. The box is built in one place, so both paths look and answer alike.
 */
#include "imageview/qt/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

MessageAnswer ask(QWidget* parent, MessageKind kind, const QString& text, const QString& caption)
{
    bool question = kind == MessageKind::Question;
    // An empty caption falls back to the application's name. Only a question gets a Cancel button;
    // every other kind offers OK alone.
    QMessageBox box(iconOf(kind), caption.isEmpty() ? QApplication::applicationName() : caption, text,
                    question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // Any result other than the OK button, such as Cancel, counts as Cancel.
    return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

} // namespace

MessageAnswer QtMessageSink::show(MessageKind kind, std::string_view text, std::string_view caption)
{
    QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString c = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is nothing to show a box on, so the message is dropped
    // and the answer is Cancel.
    if (!app)
        return MessageAnswer::Cancel;
    if (QThread::currentThread() == app->thread())
        return ask(m_parent, kind, t, c);
    MessageAnswer answer = MessageAnswer::Cancel;
    // QPointer turns null if the parent window is destroyed before the GUI thread runs the box,
    // which then opens with no parent.
    QPointer<QWidget> parent(m_parent);
    // BlockingQueuedConnection keeps this thread waiting until the lambda has run on the GUI
    // thread, so the references to answer, t and c stay valid while it uses them.
    QMetaObject::invokeMethod(
        app, [&] { answer = ask(parent, kind, t, c); }, Qt::BlockingQueuedConnection);
    return answer;
}
