/*
 * Dialog for the interface card's port outputs. Eight lamps mirror the card's Ports word on each
 * change event, eight buttons toggle single outputs, and a double-click on the lamps queries the
 * output word.
 */
#include "config/dialogs/frm_orb485.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "config/window/card_dialog_factory.h"
#include "bus/bus_master.h"
#include "bus/ifc_ports.h"

namespace travon {

TfrmOrb485::TfrmOrb485() : TCardDialogBase("Orb485", 214, 267) {
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 214, 248);
  auto* aktion = new QWidget;
  PageControl1->addTab(aktion, "Aktion");
  PageControl1->addTab(new QWidget, "Einstellung");
  AddAddressRow(aktion, 8, "Aktiv", 108, 108);
  chbPolling->move(108, 34);
  auto* direkt = new QLabel("Direkt", aktion);
  direkt->setGeometry(8, 64, 60, 16);
  // A row of eight lime lamps with their buttons, placed at top 82.
  const LampRow row = AddLampRow(aktion, 8, 82, 8, clLime);
  LumiKette1 = row.lamps;
  BtnKette1 = row.buttons;
  AddStatusBar(3);

  BindButtons(BtnKette1, "BtnKette1BtnNrClick", [this](int nr) { BtnKette1BtnNrClick(nr); });
  OnDoubleClick(LumiKette1, [this] { Guarded("LumiKette1DblClick", [this] { LumiKette1DblClick(); }); });
}

TfrmOrb485::~TfrmOrb485() { Detach(); }

TIFCPorts* TfrmOrb485::Ports() const { return static_cast<TIFCPorts*>(module_); }

void TfrmOrb485::SetModule(TBaseModul* card) {
  Detach();
  // A card that is not a TIFCPorts leaves the dialog without a card.
  TCardDialog::SetModule(dynamic_cast<TIFCPorts*>(card));
  if (module_ == nullptr) return;
  ShowAddress();
  BindEvent(module_->OnChange, "ModulDataChanged", [this] { ModulDataChanged(); });
}

void TfrmOrb485::FormActivate() { RefreshSwitches(); }

void TfrmOrb485::ModulDataChanged() {
  if (module_ == nullptr) return;
  // The lamps are rewritten only when they differ from the card's Ports.
  if (LumiKette1->LEDValue() != Ports()->Ports) LumiKette1->SetLEDValue(Ports()->Ports);
}

void TfrmOrb485::LumiKette1DblClick() { QueryOutputWord(); }

void TfrmOrb485::BtnKette1BtnNrClick(int btn_nr) {
  if (module_ == nullptr) return;
  // The lamp toggles even when the card is inactive; TogglePort is sent only to an active card.
  LumiKette1->ToggleLED(btn_nr);
  if (module_->Active) Ports()->TogglePort(btn_nr);
}

std::unique_ptr<TCardDialog> NewTfrmOrb485() { return std::make_unique<TfrmOrb485>(); }

}  // namespace travon
