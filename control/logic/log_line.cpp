/*
 * Prefixes an error report with the formatted date and time; other kinds pass through unchanged.
 */
#include "control/logic/log_line.h"

#include "core/date_time_format.h"
#include "core/error_channel.h"

namespace travon {

std::string LogLine(const std::string& msg, std::uint8_t kind, const std::tm& now) {
  if (kind != mkError) return msg;
  return DateTimeToStr(now) + "| " + msg;
}

}  // namespace travon
