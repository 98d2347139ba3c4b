#include "core/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "core/error_channel.h"

namespace travon {
namespace {

// Handles the next modal dialog from the event loop as soon as it is shown.
void WhenModalShown(std::function<void(QWidget*)> handle) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, handle] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    handle(modal);
  });
  timer->start();
}

TEST(QtDialogs, ShowErrorWithoutHookShowsTheMessageInAMessageBox) {
  auto installed = InstallQtDialogs();
  QString shown;
  WhenModalShown([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  ShowError("Schnittstelle 1: Port /dev/ttyUSB0 fehlt", mkError);
  EXPECT_EQ(shown, QString("Schnittstelle 1: Port /dev/ttyUSB0 fehlt"));
}

TEST(QtDialogs, QuestionsReturnTheButtonChosenAndEscapeGivesTheSafeAnswer) {
  auto installed = InstallQtDialogs();
  WhenModalShown([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
  EXPECT_EQ(Dialogs().Ask("Speichern", "Änderungen speichern?", MsgButtons::YesNoCancel), MsgResult::Yes);
  WhenModalShown([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->reject(); });
  EXPECT_EQ(Dialogs().Ask("Löschen", "Wirklich löschen?", MsgButtons::YesNo), MsgResult::No);
  WhenModalShown([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->reject(); });
  EXPECT_EQ(Dialogs().Ask("", "Weiter?", MsgButtons::OkCancel), MsgResult::Cancel);
}

}  // namespace
}  // namespace travon
