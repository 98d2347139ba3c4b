#include "core/paint/text_measure.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace travon {

namespace {

// Measures on a temporary bitmap canvas with the font set, as the text will be drawn.
QSize MeasureText(const QFont& font, const std::string& text) {
  const QString qtext = QString::fromStdString(text);
  const int height = std::max(1, QFontMetrics(font).height());
  QImage canvas(std::max<qsizetype>(2, 2 * qtext.size()), 2 * height, QImage::Format_RGB32);
  QPainter painter(&canvas);
  painter.setFont(font);
  const QFontMetrics metrics = painter.fontMetrics();
  return QSize(metrics.horizontalAdvance(qtext), metrics.height());
}

}  // namespace

int FontTextWidth(const QFont& font, const std::string& text) { return MeasureText(font, text).width(); }

int FontTextHeight(const QFont& font, const std::string& text) { return MeasureText(font, text).height(); }

}  // namespace travon
