#pragma once
// The polled live controls: an occupancy label and a light-barrier selector whose background
// colour the polling sets many times a second. They paint the colour themselves, so a change
// costs one repaint and no palette propagation.

#include <QComboBox>
#include <QLabel>
#include <cstdint>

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

class LiveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit LiveComboBox(QWidget* parent = nullptr);
  std::int32_t BackgroundColor() const { return color_; }
  void SetBackgroundColor(std::int32_t color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::int32_t color_ = 0;
};

}  // namespace travon
