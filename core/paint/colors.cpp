/*
 * Converts between stored $00BBGGRR colour values and QColor. A value whose high byte is $FF is
 * looked up by its low byte in the table of system colours; any other value keeps its low three
 * bytes, read as blue, green and red from high to low.
 */
#include "core/paint/colors.h"

#include <array>

namespace travon {

namespace {

// Standard values ($00BBGGRR) of the system colours 0 to 30 (scroll bar ... menu bar).
constexpr std::array<std::uint32_t, 31> kSystemColors{
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// Red sits in the lowest byte: 0x0000FF gives red 255, green 0, blue 0.
QColor FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

QColor TColorToQColor(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  if ((bits >> 24) == 0xFF) {
    const std::uint32_t index = bits & 0xFF;
    // An index past the table's 31 entries gives black.
    return FromBgr(index < kSystemColors.size() ? kSystemColors[index] : 0);
  }
  return FromBgr(bits & 0xFFFFFF);
}

std::int32_t QColorToTColor(const QColor& color) {
  // toRgb first, so colours held as HSV or CMYK still yield their RGB components.
  const QColor rgb = color.toRgb();
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(rgb.blue()) << 16) |
                                   (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                   static_cast<std::uint32_t>(rgb.red()));
}

}  // namespace travon
