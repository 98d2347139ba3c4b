/*
 * Paints a row of up to 32 lamps on a raised panel, one lamp per bit of a 32-bit value, with lamp
 * k at x = 4 + 12 * k. The value is stored as a signed number but is shifted and toggled as an
 * unsigned one, so bit 31 behaves like any other bit. The default value of -1 shows every lamp lit
 * until a caller sets a value.
 */
#include "config/widgets/lumi_kette.h"

#include <QPainter>

namespace travon {

TLumiKette::TLumiKette(QWidget* owner) : QFrame(owner) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  // With the default 8 lamps the panel is 100x20, which is also its minimum size.
  resize(LEDPitch * anzahl_ + 4, 20);
  setMinimumSize(LEDPitch * anzahl_ + 4, 20);
}

void TLumiKette::SetLEDAnzahl(int value) {
  if (value < 0 || value > 32) return;
  anzahl_ = value;
  // Grows to fit the lamps and never shrinks below the size it was given.
  setMinimumSize(LEDPitch * anzahl_ + 4, 20);
  update();
}

void TLumiKette::SetLEDValue(std::int32_t value) {
  value_ = value;
  // With no lamps the value is still stored, but nothing repaints and no listener is told.
  if (anzahl_ < 1) return;
  update();
  if (onLEDValueChange) onLEDValueChange(this);
}

void TLumiKette::SetLEDFarbeEin(std::int32_t value) {
  look_.FarbeEin = value;
  update();
}

void TLumiKette::SetLEDFarbeAus(std::int32_t value) {
  look_.FarbeAus = value;
  update();
}

void TLumiKette::SetLEDStyle(TShapeType value) {
  look_.Style = value;
  update();
}

void TLumiKette::ToggleLED(int n) {
  if (n < 0 || n > 31) return;
  // The XOR is done in unsigned arithmetic: toggling bit 31 of 0 gives 0x80000000, which is stored
  // as a negative int32.
  value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) ^ (1u << n));
  update();
}

QRect TLumiKette::LEDRect(int k) const {
  // Square shapes use 8 for the height too: lamp 2 is the 8x8 box at (28, 4), otherwise an 8x12
  // box.
  return QRect(4 + LEDPitch * k, 4, LEDWidth, IsSquareShape(look_.Style) ? LEDWidth : LEDHeight);
}

void TLumiKette::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  for (int k = 0; k < anzahl_; ++k) {
    const bool on = (static_cast<std::uint32_t>(value_) >> k) & 1u;
    DrawLEDShape(painter, LEDRect(k), look_.Style, 2, look_.Fill(on));
  }
}

}  // namespace travon
