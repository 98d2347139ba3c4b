/*
 * Tests that InstallQtTranslations loads Qt's own translations for a locale, so the standard
 * QMessageBox buttons appear in that language, and that they fall back to English once the
 * returned translator is destroyed. A folder without translations must give nullptr, a German
 * report on stderr and English buttons. ButtonTexts builds a throwaway Yes/No/Cancel box and reads
 * its labels.
 */
#include "core/gui/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include "tests/support/output_capture.h"

namespace travon {
namespace {

QString ButtonText(const QMessageBox& box, QMessageBox::StandardButton button) {
  // Drops mnemonic '&' markers so labels compare as plain words.
  return box.button(button)->text().remove('&');
}

std::vector<QString> ButtonTexts() {
  QMessageBox box(QMessageBox::Question, "Frage", "Weiter?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return {ButtonText(box, QMessageBox::Yes), ButtonText(box, QMessageBox::No), ButtonText(box, QMessageBox::Cancel)};
}

TEST(QtTranslations, AGermanUserGetsQtsOwnButtonsInGerman) {
  {
    const auto translator = InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NE(translator, nullptr) << "no Qt translations in " << QtTranslationsFolder().toStdString();
    EXPECT_EQ(ButtonTexts(), (std::vector<QString>{"Ja", "Nein", "Abbrechen"}));
  }
  // Gone with its translator.
  EXPECT_EQ(ButtonTexts(), (std::vector<QString>{"Yes", "No", "Cancel"}));
}

TEST(QtTranslations, AMissingTranslationIsReportedAndQtStaysEnglish) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // Captures file descriptor 2, stderr, until Finish returns what was written.
  testing::FdCapture capture(2);
  const auto translator = InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany), empty.path());
  const std::string reported = capture.Finish();
  EXPECT_EQ(translator, nullptr);
  EXPECT_NE(reported.find("Keine Übersetzung der Qt-Texte für de_DE"), std::string::npos) << reported;
  EXPECT_EQ(ButtonTexts(), (std::vector<QString>{"Yes", "No", "Cancel"}));
}

}  // namespace
}  // namespace travon
