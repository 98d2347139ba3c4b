/*
 * Dialog for the Vex01 card. Sixteen lamps and buttons switch outputs directly, sixteen more pulse
 * them, and an edit sets the pulse duration in ms. The card's change event refreshes the direct
 * lamps and the duration. Button clicks toggle a lamp and send to the card only while it is
 * active.
 */
#include "config/dialogs/frm_vex01.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/window/card_dialog_factory.h"
#include "bus/bus_master.h"
#include "bus/vex01.h"
#include "core/conversions.h"
#include "core/error_channel.h"

namespace travon {

namespace {

// A full-width framed panel; the four panels stack at tops 0, 64, 152 and 240.
QFrame* AddPanel(QWidget* parent, int top, int height) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setGeometry(0, top, 232, height);
  return panel;
}

}  // namespace

TfrmVex01::TfrmVex01() : TCardDialogBase("Vex01", 232, 377) {
  QFrame* panel1 = AddPanel(this, 0, 64);
  AddAddressRow(panel1, 8, "Aktiv", 120, 120);
  chbPolling->move(120, 36);

  QFrame* panel2 = AddPanel(this, 64, 88);
  (new QLabel("Direkt", panel2))->setGeometry(8, 8, 60, 16);
  LampRow direkt = AddLampRow(panel2, 8, 28, 16, clLime);
  LumiKette1 = direkt.lamps;
  BtnKette1 = direkt.buttons;

  QFrame* panel3 = AddPanel(this, 152, 88);
  (new QLabel("Impuls", panel3))->setGeometry(8, 8, 60, 16);
  LampRow impuls = AddLampRow(panel3, 8, 28, 16, clYellow);
  LumiKette2 = impuls.lamps;
  BtnKette2 = impuls.buttons;

  QFrame* panel4 = AddPanel(this, 240, 118);
  (new QLabel("Impulsdauer (msec) ", panel4))->setGeometry(8, 12, 124, 16);
  edTVTrigger = new QLineEdit("0", panel4);
  edTVTrigger->setObjectName("edTVTrigger");
  edTVTrigger->setGeometry(136, 8, 60, 21);
  btnTVTrigger = new QPushButton("Update", panel4);
  btnTVTrigger->setObjectName("btnTVTrigger");
  btnTVTrigger->setGeometry(136, 36, 75, 25);
  AddStatusBar(2);

  BindButtons(BtnKette1, "BtnKette1BtnNrClick", [this](int nr) { BtnKette1BtnNrClick(nr); });
  BindButtons(BtnKette2, "BtnKette2BtnNrClick", [this](int nr) { BtnKette2BtnNrClick(nr); });
  OnDoubleClick(LumiKette1, [this] { Guarded("LumiKette1DblClick", [this] { LumiKette1DblClick(); }); });
  connect(btnTVTrigger, &QPushButton::clicked, this,
          [this] { Guarded("btnTVTriggerClick", [this] { btnTVTriggerClick(); }); });
}

TfrmVex01::~TfrmVex01() { Detach(); }

TVex01* TfrmVex01::Vex() const { return static_cast<TVex01*>(module_); }

void TfrmVex01::ShowTVTrigger(int value) {
  // shown_tv_trigger_ keeps the value last written to the edit, so ModulDataChanged can tell when
  // the card's duration really changed.
  shown_tv_trigger_ = static_cast<std::uint16_t>(value);
  edTVTrigger->setText(QString::number(shown_tv_trigger_));
}

void TfrmVex01::SetModule(TBaseModul* card) {
  Detach();
  TCardDialog::SetModule(dynamic_cast<TVex01*>(card));
  if (module_ == nullptr) return;
  ShowAddress();
  BindEvent(module_->OnChange, "ModulDataChanged", [this] { ModulDataChanged(); });
  // The edit starts from the card's first duration.
  ShowTVTrigger(Vex()->TVTrigger[0]);
}

void TfrmVex01::FormActivate() { RefreshSwitches(); }

void TfrmVex01::ModulDataChanged() {
  if (module_ == nullptr) return;
  // The edit is rewritten only when the card's duration changed, so text the operator is typing
  // survives unrelated card changes.
  if (LumiKette1->LEDValue() != Vex()->Ports) LumiKette1->SetLEDValue(Vex()->Ports);
  if (Vex()->TVTrigger[0] != shown_tv_trigger_) ShowTVTrigger(Vex()->TVTrigger[0]);
}

void TfrmVex01::LumiKette1DblClick() { QueryOutputWord(); }

void TfrmVex01::BtnKette1BtnNrClick(int btn_nr) {
  if (module_ == nullptr) return;
  LumiKette1->ToggleLED(btn_nr);
  // The lamp's state after the toggle decides the output: bit btn_nr of LEDValue is sent as on or
  // off.
  if (module_->Active) Vex()->SetPort(btn_nr, ((LumiKette1->LEDValue() >> btn_nr) & 1) != 0);
}

void TfrmVex01::BtnKette2BtnNrClick(int btn_nr) {
  if (module_ == nullptr) return;
  LumiKette2->ToggleLED(btn_nr);
  // The pulse lamp toggles as feedback for the click; the card itself is only told to trigger.
  if (module_->Active) Vex()->TriggerPort(btn_nr);
}

void TfrmVex01::btnTVTriggerClick() {
  if (module_ == nullptr) return;
  const std::string text = edTVTrigger->text().toStdString();
  // A text that is no number reads as the card's duration, which is then re-read.
  const int value = StrToIntEx(text, Vex()->TVTrigger[0]);
  if (value < 0 || value > 65535) {
    ShowMsg("Ungültige Impulsdauer \"" + Trim(text) + "\": erlaubt sind 0 bis 65535 msec.");
    return;
  }
  // Example: with the card at 500, "750" writes 750, while "500" asks the card for its value
  // again.
  if (value == Vex()->TVTrigger[0]) {
    Vex()->RequestTVTrigger();
  } else {
    Vex()->SetTVTrigger(0, value);
  }
}

std::unique_ptr<TCardDialog> NewTfrmVex01() { return std::make_unique<TfrmVex01>(); }

}  // namespace travon
