/*
 * Builds the throttle panel from three exclusive direction buttons, an edit field and a slider,
 * with speed_ as the one stored speed that both children show. User input arrives through the
 * buttons' clicked signals, the slider's valueChanged and the edit's focus loss. Each goes to a
 * private handler that updates speed_ through SetSpeed and then calls the owner's callback. Every
 * change the control makes to a child runs under FlagGuard on changing_, so the signals that
 * change triggers return early in the handlers instead of looping back or raising events.
 */
#include "core/gui/speedi.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

#include "core/conversions.h"

namespace travon {

namespace {

// Sets a flag for the lifetime of the object.
class FlagGuard {
 public:
  // Keeps the previous value and restores it on destruction, so a nested guard leaves an outer
  // guard's true in place.
  explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = old_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The application style with a thumb of 11 pixels.
class ThumbStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_SliderLength) return 11;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// A 16 x 20 button at x = left; with lefts 2, 18 and 34 the buttons sit edge to edge before the
// edit at 52. NoFocus means a click does not move keyboard focus away from the edit.
QToolButton* MakeButton(QWidget* parent, const char* caption, int left) {
  auto* button = new QToolButton(parent);  // owned by the panel
  button->setText(QString::fromLatin1(caption));
  button->setCheckable(true);
  button->setAutoRaise(false);
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(left, 2, 16, 20);
  return button;
}

}  // namespace

TSpeedi::TSpeedi(QWidget* owner) : QFrame(owner) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setFixedSize(184, 24);

  btnRueck = MakeButton(this, "<", 2);
  btnStop = MakeButton(this, "H", 18);
  btnVor = MakeButton(this, ">", 34);
  // The ids 1 to 3 are the same numbers ButtonStatus and SetButtonStatus use.
  auto* group = new QButtonGroup(this);  // exactly one direction button is down
  group->setExclusive(true);
  group->addButton(btnRueck, 1);
  group->addButton(btnStop, 2);
  group->addButton(btnVor, 3);
  btnStop->setChecked(true);

  edSpeed = new QLineEdit(QStringLiteral("0"), this);
  edSpeed->setGeometry(52, 2, 26, 20);
  edSpeed->setAlignment(Qt::AlignRight);
  edSpeed->setTextMargins(0, 0, 0, 0);
  edSpeed->installEventFilter(this);

  tbSpeed = new QSlider(Qt::Horizontal, this);
  tbSpeed->setGeometry(80, 1, 102, 22);
  tbSpeed->setTickPosition(QSlider::TicksAbove);
  // Starts at 0..31 with ticks and page steps of 2; SetSpeedMin, SetSpeedMax and SetSpeedSym
  // change the range later.
  tbSpeed->setRange(0, 31);
  tbSpeed->setTickInterval(2);
  tbSpeed->setPageStep(2);
  // Made after the track bar, so freed after it.
  auto* thumbStyle = new ThumbStyle;
  thumbStyle->setParent(this);
  tbSpeed->setStyle(thumbStyle);

  // clicked is emitted only for user clicks, not for setChecked, so presses made in code raise no
  // OnBtnNrClick.
  for (QToolButton* button : {btnRueck, btnStop, btnVor})
    connect(button, &QToolButton::clicked, this, [this, button] { ButtonClick(button); });
  connect(tbSpeed, &QSlider::valueChanged, this, &TSpeedi::TrackBarChange);
}

TSpeedi::~TSpeedi() = default;

int TSpeedi::ButtonStatus() const {
  if (btnRueck->isChecked()) return 1;
  if (btnStop->isChecked()) return 2;
  if (btnVor->isChecked()) return 3;
  return 0;
}

// The group is exclusive, so checking one button releases the other two.
void TSpeedi::SetButtonStatus(int value) {
  FlagGuard guard(changing_);
  switch (value) {
    case 1: btnRueck->setChecked(true); break;
    case 2: btnStop->setChecked(true); break;
    case 3: btnVor->setChecked(true); break;
    default: break;
  }
  update();
}

