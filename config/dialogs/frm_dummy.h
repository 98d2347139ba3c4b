#pragma once
// Dialog of a card of no known class: its address and the two switches.

#include "config/dialogs/card_dialog_base.h"

class QTabWidget;

namespace travon {

class TfrmDummy : public TCardDialogBase {
  Q_OBJECT

 public:
  TfrmDummy();
  ~TfrmDummy() override;
  const char* FormClassName() const override { return "TfrmDummy"; }

  void SetModule(TBaseModul* card) override;

  // The switches always act: this dialog never gets busy.

  QTabWidget* PageControl1 = nullptr;
};

}  // namespace travon
