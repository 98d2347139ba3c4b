#include "config/window/port_selector.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace travon {
namespace {

// The closed selector has room for the devices' names (/dev/ttyUSB0, /dev/serial0,
// /dev/ttyXRUSB0, /dev/rfcomm0) and leaves the tree its room in the window's first size.
constexpr const char* kUsualPortName = "/dev/ttyXRUSB10";

}  // namespace

PortSelector::PortSelector(QWidget* parent) : QComboBox(parent) {
  view()->setTextElideMode(Qt::ElideNone);
  connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

QSize PortSelector::sizeHint() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QSize text(fontMetrics().horizontalAdvance(QString::fromLatin1(kUsualPortName)), fontMetrics().height());
  return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

void PortSelector::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ShowPortNames(QComboBox& selector, const QStringList& names) {
  selector.clear();
  const QFontMetrics metrics(selector.view()->font());
  int widest = 0;
  for (const QString& name : names) {
    selector.addItem(name);
    selector.setItemData(selector.count() - 1, name, Qt::ToolTipRole);
    widest = std::max(widest, metrics.horizontalAdvance(name));
  }
  // Room for the item's margins (a little more than any style takes) and a scroll bar beside the
  // longest name.
  const QStyle* style = selector.style();
  const int extra = 4 * style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16 + style->pixelMetric(QStyle::PM_ScrollBarExtent);
  selector.view()->setMinimumWidth(widest + extra);
}

}  // namespace travon
