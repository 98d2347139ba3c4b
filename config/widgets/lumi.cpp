/*
 * Draws a single lamp, and provides the shape drawing that the lamp chain also uses. TLumi keeps
 * its colours and shape in a TLEDLook and repaints after each setter; at paint time the fill is
 * chosen from the lamp's on state. Square shapes are enforced by FitSquare, which runs when the
 * style changes and after every resize, so a lamp set to stCircle is brought back to a square
 * whenever it is resized.
 */
#include "config/widgets/lumi.h"

#include <QPainter>
#include <algorithm>

#include "core/paint/colors.h"

namespace travon {

bool IsSquareShape(TShapeType shape) {
  return shape == stSquare || shape == stRoundSquare || shape == stCircle;
}

void DrawLEDShape(QPainter& painter, const QRect& box, TShapeType shape, int corner, std::int32_t fill) {
  // An empty or inverted box draws nothing.
  if (box.width() <= 0 || box.height() <= 0) return;
  // Antialiasing off and a zero-width (cosmetic) pen keep the outline exactly one pixel wide on
  // these small boxes.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(TColorToQColor(fill));
  // One pixel less: a 1-pixel outline of a QRect covers width + 1 pixels.
  const QRect outline = box.adjusted(0, 0, -1, -1);
  switch (shape) {
    case stRectangle:
    case stSquare:
      painter.drawRect(outline);
      break;
    case stRoundRect:
    case stRoundSquare:
      // Half the corner value is used as both radii, so a corner of 4 gives radii of 2 pixels.
      painter.drawRoundedRect(outline, corner / 2.0, corner / 2.0);
      break;
    case stEllipse:
    case stCircle:
      painter.drawEllipse(outline);
      break;
  }
}

TLumi::TLumi(QWidget* owner) : QWidget(owner) {
  // Starts 8 wide and 12 high, the upright shape that matches the default vertical direction.
  resize(LEDWidth, LEDHeight);
}

void TLumi::SetLEDEin(bool value) {
  ledEin_ = value;
  update();
}

void TLumi::SetLEDFarbeEin(std::int32_t value) {
  look_.FarbeEin = value;
  update();
}

void TLumi::SetLEDFarbeAus(std::int32_t value) {
  look_.FarbeAus = value;
  update();
}

void TLumi::SetLEDStyle(TShapeType value) {
  look_.Style = value;
  FitSquare();
  update();
}

void TLumi::SetLEDDirection(TLEDDirection value) {
  if (value == direction_) return;
  direction_ = value;
  // Swapping the sides keeps the lamp's area: an 8x12 lamp becomes 12x8.
  resize(height(), width());
  update();
}

void TLumi::FitSquare() {
  if (!IsSquareShape(look_.Style)) return;
  const int side = std::min(width(), height());
  // The check stops a lamp that is already square from being resized again when resizeEvent calls
  // this after its own resize.
  if (width() != side || height() != side) resize(side, side);
}

void TLumi::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitSquare();
}

void TLumi::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // The corner is a quarter of the smaller side, so a 12x12 lamp draws with a corner of 3.
  DrawLEDShape(painter, rect(), look_.Style, std::min(width(), height()) / 4, look_.Fill(ledEin_));
}

}  // namespace travon
