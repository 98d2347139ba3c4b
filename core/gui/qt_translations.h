#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs) in the user's language.

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>

namespace travon {

// Qt's translation folder, where the system keeps Qt's own translations.
QString QtTranslationsFolder();

// Loads Qt's translation of its own texts for the locale from folder and installs it on the
// application. Returns the translator, which stays in force as long as it lives (keep it until
// the application ends); nothing, reported through DebugOut, when the folder holds no
// translation for the locale's language. The untranslated locale "C" loads nothing.
[[nodiscard]] std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale = QLocale::system(),
                                                                 const QString& folder = QtTranslationsFolder());

}  // namespace travon
