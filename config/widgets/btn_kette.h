#pragma once
// A row of small numbered buttons on a panel, with an optional extra push button after them.

#include <QFrame>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/widget_events.h"

class QPushButton;
class QToolButton;

namespace travon {

class TBtnKette : public QFrame {
  Q_OBJECT

 public:
  explicit TBtnKette(QWidget* owner = nullptr);
  ~TBtnKette() override;

  int BtnAnzahl() const { return static_cast<int>(buttons_.size()); }
  // 1 to 32 buttons; 0, larger values and the current count are ignored.
  void SetBtnAnzahl(int value);
  bool BtnZusatzEnable() const { return zusatzEnable_; }
  void SetBtnZusatzEnable(bool value);
  int BtnZusatzWidth() const;
  // Widths below 12 are ignored.
  void SetBtnZusatzWidth(int value);
  std::string BtnZusatzCaption() const;
  void SetBtnZusatzCaption(const std::string& value);
  // The chain's own caption: the number of the last clicked button.
  std::string Caption() const { return caption_; }

  // Number button n (0-based), none outside the chain.
  QToolButton* Button(int n) const;
  QPushButton* ZusatzButton() const { return zusatz_.get(); }

  TBtnNrClick OnBtnNrClick;
  TWidgetNotifyEvent OnBtnZusatzClick;

 private:
  void AddButton();
  void RemoveButton();
  void ButtonClick(QToolButton* sender);
  // Sets the chain's size and places the extra button.
  void Arrange();

  bool zusatzEnable_ = false;
  std::string caption_;
  std::vector<std::unique_ptr<QToolButton>> buttons_;
  std::unique_ptr<QPushButton> zusatz_;
};

}  // namespace travon
