#include "core/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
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
    if (box == nullptr) {
      ADD_FAILURE() << "no message box";
      modal->close();
      return;
    }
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

TEST(QtDialogs, OpenFileDialogMatchesExtensionsInEitherCase) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* name : {"MODELL.INI", "anlage.ini", "notiz.txt"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  auto installed = InstallQtDialogs();
  QStringList listed;
  WhenModalShown([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (model == nullptr || name == nullptr) {
      ADD_FAILURE() << "not the file dialog of our own";
      QMetaObject::invokeMethod(dialog, "reject");
      return;
    }
    // The listing is filled in the background: look again until both model files show.
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, [&, dialog, model, name, poll] {
      const QModelIndex root = model->index(folder.path());
      if (model->rowCount(root) < 2 && poll->property("tries").toInt() < 2000) {
        poll->setProperty("tries", poll->property("tries").toInt() + 1);
        return;
      }
      poll->stop();
      for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
      // The name field has the focus, so the name is typed there as a user would.
      name->setText("MODELL.INI");
      QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(5);
  });
  const auto chosen = Dialogs().OpenFileName("Modell öffnen", folder.path().toStdString(), "Modelle (*.ini)");
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"MODELL.INI", "anlage.ini"}));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, folder.filePath("MODELL.INI").toStdString());
}

}  // namespace
}  // namespace travon
