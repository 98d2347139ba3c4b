#pragma once
// Dialog of the port expansion on the interface card: eight lamps and eight buttons that switch
// its outputs.

#include "config/dialogs/card_dialog_base.h"
#include "config/dialogs/lamp_row.h"

class QTabWidget;

namespace travon {

class TIFCPorts;

class TfrmOrb485 : public TCardDialogBase {
  Q_OBJECT

 public:
  TfrmOrb485();
  ~TfrmOrb485() override;
  const char* FormClassName() const override { return "TfrmOrb485"; }

  void SetModule(TBaseModul* card) override;
  void FormActivate() override;

  void ModulDataChanged();
  void LumiKette1DblClick();
  void BtnKette1BtnNrClick(int btn_nr);

  QTabWidget* PageControl1 = nullptr;
  TLumiKette* LumiKette1 = nullptr;
  TBtnKette* BtnKette1 = nullptr;

 private:
  TIFCPorts* Ports() const;
};

}  // namespace travon
