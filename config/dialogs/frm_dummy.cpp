/*
 * Dialog for a card with no dedicated dialog: it shows the card's address and the Aktiv and
 * polling switches on an Aktion page, with an empty Einstellung page, and binds only the card's
 * change event.
 */
#include "config/dialogs/frm_dummy.h"

#include <QCheckBox>
#include <QTabWidget>

#include "config/window/card_dialog_factory.h"
#include "bus/base_modul.h"

namespace travon {

TfrmDummy::TfrmDummy() : TCardDialogBase("Dummy Slave", 234, 195) {
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 234, 176);
  auto* aktion = new QWidget;
  PageControl1->addTab(aktion, "Aktion");
  PageControl1->addTab(new QWidget, "Einstellung");
  AddAddressRow(aktion, 8, "Aktiv", 120, 120);
  // Polling starts unchecked, placed beside the Aktiv switch of the address row.
  chbPolling->move(120, 34);
  chbPolling->setChecked(false);
  AddStatusBar(3);

}

TfrmDummy::~TfrmDummy() { Detach(); }

void TfrmDummy::SetModule(TBaseModul* card) {
  Detach();
  TCardDialog::SetModule(card);
  if (module_ == nullptr) return;
  ShowAddress();
  // Nothing to show on a change; the binding keeps the card's event pointed at this dialog.
  BindEvent(module_->OnChange, "ModulDataChanged", [] {});
}

std::unique_ptr<TCardDialog> NewTfrmDummy() { return std::make_unique<TfrmDummy>(); }

}  // namespace travon
