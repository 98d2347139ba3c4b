#include "core/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <exception>

#include "core/error_channel.h"

namespace travon {

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale, const QString& folder) {
  if (locale.language() == QLocale::C) return nullptr;
  auto translator = std::make_unique<QTranslator>();
  // Tries the locale's languages from the most special on: qtbase_de_DE.qm, then qtbase_de.qm.
  if (translator->load(locale, "qtbase", "_", folder) && QCoreApplication::installTranslator(translator.get()))
    return translator;
  try {
    DebugOut("Keine Übersetzung der Qt-Texte für " + locale.name().toStdString() + " in " + folder.toStdString() +
             " gefunden; sie bleiben englisch.");
  } catch (const std::exception&) {
    // A debug output that fails is not reported either.
  }
  return nullptr;
}

}  // namespace travon
