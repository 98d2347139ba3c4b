/*
 * Gives every bus-card dialog its shared window parts and the handlers behind them: a fixed-size
 * window, the address row with its two switches, a status bar, and the output-word query. Every
 * click handler and activation refresh runs through Guarded under a handler name. The busy counter
 * ties them together: RefreshSwitches writes the card's state into the switches while busy, and
 * the switch handlers do nothing while the counter is above zero.
 */
#include "config/dialogs/card_dialog_base.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "config/widgets/btn_kette.h"

namespace travon {

TCardDialogBase::TCardDialogBase(const QString& caption, int width, int height) : TCardDialog(nullptr) {
  // A window of its own; the configuration window becomes its owner when it makes the dialog.
  setWindowTitle(caption);
  setFixedSize(width, height);
}

TCardDialogBase::~TCardDialogBase() {
  // Subclasses detach in their own destructors; this catches the base binding in any case.
  if (module_ != nullptr) module_->OnChange = nullptr;
}

void TCardDialogBase::BindButtons(TBtnKette* chain, const char* handler, std::function<void(int)> body) {
  // The clicked number is copied before the body runs, and the body is moved into the chain's
  // handler so it lives as long as the chain.
  chain->OnBtnNrClick = [this, handler, body = std::move(body)](QObject*, int& nr) {
    const int number = nr;
    Guarded(handler, [&body, number] { body(number); });
  };
}

void TCardDialogBase::AddAddressRow(QWidget* parent, int top, const QString& aktiv_caption, int aktiv_left,
                                int polling_left) {
  auto* label = new QLabel("Adresse: ", parent);
  label->setGeometry(8, top + 3, 52, 16);
  edAdresse = new QLineEdit(parent);
  edAdresse->setObjectName("edAdresse");
  edAdresse->setReadOnly(true);
  edAdresse->setGeometry(60, top, 40, 21);
  chbAktiv = new QCheckBox(aktiv_caption, parent);
  chbAktiv->setObjectName("chbAktiv");
  chbAktiv->setGeometry(aktiv_left, top + 2, 60, 17);
  chbPolling = new QCheckBox("Polling ", parent);
  chbPolling->setObjectName("chbPolling");
  chbPolling->setGeometry(polling_left, top + 2, 70, 17);
  chbPolling->setChecked(true);
  connect(chbAktiv, &QCheckBox::clicked, this, [this] { Guarded("chbAktivClick", [this] { chbAktivClick(); }); });
  connect(chbPolling, &QCheckBox::clicked, this,
          [this] { Guarded("chbPollingClick", [this] { chbPollingClick(); }); });
}

void TCardDialogBase::chbAktivClick() {
  // While RefreshSwitches or a subclass holds the busy counter, clicks do not reach the card.
  if (module_ == nullptr || IsBusy()) return;
  module_->SetActive(chbAktiv->isChecked());
  // The box is set again from the card, so a card that did not switch shows its real state.
  if (module_ != nullptr) chbAktiv->setChecked(module_->Active);
}

void TCardDialogBase::chbPollingClick() {
  if (module_ == nullptr || IsBusy()) return;
  module_->SetPolling(chbPolling->isChecked());
}

void TCardDialogBase::RefreshSwitches() {
  if (module_ == nullptr) return;
  BeginBusy();
  ShowAddress();
  chbAktiv->setChecked(module_->Active);
  chbPolling->setChecked(module_->Polling);
  EndBusy();
}

void TCardDialogBase::QueryOutputWord() {
  if (module_ == nullptr || module_->BusMaster == nullptr) return;
  TBaseModul* card = module_;
  // For address 16 the request is "?10200000".
  card->BusMaster->Enqueue("?" + Hex2(card->Address) + "200000",
                           [card](const std::string& request, const std::string& reply) {
                             card->HandleReply(request, reply);
                           });
}

void TCardDialogBase::ShowAddress() {
  if (module_ != nullptr) edAdresse->setText(QString::fromStdString(module_->AddressText()));
}

QStatusBar* TCardDialogBase::AddStatusBar(int panels) {
  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  // Each panel has stretch 1, so all panels share the width equally.
  for (int i = 0; i < panels; ++i) bar->addPermanentWidget(new QLabel(bar), 1);
  // For a dialog 300 high the bar sits at y 281.
  bar->setGeometry(0, height() - 19, width(), 19);
  return bar;
}

bool TCardDialogBase::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Guarded("FormActivate", [this] { FormActivate(); });
  // The event still goes on to the default handling after FormActivate.
  return QWidget::event(event);
}

}  // namespace travon
