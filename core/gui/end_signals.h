#pragma once
// An orderly end on SIGTERM and SIGHUP, as the end of a session or `kill` sends them: the first
// such signal closes the program's main window on the main thread, so the program ends as it does
// when its user closes the window (interfaces switched off, ports given back); a second one ends
// the program at once, as the signal does by default.

#include <QPointer>
#include <QWidget>
#include <signal.h>

#include <memory>

class QSocketNotifier;
class QTimer;

namespace travon {

class CloseOnEndSignals {
 public:
  // Main thread, once the QApplication exists; one object at a time. When it goes, the signals are
  // handled as before.
  explicit CloseOnEndSignals(QWidget& main_window);
  ~CloseOnEndSignals();
  CloseOnEndSignals(const CloseOnEndSignals&) = delete;
  CloseOnEndSignals& operator=(const CloseOnEndSignals&) = delete;

 private:
  // Cancels the open dialogs and closes the window; asked again while the window refuses.
  void TryToClose();

  QPointer<QWidget> window_;
  int pipe_[2] = {-1, -1};  // the handler writes the signal's number, the main thread reads it
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> retry_;
  struct sigaction previous_term_ {};
  struct sigaction previous_hup_ {};
  bool installed_ = false;
};

}  // namespace travon
