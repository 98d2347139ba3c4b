#include "core/text_codec.h"

#include <gtest/gtest.h>

namespace travon {
namespace {

TEST(TextCodec, EuroSignAndUmlautsConvertBothWays) {
  const std::string cp1252 = "\x80 \xC4\xD6\xDC\xE4\xF6\xFC\xDF";
  const std::string utf8 = "\u20AC \u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF";
  EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
  EXPECT_EQ(Utf8ToCp1252(utf8), cp1252);
}

TEST(TextCodec, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8Length(utf8), 256u);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

}  // namespace
}  // namespace travon
