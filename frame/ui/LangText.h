#pragma once
// A text of the current language by its id, for a window: empty while there is no settings object.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <QString>

inline QString LangQText(int id)
{
    return ConfFile ? QString::fromStdString(ConfFile->LangText(id)) : QString();
}

// The language's code for Qt's own translations ("it").
inline constexpr int kTextQtLanguage = 9500;
