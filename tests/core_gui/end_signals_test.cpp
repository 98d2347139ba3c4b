// SIGTERM and SIGHUP close the program's main window as its user would close it; from then on
// such a signal takes its default action, and when the helper goes the signals are handled as
// before.
#include <signal.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "core/gui/end_signals.h"
#include "core/main_thread.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

class ClosingWindow : public QWidget {
 public:
  int closes = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closes;
    QWidget::closeEvent(event);
  }
};

void (*HandlerOf(int signal_number))(int) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

void Ignored(int) {}

TEST(EndSignalsTest, TheFirstSignalClosesTheMainWindowTheSecondEndsTheProgram) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    struct sigaction before {};
    before.sa_handler = Ignored;
    sigemptyset(&before.sa_mask);
    struct sigaction saved_term {}, saved_hup {};
    ::sigaction(SIGTERM, &before, &saved_term);
    ::sigaction(SIGHUP, &before, &saved_hup);
    {
      ClosingWindow window;
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      const CloseOnEndSignals end_signals(window);
      ProcessMessagesFor(20ms);
      EXPECT_EQ(window.closes, 0);
      ASSERT_EQ(::kill(::getpid(), signal_number), 0);
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (window.isVisible() && std::chrono::steady_clock::now() < deadline) ProcessMessagesFor(10ms);
      EXPECT_FALSE(window.isVisible());
      EXPECT_EQ(window.closes, 1);
      EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL) << "a second signal ends the program";
      EXPECT_EQ(HandlerOf(SIGHUP), SIG_DFL);
    }
    EXPECT_EQ(HandlerOf(SIGTERM), &Ignored);
    EXPECT_EQ(HandlerOf(SIGHUP), &Ignored);
    ::sigaction(SIGTERM, &saved_term, nullptr);
    ::sigaction(SIGHUP, &saved_hup, nullptr);
  }
}

}  // namespace
}  // namespace travon
