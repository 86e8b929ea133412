#pragma once
// How the cores' messages reach the user in both programs: a message box with plain text; questions offer
// OK and Cancel. A message from a worker thread is shown on the GUI thread while the worker waits.
#include "platform/MessageSink.h"

class QWidget;

class QtMessageSink final : public MessageSink {
public:
    // `parent` centres the boxes over a window; none centres them on the screen.
    explicit QtMessageSink(QWidget* parent = nullptr) : m_parent(parent) {}
    MessageAnswer show(MessageKind kind, std::string_view text, std::string_view caption = {}) override;

private:
    QWidget* m_parent;
};
