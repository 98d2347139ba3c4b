#include "core/gui/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>

namespace travon {
namespace {

// The write end of the pipe: all the signal handler may reach. Lock-free, so the handler may
// read it.
std::atomic<int> wake_up{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// How often a window that refused to close is asked again.
constexpr int kRetryMs = 100;

// Async-signal-safe: sigaction, write and errno only.
void OnEndSignal(int signal_number) {
  const int saved = errno;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGTERM, &fallback, nullptr);  // the next one ends the program
  ::sigaction(SIGHUP, &fallback, nullptr);
  const unsigned char number = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t n = ::write(wake_up.load(), &number, 1);
  errno = saved;
}

}  // namespace

CloseOnEndSignals::CloseOnEndSignals(QWidget& main_window) : window_(&main_window) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default action
  wake_up.store(pipe_[1]);
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    unsigned char number = 0;
    while (::read(pipe_[0], &number, 1) > 0) {
    }
    retry_->start(0);
  });
  // The window is closed from the event loop, not inside the notice: its close may pause and
  // process messages.
  retry_ = std::make_unique<QTimer>();
  retry_->setSingleShot(true);
  QObject::connect(retry_.get(), &QTimer::timeout, retry_.get(), [this] { TryToClose(); });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);  // one run of the handler at a time
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previous_term_);
  ::sigaction(SIGHUP, &action, &previous_hup_);
  installed_ = true;
}

void CloseOnEndSignals::TryToClose() {
  if (!window_ || !window_->isVisible()) return;
  // An open dialog keeps the window from closing (a model that waits for its file name, a
  // question): it is cancelled as its Cancel button would, and the close waits until its loop has
  // ended.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window_) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    retry_->start(kRetryMs);
    return;
  }
  // A window may refuse while it is busy (a model still loading): it is asked again.
  if (!window_->close() && window_ && window_->isVisible()) retry_->start(kRetryMs);
}

CloseOnEndSignals::~CloseOnEndSignals() {
  if (installed_) {
    ::sigaction(SIGTERM, &previous_term_, nullptr);
    ::sigaction(SIGHUP, &previous_hup_, nullptr);
  }
  wake_up.store(-1);
  retry_.reset();
  notifier_.reset();
  for (const int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace travon
