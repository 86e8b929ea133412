/*
 * Keeps the open windows in a list and mirrors them in a menu: the open command, a separator, then
 * one item per appended window. Each item stores the window's title at Append time as its data,
 * and only these items carry data. Clicking an item shows, through the show callback, every window
 * that now has that title. Remove looks the item up by the window's current title, so a title
 * changed after Append leaves the item behind.
 */
#include "frame/ui/MAIN_OpenWindowList.h"

#include "imageview/qt/ConnectGuarded.h"
#include <QAction>
#include <QMenu>
#include <QWidget>

// Doubles each ampersand so Qt shows it instead of making it a mnemonic: "A&B" becomes "A&&B".
QString MenuCaption(const QString& path)
{
    QString caption = path;
    return caption.replace('&', "&&");
}

OpenWindowList::OpenWindowList(QAction* openCommand, std::function<void(QWidget*)> show, QObject* parent)
    : QObject(parent), m_menu(new QMenu), m_show(std::move(show))
{
    m_menu->addAction(openCommand);
    m_menu->addSeparator();
}

OpenWindowList::~OpenWindowList()
{
    // The menu was made with no parent, so it is deleted here.
    delete m_menu;
}

QList<QWidget*> OpenWindowList::Windows() const
{
    QList<QWidget*> windows;
    for (const auto& w : m_windows)
        if (w)
            windows.push_back(w);
    return windows;
}

void OpenWindowList::Append(QWidget* window)
{
    m_windows.push_back(window);
    m_current = window;
    QString caption = window->windowTitle();
    QAction* item = m_menu->addAction(MenuCaption(caption));
    item->setData(caption);
    connectGuarded(item, &QAction::triggered, this, item, [this, caption] { ItemClicked(caption); });
}

void OpenWindowList::Remove(QWidget* window)
{
    QString caption = window->windowTitle();
    RemoveWindow(window);
    RemoveMenuItem(caption);
}

void OpenWindowList::RemoveWindow(QWidget* window)
{
    m_windows.removeAll(window);
    m_windows.removeAll(nullptr);
    // Entries that have become null go too; the last remaining window becomes current.
    m_current = m_windows.isEmpty() ? nullptr : m_windows.back();
}

void OpenWindowList::RemoveMenuItem(const QString& caption)
{
    for (QAction* item : m_menu->actions())
        if (item->data().isValid() && item->data().toString() == caption) {
            m_menu->removeAction(item);
            item->deleteLater();
            return;
        }
}

QWidget* OpenWindowList::FirstWithCaption(const QString& caption) const
{
    for (const auto& w : m_windows)
        if (w && w->windowTitle() == caption)
            return w;
    return nullptr;
}

void OpenWindowList::ItemClicked(const QString& caption)
{
    for (QWidget* w : Windows())
        if (w->windowTitle() == caption) {
            m_current = w;
            m_show(w);
        }
}

QStringList OpenWindowList::MenuCaptions() const
{
    QStringList captions;
    for (QAction* item : m_menu->actions())
        if (item->data().isValid())
            captions.push_back(item->data().toString());
    return captions;
}
