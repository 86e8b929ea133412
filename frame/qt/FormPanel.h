#pragma once
// The panel that holds a tool window's controls. It asks for the size of the window's form (never less than its
// layout needs), so that a window docked without a saved place first gets the room its form was drawn for.
#include <QSize>
#include <QWidget>

class FormPanel : public QWidget {
public:
    FormPanel(const QSize& form, QWidget* parent);
    QSize sizeHint() const override;

private:
    QSize m_form;
};
