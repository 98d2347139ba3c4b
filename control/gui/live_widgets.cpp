#include "control/gui/live_widgets.h"

#include <QAbstractItemView>
#include <QMouseEvent>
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

LiveComboBox::LiveComboBox(QWidget* parent) : QComboBox(parent) {
  // The open list's own widgets: the frame of the drop-down and the list's item area.
  view()->viewport()->installEventFilter(this);
  view()->parentWidget()->installEventFilter(this);
}

bool LiveComboBox::IsListWidget(const QObject* object) const {
  return object == view()->viewport() || object == view()->parentWidget();
}

void LiveComboBox::mousePressEvent(QMouseEvent* event) {
  const bool was_open = view()->isVisible();
  swallow_release_ = false;
  QComboBox::mousePressEvent(event);
  opened_by_press_ = !was_open && view()->isVisible();
  list_presses_ = 0;
}

void LiveComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // Not QComboBox's: that would open the list once more.
  event->accept();
  DoubleClicked();
}

bool LiveComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (IsListWidget(watched)) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        ++list_presses_;
        break;
      case QEvent::MouseButtonDblClick:
        // The first click of this double click is the press that opened the list. The window
        // system hands the list the double click in place of the second press, so the list has
        // seen no press of its own (at most that second press, where it arrives as well).
        if (opened_by_press_ && list_presses_ <= 1) {
          swallow_release_ = true;
          DoubleClicked();
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (swallow_release_) {
          swallow_release_ = false;
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void LiveComboBox::DoubleClicked() {
  opened_by_press_ = false;
  if (view()->isVisible()) hidePopup();
  if (OnDblClick) OnDblClick(this);
}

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
  // The kept palette drawn in the look of the selector's state now (enabled, disabled, in an
  // inactive window): choosing the colour group changes no colour, so the style still sees the
  // same palette and finds its cached pixmaps.
  const QPalette::ColorGroup group = option.palette.currentColorGroup();
  option.palette = PaletteFor(color_);
  option.palette.setCurrentColorGroup(group);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = placeholderText();
  }
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

const QPalette& LiveComboBox::PaletteFor(std::int32_t color) {
  auto entry = palettes_.find(color);
  if (entry == palettes_.end()) {
    QPalette coloured = palette();
    const QColor qcolor = TColorToQColor(color);
    coloured.setColor(QPalette::Button, qcolor);
    coloured.setColor(QPalette::Base, qcolor);
    coloured.setColor(QPalette::Window, qcolor);
    entry = palettes_.emplace(color, coloured).first;
  }
  return entry->second;
}

void LiveComboBox::changeEvent(QEvent* event) {
  // The kept palettes derive from the widget's own.
  if (event->type() == QEvent::PaletteChange) palettes_.clear();
  QComboBox::changeEvent(event);
}

}  // namespace travon
