#pragma once
// A row of lamps on a panel showing the bits of one value: lamp k (from the left) is bit k.

#include <QFrame>
#include <cstdint>

#include "config/widgets/lumi.h"
#include "core/gui/widget_events.h"

namespace travon {

class TLumiKette : public QFrame {
  Q_OBJECT

 public:
  explicit TLumiKette(QWidget* owner = nullptr);

  int LEDAnzahl() const { return anzahl_; }
  // 0 to 32 lamps; other values are ignored. The chain grows to fit its lamps.
  void SetLEDAnzahl(int value);
  std::int32_t LEDValue() const { return value_; }
  // Stores the value; with at least one lamp it fires onLEDValueChange, changed or not.
  void SetLEDValue(std::int32_t value);
  std::int32_t LEDFarbeEin() const { return look_.FarbeEin; }
  void SetLEDFarbeEin(std::int32_t value);
  std::int32_t LEDFarbeAus() const { return look_.FarbeAus; }
  void SetLEDFarbeAus(std::int32_t value);
  TShapeType LEDStyle() const { return look_.Style; }
  void SetLEDStyle(TShapeType value);

  // Flips bit n (0 to 31) without firing onLEDValueChange; other bit numbers change nothing.
  void ToggleLED(int n);

  // The box lamp k is drawn in.
  QRect LEDRect(int k) const;

  TWidgetNotifyEvent onLEDValueChange;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int anzahl_ = 8;
  std::int32_t value_ = -1;
  TLEDLook look_;
};

}  // namespace travon
