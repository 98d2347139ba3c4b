#pragma once
// The fixed German number, date and time formats the control program applies at start.

#include "core/format_settings.h"

namespace travon {

void GetGermanFormatSettings(TFormatSettings& settings);

}  // namespace travon
