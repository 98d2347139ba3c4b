#pragma once
// Dialog of the Vex01 card: sixteen outputs to switch, sixteen to pulse, and the pulse duration.

#include <cstdint>

#include "config/dialogs/card_dialog_base.h"
#include "config/dialogs/lamp_row.h"

class QPushButton;

namespace travon {

class TVex01;

class TfrmVex01 : public TCardDialogBase {
  Q_OBJECT

 public:
  TfrmVex01();
  ~TfrmVex01() override;
  const char* FormClassName() const override { return "TfrmVex01"; }

  void SetModule(TBaseModul* card) override;
  void FormActivate() override;

  void ModulDataChanged();
  void LumiKette1DblClick();
  void BtnKette1BtnNrClick(int btn_nr);
  void BtnKette2BtnNrClick(int btn_nr);
  // "Update": an unchanged duration is asked from the card, a changed one is written to it.
  // A text that is no number counts as the card's duration; a number outside 0..65535 is
  // refused with a message and nothing is sent.
  void btnTVTriggerClick();

  TLumiKette* LumiKette1 = nullptr;
  TBtnKette* BtnKette1 = nullptr;
  TLumiKette* LumiKette2 = nullptr;
  TBtnKette* BtnKette2 = nullptr;
  QLineEdit* edTVTrigger = nullptr;
  QPushButton* btnTVTrigger = nullptr;

 private:
  TVex01* Vex() const;
  void ShowTVTrigger(int value);

  std::uint16_t shown_tv_trigger_ = 0;  // the duration last shown in edTVTrigger
};

}  // namespace travon
