#include "control/gui/live_widgets.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "core/paint/colors.h"

namespace travon {

LiveLabel::LiveLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void LiveLabel::SetBackgroundColor(std::int32_t color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void LiveLabel::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(rect(), TColorToQColor(color_));
  }
  QLabel::paintEvent(event);
}

LiveComboBox::LiveComboBox(QWidget* parent) : QComboBox(parent) {}

void LiveComboBox::SetBackgroundColor(std::int32_t color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void LiveComboBox::paintEvent(QPaintEvent*) {
  // QComboBox's own painting, with the background colour in the option's palette.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QColor color = TColorToQColor(color_);
  option.palette.setColor(QPalette::Button, color);
  option.palette.setColor(QPalette::Base, color);
  option.palette.setColor(QPalette::Window, color);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = placeholderText();
  }
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace travon
