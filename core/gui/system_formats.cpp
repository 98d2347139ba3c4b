/*
 * Copies the process-wide format settings, overwrites the decimal and thousands separators with
 * the locale's, and applies the result.
 */
#include "core/gui/system_formats.h"

#include <QLocale>

#include "core/format_settings.h"

namespace travon {

namespace {

void TakeSeparator(const QString& text, char& separator) {
  // Only printable ASCII from 0x21 to 0x7E is taken as is; longer or other text leaves separator
  // unchanged.
  if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7F)
    separator = static_cast<char>(text[0].unicode());
  else if (text.size() == 1 && text[0].isSpace())
    separator = ' ';  // no-break and narrow spaces of some locales
}

}  // namespace

void ApplySystemFormatSeparators() { ApplyLocaleFormatSeparators(QLocale::system()); }

void ApplyLocaleFormatSeparators(const QLocale& locale) {
  TFormatSettings settings = FormatSettings();
  TakeSeparator(locale.decimalPoint(), settings.DecimalSeparator);
  TakeSeparator(locale.groupSeparator(), settings.ThousandSeparator);
  ApplyFormatSettings(settings);
}

}  // namespace travon
