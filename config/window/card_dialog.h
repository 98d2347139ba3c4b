#pragma once
// Base of the configuration program's card dialogs, and the list entry's hold on a dialog.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "bus/moduls_list.h"

namespace travon {

class TBaseModul;

// A card dialog: a window of its own that shows and drives one card. Created hidden by the main
// window, which shows it on request.
class TCardDialog : public QWidget {
  Q_OBJECT

 public:
  explicit TCardDialog(QWidget* parent = nullptr);

  // Binds the dialog to its card: the card's OnChange (and a dialog's own card events) go to the
  // dialog. A dialog that overrides it calls this one first.
  virtual void SetModule(TBaseModul* card);
  TBaseModul* Module() const { return module_; }
  // Unbinds every card event the dialog bound and stops the dialog's timers; afterwards the
  // dialog never touches its card again. A dialog that binds more events overrides it, unbinds
  // them and calls this one.
  virtual void Detach();
  // Detaches the dialog and frees it once the current event has been handled; while one of its
  // handlers runs (a card removed during a wait inside a handler), only after that handler.
  void Release();

  // The class name used in error reports ("TfrmVex01" ...).
  virtual const char* FormClassName() const { return "TCardDialog"; }

 protected:
  // Runs a handler: counts it as running, reports an exception through the error channel as
  // "<class>.<handler>: <message>", so none crosses the event loop.
  void Guarded(const char* handler, const std::function<void()>& body);

  TBaseModul* module_ = nullptr;

 private:
  int running_ = 0;        // handlers of this dialog on the stack
  bool released_ = false;  // Release() came while a handler ran
};

// What the list entry keeps of a card's dialog: closing hides it; releasing the entry's form
// releases the dialog (detached at once, deleted once no handler of it runs).
class TCardDialogForm final : public TModulForm {
 public:
  explicit TCardDialogForm(TCardDialog* dialog) : dialog_(dialog) {}
  ~TCardDialogForm() override;
  TCardDialogForm(const TCardDialogForm&) = delete;
  TCardDialogForm& operator=(const TCardDialogForm&) = delete;

  void Close() override;
  TCardDialog* Dialog() const { return dialog_; }

 private:
  QPointer<TCardDialog> dialog_;
};

}  // namespace travon
