#pragma once
// The fixed German number, date and time formats the control program applies at start.

#include <string>

#include "core/format_settings.h"

namespace travon {

void GetGermanFormatSettings(TFormatSettings& settings);

// A whole number as a German reader reads it in a message, whatever the user's locale: its
// digits in groups of three, separated by the German thousands separator ("110.592.000").
std::string GermanGroupedNumber(long long value);

}  // namespace travon
