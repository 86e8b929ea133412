/*
 * Starts at the form's size, and hints it, never below the layout's minimum.
 */
#include "frame/qt/FormPanel.h"

FormPanel::FormPanel(const QSize& form, QWidget* parent) : QWidget(parent), m_form(form)
{
    resize(form);
}

QSize FormPanel::sizeHint() const
{
    return m_form.expandedTo(minimumSizeHint());
}
