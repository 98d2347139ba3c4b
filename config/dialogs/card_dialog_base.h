#pragma once
// What the bus-card dialogs share on top of the card dialog: the busy counter, the address row
// with the "Aktiv" and "Polling " switches, the status bar, the output-word query, and the
// binding of card events and button chains to guarded handlers.

#include <functional>
#include <string>

#include "config/window/card_dialog.h"

class QCheckBox;
class QLineEdit;
class QStatusBar;

namespace travon {

class TBtnKette;

class TCardDialogBase : public TCardDialog {
  Q_OBJECT

 public:
  ~TCardDialogBase() override;

  // Refreshes the controls from the card; runs whenever the window becomes active.
  virtual void FormActivate() {}

  // "Aktiv": switches the card and shows its real state. "Polling ": switches its poll requests.
  // Both do nothing while the dialog is busy or without a card.
  virtual void chbAktivClick();
  void chbPollingClick();

  void BeginBusy() { ++busy_; }
  void EndBusy() {
    if (busy_ > 0) --busy_;
  }
  bool IsBusy() const { return busy_ > 0; }

  QLineEdit* edAdresse = nullptr;
  QCheckBox* chbAktiv = nullptr;
  QCheckBox* chbPolling = nullptr;

 protected:
  TCardDialogBase(const QString& caption, int width, int height);

  // Binds a card event to a handler of this dialog (run through Guarded).
  template <typename Event>
  void BindEvent(Event& event, const char* handler, std::function<void()> body) {
    event = [this, handler, body = std::move(body)](auto*) { Guarded(handler, body); };
  }
  // Binds a button chain's number clicks to a handler of this dialog (run through Guarded).
  void BindButtons(TBtnKette* chain, const char* handler, std::function<void(int)> body);

  // Label "Adresse: ", edAdresse and the two switches at the given places on parent.
  void AddAddressRow(QWidget* parent, int top, const QString& aktiv_caption, int aktiv_left, int polling_left);
  // "$" + the address as two upper-case hexadecimal digits.
  void ShowAddress();
  // Address and both switches from the card, under the busy counter (the switches do not act).
  void RefreshSwitches();
  // Asks the card for its output word, whether the card is switched on or not; the reply goes
  // to the card.
  void QueryOutputWord();
  // A status bar of `panels` empty panels along the bottom.
  QStatusBar* AddStatusBar(int panels);

  bool event(QEvent* event) override;

 private:
  int busy_ = 0;
};

}  // namespace travon
