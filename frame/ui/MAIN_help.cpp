// The manual and context help: the help file named by text 4006 in the program folder, opened in the
// desktop's browser at its contents or at a command's section (F1 over a button or a menu item), and the
// what's-this texts (Shift+F1, or the right button's "Che cos'è?" over a tool-bar button).
#include "frame/core/uConfigFile.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "platform/UiText.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"

#include "platform/MessageSink.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

#include <filesystem>

// The command of this window's tool button under the pointer; none elsewhere.
QAction* TMainForm::ButtonActionUnderPointer() const
{
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->isVisible() && button->defaultAction()
            && button->rect().contains(button->mapFromGlobal(QCursor::pos())))
            return button->defaultAction();
    return nullptr;
}

void TMainForm::OpenHelp(const QString& actionName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_helpFile, ec)) {
        Messages().warning(UiText(9599, "The help file %1 cannot be found.", {m_helpFile}));
        return;
    }
    const std::filesystem::path manual = std::filesystem::absolute(m_helpFile, ec).lexically_normal();
    std::filesystem::path shown = manual;
    QUrl url = FileUrl(shown.native());
    if (QAction* a = actionName.isEmpty() ? nullptr : Action(actionName)) {
        const std::filesystem::path page = manual.parent_path() / (a->property("helpPage").toString().toStdString() + ".html");
        if (std::filesystem::is_regular_file(page, ec)) {
            shown = page;
            url = FileUrl(shown.native());
            url.setFragment(actionName);
        }
    }
    // A desktop without a browser leaves the user the manual's path.
    if (!m_openUrl(url))
        Messages().warning(UiText(9600, "The help cannot be shown: no program of the desktop opens %1. Open the manual %2 in a browser.",
                                  {shown.native(), manual.native()}));
}

// The command F1 asks about: the highlighted item of an open menu, or the tool button under the pointer.
QString TMainForm::ContextHelpAction() const
{
    QAction* a = nullptr;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        a = menu->activeAction();
    else
        a = ButtonActionUnderPointer();
    return a ? a->objectName() : QString();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier
        && (QApplication::activeWindow() == this || qobject_cast<QMenu*>(QApplication::activePopupWidget()))) {
        if (m_whatsThisActive)
            OpenHelp(ContextHelpAction());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The right button over the tool bars: "Che cos'è?" for the button under the pointer, then the bars and
// docked windows to show or hide.
QMenu* TMainForm::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    QAction* button = ButtonActionUnderPointer();
    if (!m_whatsThisActive || !button || button->whatsThis().isEmpty())
        return menu;
    if (!menu)
        menu = new QMenu(this);
    QAction* whatsThis = new QAction("Che cos'è?", menu);
    QPoint at = QCursor::pos();
    QString text = button->whatsThis();
    connectGuarded(whatsThis, &QAction::triggered, this, whatsThis, [at, text] { QWhatsThis::showText(at, text); });
    menu->insertAction(menu->actions().value(0), whatsThis);
    if (menu->actions().size() > 1)
        menu->insertSeparator(menu->actions().value(1));
    return menu;
}
