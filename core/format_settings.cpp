/*
 * Holds one process-wide TFormatSettings in a function-local static; FormatSettings reads it and
 * ApplyFormatSettings overwrites it whole.
 */
#include "core/format_settings.h"

namespace travon {

namespace {
TFormatSettings& Store() {
  static TFormatSettings settings;
  return settings;
}
}  // namespace

const TFormatSettings& FormatSettings() { return Store(); }

void ApplyFormatSettings(const TFormatSettings& settings) { Store() = settings; }

}  // namespace travon
