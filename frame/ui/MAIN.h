#pragma once
// The MDI main window of KX_Viewer. Creating it runs the start-up steps (FormCreate); closing it runs the
// shut-down steps (FormClose). It uses the globals AppFolder and ConfFile, which the program start sets first.
//
// It is the hub of the window messages (uMessages): while it exists it is the main message receiver, and it
// handles each message through one table of its own (MAIN_messages.cpp).
#include "frame/core/uMessages.h"

#include <QList>
#include <QMainWindow>

#include <memory>
#include <string>

class MessageSink;
class QMdiArea;
class QMdiSubWindow;
class TDicomImage;

class TMainForm : public QMainWindow, public MessageReceiver {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }

    // Where the main window's messages to the user go: message boxes, unless another sink is set (tests).
    MessageSink& Messages() const { return *m_messages; }
    void SetMessageSink(MessageSink* messages);

    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

    // Opens an image file in a new image window: 0, or -1 when the file does not exist or cannot be shown
    // (no window is left then).
    int OpenImageFile(const std::string& path);
    // The image window the frame has active; none when there is none.
    TDicomImage* ActiveImage() const;
    // The open image windows, in the frame's order.
    QList<TDicomImage*> ImageWindows() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct MessageRow;
    static const MessageRow kMessageTable[];

    void FormCreate();
    void FormClose();

    // Message handlers (MAIN_messages.cpp).
    void WMImageActivated();
    void WMImageClosed();
    void WMOpenImagePath();
    void WMUserActivity();

    QMdiArea* m_mdi = nullptr;
    std::unique_ptr<MessageSink> m_ownMessages;
    MessageSink* m_messages = nullptr;
};
