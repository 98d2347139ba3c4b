/*
 * Parses the strict integer texts of the dispatcher's commands by hand. It reads the sign first,
 * then the base prefix, and requires every character to be a digit of that base, checking the
 * magnitude after each digit.
 */
#include "dispatcher/integer_text.h"

#include <limits>

#include "core/conversions.h"

namespace travon {

bool TryIntegerText(std::string_view text, std::int64_t& value) {
  value = 0;
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  // Negatives may reach 2^31 but positives only 2^31-1, so "-2147483648" passes while "2147483648"
  // fails at the check below.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return false;
  }
  if (!negative && magnitude == kLimit) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace travon
