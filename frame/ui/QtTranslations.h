#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs) in the program's language: the translations
// Debian ships for Qt, for the language code that the current text table gives (text 9500, "it").
class QCoreApplication;

// True when a translation was found and installed; the program goes on in Qt's English otherwise.
bool InstallQtTranslations(QCoreApplication& app);
