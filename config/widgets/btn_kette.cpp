/*
 * Implements the numbered button row. The buttons are owned by a vector of unique pointers and are
 * also Qt children of the panel, and they are placed LEDPitch pixels apart so they line up with
 * the lamps of a lamp chain above them. A click is mapped back to the button's index by searching
 * the vector, stored as the caption, and passed to OnBtnNrClick. Arrange recomputes the panel's
 * fixed size and the extra button's place after each change of count, enable state or extra width.
 */
#include "config/widgets/btn_kette.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "config/widgets/lumi.h"

namespace travon {

namespace {

// Narrows, then shrinks the button's font until its caption fits the button's width, so the
// two-digit numbers stay readable on 12 pixels.
void FitCaptionFont(QToolButton* button) {
  QFont font = button->font();
  const auto fits = [&] { return QFontMetrics(font).horizontalAdvance(button->text()) <= button->width(); };
  if (fits()) return;
  font.setStretch(QFont::Condensed);
  // Steps down one pixel at a time from one below the current size, stopping at the first size
  // that fits; once 7 has been set the loop ends, even if the caption is still too wide.
  for (int pixels = QFontInfo(font).pixelSize() - 1; !fits() && pixels >= 7; --pixels) font.setPixelSize(pixels);
  button->setFont(font);
}

}  // namespace

TBtnKette::TBtnKette(QWidget* owner) : QFrame(owner) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Starts with 8 buttons, the count a new lamp chain has; Arrange runs only after zusatz_ exists,
  // because it reads and moves that button.
  for (int i = 0; i < 8; ++i) AddButton();
  zusatz_ = std::make_unique<QPushButton>(QStringLiteral("SET"), this);
  // This places it 7 pixels after the eighth button (12 * 8 + 7 = 103); Arrange moves it again
  // whenever the count changes.
  zusatz_->setGeometry(LEDPitch * 8 + 7, 2, 32, 22);
  connect(zusatz_.get(), &QPushButton::clicked, this, [this] {
    if (OnBtnZusatzClick) OnBtnZusatzClick(this);
  });
  Arrange();
}

// The buttons go before the panel: each leaves its parent when it is freed.
TBtnKette::~TBtnKette() {
  zusatz_.reset();
  buttons_.clear();
}

void TBtnKette::SetBtnAnzahl(int value) {
  // Leaves the current count alone, so an unchanged value neither rebuilds buttons nor re-lays out
  // the panel.
  if (value < 1 || value > 32 || value == BtnAnzahl()) return;
  while (BtnAnzahl() < value) AddButton();
  while (BtnAnzahl() > value) RemoveButton();
  Arrange();
}

void TBtnKette::SetBtnZusatzEnable(bool value) {
  zusatzEnable_ = value;
  Arrange();
}

int TBtnKette::BtnZusatzWidth() const { return zusatz_->width(); }

void TBtnKette::SetBtnZusatzWidth(int value) {
  if (value < 12) return;
  // Only the width changes; when the button is shown, Arrange widens the panel to match.
  zusatz_->resize(value, zusatz_->height());
  Arrange();
}

std::string TBtnKette::BtnZusatzCaption() const { return zusatz_->text().toStdString(); }

void TBtnKette::SetBtnZusatzCaption(const std::string& value) {
  zusatz_->setText(QString::fromStdString(value));
}

QToolButton* TBtnKette::Button(int n) const {
  return n >= 0 && n < BtnAnzahl() ? buttons_[n].get() : nullptr;
}

void TBtnKette::AddButton() {
  const int n = BtnAnzahl();
  auto button = std::make_unique<QToolButton>(this);
  button->setText(QString::number(n));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  // Button n starts at x = 2 + 12 * n, so button 3 spans x 38 to 49, around lamp 3 of a lamp
  // chain, which is drawn at x 40 to 47.
  button->setGeometry(2 + LEDPitch * n, 2, LEDPitch, 22);
  FitCaptionFont(button.get());
  QToolButton* raw = button.get();
  // The connection is context-bound to this panel and ends when the button is destroyed, so raw is
  // never used after the button is gone.
  connect(raw, &QToolButton::clicked, this, [this, raw] { ButtonClick(raw); });
  button->show();
  buttons_.push_back(std::move(button));
}

void TBtnKette::RemoveButton() {
  // Popping frees the button, which takes it off the panel; on an empty chain nothing happens.
  if (!buttons_.empty()) buttons_.pop_back();
}

void TBtnKette::ButtonClick(QToolButton* sender) {
  const auto it = std::find_if(buttons_.begin(), buttons_.end(),
                               [sender](const auto& button) { return button.get() == sender; });
  if (it == buttons_.end()) return;
  // The button's position in buttons_ is its number, so the report does not depend on the caption
  // text shown on the button.
  int btnNr = static_cast<int>(it - buttons_.begin());
  caption_ = std::to_string(btnNr);
  if (OnBtnNrClick) OnBtnNrClick(this, btnNr);
}

void TBtnKette::Arrange() {
  const int n = BtnAnzahl();
  int width = LEDPitch * n + 4;
  // With the extra button shown, the panel grows by its width plus 5: 8 buttons and a 32-pixel
  // extra button give 100 + 37 = 137 pixels.
  if (zusatzEnable_) width += zusatz_->width() + 5;
  setFixedSize(width, 26);
  // The extra button is moved even while hidden, so it is already in place when it is enabled
  // later.
  zusatz_->move(LEDPitch * n + 7, 2);
  zusatz_->setVisible(zusatzEnable_);
}

}  // namespace travon
