#pragma once
// A text of the current language by its id, for a window. A call with a fixed id names the text beside it, as
// UiText does: LangQText(646, "Operation failed").
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/UiText.h"

#include <QString>

#include <initializer_list>
#include <string_view>

class QAction;

// The text of `id`; empty while there is no settings object. For ids that a table or a loop gives.
inline QString LangQText(int id)
{
    return ConfFile ? QString::fromStdString(ConfFile->LangText(id)) : QString();
}

// The text of `id`, or `english` when the language has none (UiText).
inline QString LangQText(int id, std::string_view english)
{
    return QString::fromStdString(UiText(id, english));
}

// An action's text by number and English: its caption and its tooltip both.
struct ActionText {
    QAction* action;
    int id;
    const char* english;
};
void SetActionTexts(std::initializer_list<ActionText> texts);

// The language's code for Qt's own translations ("it").
inline constexpr int kTextQtLanguage = 9500;
