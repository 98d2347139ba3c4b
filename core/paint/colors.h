#pragma once
// Colours as stored in model files: decimal $00BBGGRR values.

#include <QColor>
#include <cstdint>

namespace travon {

// A stored colour value as QColor. Values with the high byte $FF name a system colour by its
// index in the low byte and give that colour's standard value.
QColor TColorToQColor(std::int32_t value);
// The $00BBGGRR value of a colour (alpha dropped).
std::int32_t QColorToTColor(const QColor& color);

}  // namespace travon
