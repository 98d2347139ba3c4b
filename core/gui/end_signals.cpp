#include "core/gui/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace travon {
namespace {

// The write end of the pipe: all the signal handler may reach. Lock-free, so the handler may
// read it.
std::atomic<int> wake_up{-1};
static_assert(std::atomic<int>::is_always_lock_free);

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
    // Closed from the event loop: the window's close may pause and process messages.
    if (window_) QMetaObject::invokeMethod(window_.data(), &QWidget::close, Qt::QueuedConnection);
  });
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

CloseOnEndSignals::~CloseOnEndSignals() {
  if (installed_) {
    ::sigaction(SIGTERM, &previous_term_, nullptr);
    ::sigaction(SIGHUP, &previous_hup_, nullptr);
  }
  wake_up.store(-1);
  notifier_.reset();
  for (const int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace travon
