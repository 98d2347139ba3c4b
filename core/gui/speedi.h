#pragma once
// Throttle control: three direction buttons (back, stop, forward), the speed step as an edit field
// and a track bar on a 184 x 24 panel. It only shows and edits speed and direction; the owner turns
// its events into commands.

#include <QFrame>

#include "core/gui/widget_events.h"

class QLineEdit;
class QSlider;
class QToolButton;

namespace travon {

class TSpeedi : public QFrame {
  Q_OBJECT

 public:
  explicit TSpeedi(QWidget* owner = nullptr);
  ~TSpeedi() override;

  // 1 back, 2 stop, 3 forward down; 0 when none is.
  int ButtonStatus() const;
  // Presses button 1, 2 or 3 without raising events; other values press nothing.
  void SetButtonStatus(int value);
  int Speed() const { return speed_; }
  // Clamps to the range and shows the value; never raises OnChange.
  void SetSpeed(int value);
  int SpeedMin() const;
  void SetSpeedMin(int value);
  int SpeedMax() const;
  void SetSpeedMax(int value);
  bool SpeedSym() const { return speedSym_; }
  // True makes the range symmetric around 0.
  void SetSpeedSym(bool value);

  // Children, owned by the panel.
  QToolButton* btnRueck = nullptr;
  QToolButton* btnStop = nullptr;
  QToolButton* btnVor = nullptr;
  QSlider* tbSpeed = nullptr;
  QLineEdit* edSpeed = nullptr;

  TWidgetNotifyEvent OnChange;
  TBtnNrClick OnBtnNrClick;
  TWidgetNotifyEvent OnDblClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ButtonClick(QToolButton* button);
  void TrackBarChange(int position);
  void EditExit();
  // Brings track bar and edit in line with the stored speed after a range change.
  void RangeChanged();

  int speed_ = 0;
  bool speedSym_ = false;
  bool changing_ = false;  // set while the control changes its own children
};

}  // namespace travon
