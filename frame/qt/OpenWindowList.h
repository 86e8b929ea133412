#pragma once
// The open windows of one kind that the main window keeps a list and a popup menu of: the header editors
// and the DICOMDIR browsers. Each window is captioned with the full path of its file, and its popup item
// carries the same caption. The popup starts with the "open..." command and a separator.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

class OpenWindowList : public QObject {
    Q_OBJECT
public:
    // `show` shows a chosen window docked.
    OpenWindowList(QAction* openCommand, std::function<void(QWidget*)> show, QObject* parent = nullptr);
    ~OpenWindowList() override;

    QMenu* Menu() const { return m_menu; }
    // The windows in opening order (windows that went meanwhile are left out).
    QList<QWidget*> Windows() const;
    QWidget* Current() const { return m_current; }
    void SetCurrent(QWidget* window) { m_current = window; }

    // Appends the window (captioned with its path), makes it current and adds its popup item.
    void Append(QWidget* window);
    // The window leaves the list, the last remaining one becomes current, and the first popup item of its
    // caption goes.
    void Remove(QWidget* window);
    // The same without touching the popup menu (a window that has its item taken away by a message).
    void RemoveWindow(QWidget* window);
    // The first popup item with this caption goes; none: nothing changes.
    void RemoveMenuItem(const QString& caption);
    // The first window captioned `caption`; none when none is.
    QWidget* FirstWithCaption(const QString& caption) const;
    // A popup item chosen: every window with its caption becomes current in turn and is shown docked.
    void ItemClicked(const QString& caption);
    // The captions of the popup's window items, in menu order.
    QStringList MenuCaptions() const;

private:
    QList<QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_current;
    QMenu* m_menu;
    std::function<void(QWidget*)> m_show;
};

// A path as a menu caption: '&' doubled, so it is shown as it is and has no accelerator.
QString MenuCaption(const QString& path);
