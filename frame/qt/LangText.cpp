/*
 * Gives each listed action one translated text, used for its caption and its tooltip alike.
 */
#include "frame/qt/LangText.h"

#include <QAction>

void SetActionTexts(std::initializer_list<ActionText> texts)
{
    for (const ActionText& t : texts) {
        const QString text = LangQText(t.id, t.english);
        t.action->setText(text);
        t.action->setToolTip(text);
    }
}
