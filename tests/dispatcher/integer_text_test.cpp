/*
 * Tests TryIntegerText. It accepts an optional sign followed by decimal digits, or hex digits
 * after "$", "0x" or "0X", as long as the value fits a signed 32-bit integer. It rejects
 * surrounding blanks, trailing characters, a sign or prefix with no digits, and other notations
 * such as "&H". Hex is read as a plain positive number, so "$80000000" is 2147483648 and too
 * large.
 */
#include "dispatcher/integer_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace travon {
namespace {

struct IntegerCase {
  const char* text;
  bool ok;
  std::int64_t value;
};

TEST(IntegerText, AcceptsSignedDecimalAndHexWithinThirtyTwoBits) {
  const IntegerCase cases[] = {
      {"0", true, 0},
      {"1001", true, 1001},
      {"-6", true, -6},
      {"+7", true, 7},
      {"$10", true, 16},
      {"0x1f", true, 31},
      {"0XFF", true, 255},
      {"-$10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$80000000", false, 0},
      {"$FFFFFFFF", false, 0},
      {"99999999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"5x", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"1.5", false, 0},
      {"&H0A", false, 0},
      {"X", false, 0},
      {"\r\n", false, 0},
  };
  for (const IntegerCase& c : cases) {
    // The value is compared only after a successful parse; what a failed parse leaves in it is not
    // checked.
    std::int64_t value = 123;
    EXPECT_EQ(TryIntegerText(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace travon
