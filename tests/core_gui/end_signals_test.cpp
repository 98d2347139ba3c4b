// SIGTERM and SIGHUP close the program's main window as its user would close it; from then on
// such a signal takes its default action, and when the helper goes the signals are handled as
// before.
#include <signal.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "core/gui/end_signals.h"
#include "core/main_thread.h"
#include "tests/support/wait_until.h"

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

// A window that asks in a dialog of its own as it is shown, and refuses to close while that dialog
// runs (as the control program does while its first model waits for a file name).
class AskingWindow : public QWidget {
 public:
  int answers = 0;
  int closes = 0;
  bool asking = false;

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] {
      asking = true;
      QDialog question(this);
      question.setWindowTitle("Which file?");
      question.exec();
      asking = false;
      ++answers;
    });
  }
  void closeEvent(QCloseEvent* event) override {
    if (asking) {
      event->ignore();
      return;
    }
    ++closes;
    QWidget::closeEvent(event);
  }
};

// The signal comes while a dialog is open: the dialog is cancelled, then the window closes.
TEST(EndSignalsTest, AnOpenDialogIsCancelledAndTheWindowClosesAfterIt) {
  struct sigaction saved_term {};
  ::sigaction(SIGTERM, nullptr, &saved_term);
  {
    AskingWindow window;
    const CloseOnEndSignals end_signals(window);
    // The signal is sent from inside the dialog's own loop, once the dialog runs.
    bool sent = false;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
      if (sent || !window.asking || QApplication::activeModalWidget() == nullptr) return;
      sent = true;
      ::kill(::getpid(), SIGTERM);
    });
    sender.start(10);
    // Without the cancel the dialog would keep this test inside its loop: it is ended here then.
    bool ended_by_test = false;
    QTimer::singleShot(20s, &window, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ended_by_test = true;
        dialog->reject();
      }
    });
    window.show();
    EXPECT_TRUE(test::WaitUntil([&] { return !window.isVisible(); }, 10s)) << "the window stayed open";
    EXPECT_TRUE(sent);
    EXPECT_FALSE(ended_by_test) << "the dialog stayed open after the signal";
    EXPECT_EQ(window.answers, 1);
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.asking);
  }
  ::sigaction(SIGTERM, &saved_term, nullptr);
}

}  // namespace
}  // namespace travon
