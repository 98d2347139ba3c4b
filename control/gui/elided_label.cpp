#include "control/gui/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>

namespace travon {

void ElidedLabel::SetWholeText(const QString& text) {
  if (text == whole_text_) return;
  whole_text_ = text;
  setToolTip(text);
  ShowElided();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  ShowElided();
}

int ElidedLabel::TextRoom() const {
  // As the label lays out its text: a negative indent in a framed label is half an "x".
  int indent = this->indent();
  if (indent < 0) indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin() : 0;
  return std::max(0, contentsRect().width() - 2 * margin() - std::max(0, indent));
}

void ElidedLabel::ShowElided() {
  const QString shown = fontMetrics().elidedText(whole_text_, Qt::ElideMiddle, TextRoom());
  if (text() != shown) setText(shown);
}

}  // namespace travon