// Clamps to the slider's current range, e.g. 40 in 0..31 becomes 31, and stores it before the
// children change. Under the guard, the slider's valueChanged returns at once in TrackBarChange.
void TSpeedi::SetSpeed(int value) {
  if (value <= tbSpeed->minimum()) {
    value = tbSpeed->minimum();
  } else if (value >= tbSpeed->maximum()) {
    value = tbSpeed->maximum();
  }
  speed_ = value;
  {
    FlagGuard guard(changing_);
    tbSpeed->setValue(value);
    edSpeed->setText(QString::number(value));
  }
  // Only a symmetric range carries direction in the sign: unless Stop is down, a negative speed
  // presses back and a positive one forward, while zero leaves the buttons alone.
  if (speedSym_ && !btnStop->isChecked()) {
    if (value < 0) {
      btnRueck->setChecked(true);
    } else if (value > 0) {
      btnVor->setChecked(true);
    }
  }
}

int TSpeedi::SpeedMin() const { return tbSpeed->minimum(); }

void TSpeedi::SetSpeedMin(int value) {
  {
    FlagGuard guard(changing_);
    tbSpeed->setMinimum(value);
    // With symmetry the maximum mirrors the minimum: SetSpeedMin(-5) gives -5..5.
    if (speedSym_) tbSpeed->setMaximum(-value);
  }
  RangeChanged();
}

int TSpeedi::SpeedMax() const { return tbSpeed->maximum(); }

void TSpeedi::SetSpeedMax(int value) {
  {
    FlagGuard guard(changing_);
    tbSpeed->setMaximum(value);
    // Mirror of SetSpeedMin: SetSpeedMax(10) under symmetry gives -10..10.
    if (speedSym_) tbSpeed->setMinimum(-value);
  }
  RangeChanged();
}

void TSpeedi::SetSpeedSym(bool value) {
  speedSym_ = value;
  // Switching symmetry off keeps the current range as it is.
  if (!value) return;
  // Widens to the larger magnitude of the two bounds, e.g. 0..31 becomes -31..31.
  const int m = std::max(std::abs(tbSpeed->minimum()), std::abs(tbSpeed->maximum()));
  {
    FlagGuard guard(changing_);
    tbSpeed->setRange(-m, m);
  }
  RangeChanged();
}

void TSpeedi::RangeChanged() {
  // A speed outside the new range is clamped and shown again through SetSpeed, e.g. 20 under
  // -10..10 becomes 10. Otherwise only the slider is set back to speed_, in case it clamped its
  // own value while the bounds moved.
  if (speed_ < tbSpeed->minimum() || speed_ > tbSpeed->maximum()) {
    SetSpeed(speed_);
  } else {
    FlagGuard guard(changing_);
    tbSpeed->setValue(speed_);
  }
}

void TSpeedi::ButtonClick(QToolButton* button) {
  if (changing_) return;
  int btnNr = button == btnRueck ? 1 : button == btnStop ? 2 : 3;
  // In symmetric mode Stop sets speed 0, and a direction button whose sign disagrees with the
  // speed flips it. For example, speed 12 and '<' give -12. The last SetSpeed shows the result and
  // sets the direction buttons.
  if (speedSym_) {
    if (button == btnStop && btnStop->isChecked()) {
      SetSpeed(0);
    } else if ((button == btnRueck && speed_ > 0) || (button == btnVor && speed_ < 0)) {
      speed_ = -speed_;
    }
    SetSpeed(speed_);
  }
  // btnNr is a local that the handler may change, but it is not read again.
  if (OnBtnNrClick) OnBtnNrClick(this, btnNr);
}

void TSpeedi::TrackBarChange(int position) {
  if (changing_) return;
  // The slider position becomes the speed before the owner hears of it through OnChange.
  SetSpeed(position);
  if (OnChange) OnChange(this);
}

void TSpeedi::EditExit() {
  if (changing_) return;
  int value = 0;
  bool valid = false;
  try {
    valid = TryStrToIntEx(edSpeed->text().toStdString().c_str(), value);
  } catch (const EConvertError&) {
    valid = false;  // a malformed regional number is a bad value like any other
  }
  // A valid number is clamped by SetSpeed (\"99\" in 0..31 shows 31) and raises OnChange. Any
  // other text is put back to the stored speed under the guard.
  if (valid) {
    SetSpeed(value);
    if (OnChange) OnChange(this);
  } else {
    FlagGuard guard(changing_);
    edSpeed->setText(QString::number(speed_));
  }
}

bool TSpeedi::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the field, not the window: a focus lost to another window or a popup comes back.
  if (watched == edSpeed && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditExit();
  }
  // Returns the base result, so the focus-out event still reaches the edit.
  return QFrame::eventFilter(watched, event);
}

void TSpeedi::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OnDblClick) OnDblClick(this);
  QFrame::mouseDoubleClickEvent(event);
}

}  // namespace travon
