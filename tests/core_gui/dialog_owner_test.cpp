// Message boxes, questions, input boxes and file dialogs are dialogs of the window they concern:
// that window is their parent (their transient parent on the desktop), they are centred over it,
// offer neither minimise nor maximise and are wide enough for their title. Without a window of
// the program on the screen they open on their own, as before.

#include "core/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/window_owner.h"

namespace travon {
namespace {

// What a dialog looked like when it came up.
struct Seen {
  bool shown = false;
  const QWidget* parent = nullptr;  // only compared: it may be gone
  QString parent_class;
  const QWindow* transient_parent = nullptr;
  QRect frame;
  Qt::WindowFlags flags;
  int title_width = 0;
};

// Looks at the next modal dialog as soon as it is shown, then lets `answer` end it.
void WhenModalShown(Seen& seen, std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, &seen, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    seen.shown = true;
    seen.parent = modal->parentWidget();
    seen.parent_class = seen.parent ? seen.parent->metaObject()->className() : QString();
    seen.transient_parent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    seen.frame = modal->frameGeometry();
    seen.flags = modal->windowFlags();
    seen.title_width = TitleWidth(modal->windowTitle());
    answer(modal);
  });
  timer->start();
}

void Reject(QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }

void Activate(QWidget* window) {
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
}

// A window of the program, shown and active.
std::unique_ptr<QWidget> ShowWindow(QWidget* owner = nullptr) {
  auto window = std::make_unique<QWidget>(owner, owner ? Qt::Dialog : Qt::Window);
  window->setWindowTitle("Fenster");
  window->setGeometry(owner ? 300 : 100, 100, 500, 300);
  window->show();
  Activate(window.get());
  return window;
}

TEST(DialogOwner, WithoutAWindowOnTheScreenABoxOpensOnItsOwn) {
  auto installed = InstallQtDialogs();
  Seen seen;
  WhenModalShown(seen, Reject);
  EXPECT_EQ(Dialogs().Ask("Frage", "Weiter?", MsgButtons::YesNo), MsgResult::No);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.parent, nullptr);
}

// Each kind of dialog, asked while a window of the program is active.
TEST(DialogOwner, EveryKindOfDialogIsOneOfTheActiveWindowCentredOverIt) {
  auto installed = InstallQtDialogs();
  const auto window = ShowWindow();
  struct Kind {
    const char* name;
    std::function<void()> ask;
  };
  const Kind kinds[] = {
      {"message", [] { Dialogs().ShowMessage("UserNr ist bereits vergeben!"); }},
      {"question", [] { Dialogs().Ask("Speichern", "Änderungen speichern?", MsgButtons::YesNoCancel); }},
      {"input", [] { Dialogs().InputQuery("Neues Modul", "ClassName,Adresse", "TVex02,$36"); }},
      {"open", [] { Dialogs().OpenFileName("Modell öffnen", ".", "Layoutfiles (*.ini)"); }},
      {"open several", [] { Dialogs().OpenFileNames("Fahrpläne laden", ".", "Fahrpläne (*.txt)"); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Seen seen;
    WhenModalShown(seen, Reject);
    kind.ask();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.parent, window.get());
    EXPECT_EQ(seen.transient_parent, window->windowHandle());
    EXPECT_FALSE(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QPoint offset = seen.frame.center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << "not over the window";
  }
}

TEST(DialogOwner, AShortMessageIsWideEnoughForItsTitle) {
  QApplication::setApplicationName("TravonMain");
  auto installed = InstallQtDialogs();
  const auto window = ShowWindow();
  Seen seen;
  WhenModalShown(seen, Reject);
  Dialogs().ShowMessage("OK");
  ASSERT_TRUE(seen.shown);
  EXPECT_GE(seen.frame.width(), seen.title_width);
  EXPECT_GT(seen.title_width, QFontMetrics(QApplication::font()).horizontalAdvance("TravonMain"));
}

// The window concerned is the topmost one: an owned window that is active, or the modal dialog
// that is open (the question before a file is replaced is one of the save dialog).
TEST(DialogOwner, TheActiveOwnedWindowOrTheOpenModalDialogIsTheOwner) {
  auto installed = InstallQtDialogs();
  const auto main_window = ShowWindow();
  const auto owned = ShowWindow(main_window.get());
  Seen seen;
  WhenModalShown(seen, Reject);
  Dialogs().ShowMessage("Der Benutzer ist angemeldet!");
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.parent, owned.get());

  Activate(owned.get());
  Seen outer;
  Seen inner;
  WhenModalShown(outer, [&inner](QWidget* modal) {
    WhenModalShown(inner, Reject);
    Dialogs().ShowMessage("über dem Dialog");
    Reject(modal);
  });
  Dialogs().InputQuery("Name", "Name:", "");
  ASSERT_TRUE(inner.shown);
  EXPECT_EQ(outer.parent, owned.get());
  EXPECT_EQ(inner.parent_class, "QInputDialog") << "not over the open dialog";
}

// Frees a box's window while the box is open. A box that is still open some seconds later did
// not close with its window: that is a failure, and the box is closed so that the test ends
// rather than wait for a user.
class FreeWindowUnderItsBox {
 public:
  explicit FreeWindowUnderItsBox(std::unique_ptr<QWidget>& window) : window_(window) {
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, [this] {
      if (box_.isNull() || !box_->isVisible()) return;
      ADD_FAILURE() << "the box stayed open after its window was freed";
      box_->reject();
    });
  }
  // The answer for WhenModalShown.
  std::function<void(QWidget*)> Answer() {
    return [this](QWidget* modal) {
      box_ = qobject_cast<QDialog*>(modal);
      window_.reset();
      guard_.start(std::chrono::seconds(3));
    };
  }

 private:
  std::unique_ptr<QWidget>& window_;
  QPointer<QDialog> box_;
  QTimer guard_;  // stops with the test, whichever way it ends
};

// A window freed while its box is open (its model unloaded, say) does not take the box along
// under the box's own feet: the box closes and gives the answer that changes nothing.
TEST(DialogOwner, AWindowFreedWhileItsBoxIsOpenClosesTheBox) {
  auto installed = InstallQtDialogs();
  auto window = ShowWindow();
  FreeWindowUnderItsBox free_window(window);
  Seen seen;
  WhenModalShown(seen, free_window.Answer());
  EXPECT_EQ(Dialogs().Ask("Frage", "Weiter?", MsgButtons::YesNoCancel), MsgResult::Cancel);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  auto again = ShowWindow();
  FreeWindowUnderItsBox free_again(again);
  WhenModalShown(seen, free_again.Answer());
  EXPECT_EQ(Dialogs().OpenFileName("Modell öffnen", ".", ""), std::nullopt);
}

}  // namespace
}  // namespace travon
