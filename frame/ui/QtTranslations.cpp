/*
 * Installs Qt's own translations for the language code in the program's text table. Each module is
 * tried separately, and the result tells whether any of them took.
 */
#include "frame/ui/QtTranslations.h"

#include "frame/ui/LangText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication& app)
{
    const QString code = LangQText(kTextQtLanguage).trimmed();
    if (code.isEmpty())
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* module : {"qtbase", "qtmultimedia"}) {
        // Parented to the application so that an installed translator lives as long as the
        // application; one that fails to load or install is deleted at once.
        auto* translator = new QTranslator(&app);
        if (translator->load(QLocale(code), module, "_", folder) && QCoreApplication::installTranslator(translator))
            any = true;
        else
            delete translator;
    }
    return any;
}
