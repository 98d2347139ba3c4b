#pragma once
// Strict integer texts of the dispatcher's commands: an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x"; nothing else, and within the signed 32-bit range.

#include <cstdint>
#include <string_view>

namespace travon {

// The value as 64 bits, so that callers can negate it without overflow. False for any other text.
bool TryIntegerText(std::string_view text, std::int64_t& value);

}  // namespace travon
