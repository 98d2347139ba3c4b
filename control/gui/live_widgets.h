#pragma once
// The polled live controls: an occupancy label and a light-barrier selector whose background
// colour the polling sets many times a second. They paint the colour themselves, so a change
// costs one repaint and no palette propagation.

#include <QComboBox>
#include <QLabel>
#include <cstdint>
#include <functional>
#include <map>

namespace travon {

class LiveLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LiveLabel(const QString& text, QWidget* parent = nullptr);
  // The background as a stored colour value ($00BBGGRR).
  std::int32_t BackgroundColor() const { return color_; }
  void SetBackgroundColor(std::int32_t color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::int32_t color_ = 0;
};

// The light-barrier selector. Its double click is reported through OnDblClick also when the first
// click opened the drop-down list and the list took the second click: the list is closed again
// and that click selects nothing. A click on an item of an open list selects it as usual.
class LiveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit LiveComboBox(QWidget* parent = nullptr);
  std::int32_t BackgroundColor() const { return color_; }
  void SetBackgroundColor(std::int32_t color);

  std::function<void(QObject* sender)> OnDblClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsListWidget(const QObject* object) const;
  void DoubleClicked();
  // The widget's palette in this background colour. One palette per colour, kept: the style
  // keys its cached pixmaps by the palette, so a palette made anew at every paint would add
  // new pixmaps to its cache at every paint. Kept with all colour groups; the paint picks the
  // group of the selector's state.
  const QPalette& PaletteFor(std::int32_t color);

  std::int32_t color_ = 0;
  std::map<std::int32_t, QPalette> palettes_;
  bool opened_by_press_ = false;  // the last press on the selector opened the list
  int list_presses_ = 0;          // presses the open list received since then
  bool swallow_release_ = false;  // the release that ends a double click taken from the list
};

}  // namespace travon
