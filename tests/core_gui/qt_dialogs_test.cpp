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
#include <initializer_list>

#include "core/error_channel.h"
#include "tests/support/modal_user.h"

namespace travon {
namespace {

// Handles the next modal dialog from the event loop as soon as it is shown. The watch ends with
// its owner at the latest.
void WhenModalShown(std::function<void(QWidget*)> handle, QObject* owner = qApp) {
  auto* timer = new QTimer(owner);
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

// Makes an empty file of each name in the folder; false when one cannot be made.
bool MakeEmptyFiles(const QTemporaryDir& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return false;
  }
  return true;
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
  ASSERT_TRUE(MakeEmptyFiles(folder, {"MODELL.INI", "anlage.ini", "notiz.txt"}));
  auto installed = InstallQtDialogs();
  QStringList listed;
  WhenModalShown([&](QWidget* modal) {
    // A failure here closes the dialog, or the test would wait for it for ever.
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "not a file dialog";
      modal->close();
      return;
    }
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

TEST(QtDialogs, SaveDialogKeepsTheProposedNameAndAsksBeforeReplacingAFileOfAnyCase) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(MakeEmptyFiles(folder, {"Modell1.INI"}));
  auto installed = InstallQtDialogs();
  struct Round {
    QString typed;      // the name typed over the proposed one (empty: the proposal taken)
    bool replace;       // the answer to the question
    bool asked = false;
    bool accepted = false;
  };
  // Answers the next overwrite question of the dialog, then tells whether the dialog closed.
  auto save_as = [](QFileDialog* dialog, QLineEdit* name, Round& round) {
    if (!round.typed.isEmpty()) name->setText(round.typed);
    WhenModalShown(
        [&round](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (box == nullptr) return;
          round.asked = box->text().contains("Modell1.INI");
          box->button(round.replace ? QMessageBox::Yes : QMessageBox::No)->click();
        },
        dialog);
    QMetaObject::invokeMethod(dialog, "accept");
    round.accepted = !dialog->isVisible();
  };
  Round rounds[] = {{"", false}, {"modell1.ini", false}, {"", true}};
  QString proposed;
  WhenModalShown([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (name == nullptr) {
      ADD_FAILURE() << "not the file dialog of our own";
      modal->close();
      return;
    }
    proposed = name->text();
    for (Round& round : rounds)
      if (dialog->isVisible()) save_as(dialog, name, round);
    if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
  });
  const auto chosen = Dialogs().SaveFileName("Speichern Gleismatrix", folder.filePath("Modell1.INI").toStdString(),
                                             "Modell (*.ini *.INI);;Alles (*)");
  // The model's file is offered with its own spelling, not with the filter's extension.
  EXPECT_EQ(proposed.toStdString(), "Modell1.INI");
  for (const Round& round : rounds) {
    EXPECT_TRUE(round.asked) << round.typed.toStdString();
    EXPECT_EQ(round.accepted, round.replace) << round.typed.toStdString();
  }
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, folder.filePath("Modell1.INI").toStdString());
}

}  // namespace
}  // namespace travon

namespace travon {
namespace {

// The save dialog asks about the file that the program will write: the typed name with the
// program's extension in place of the typed one, found without case; typed with the keyboard.
TEST(QtDialogs, SaveDialogAsksAboutTheFileThatWillBeWritten) {
  struct Case {
    const char* typed;
    SaveFileOptions options;
    std::vector<QMessageBox::StandardButton> answers;
    const char* asked_about;  // nullptr: no question
    const char* written;      // nullptr: the dialog was left without a name
  };
  const SaveFileOptions ini{.extension = ".INI", .confirm_overwrite = true};
  const Case cases[] = {
      {"Anlage", ini, {QMessageBox::No}, "Anlage.INI", nullptr},
      {"Anlage", ini, {QMessageBox::Yes}, "Anlage.INI", "Anlage.INI"},
      {"anlage.ini", ini, {QMessageBox::Yes}, "Anlage.INI", "Anlage.INI"},
      {"Anlage.GLM", ini, {QMessageBox::Yes}, "Anlage.INI", "Anlage.INI"},
      {"Neu", ini, {}, nullptr, "Neu.INI"},
      {"notiz.txt", {}, {QMessageBox::Yes}, "Notiz.TXT", "notiz.txt"},
      {"Notiz.TXT", {.extension = "", .confirm_overwrite = false}, {}, nullptr, "Notiz.TXT"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(MakeEmptyFiles(folder, {"Anlage.INI", "Anlage.GLM", "Notiz.TXT"}));
  auto installed = InstallQtDialogs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    testing::ModalUser user;
    user.names = {QString(c.typed), std::nullopt};  // after a No the dialog is left
    user.answers.assign(c.answers.begin(), c.answers.end());
    const auto chosen = Dialogs().SaveFileName("Speichern Gleismatrix", folder.filePath("Modell1.INI").toStdString(),
                                               "Modell (*.ini *.INI);;Alles (*)", c.options);
    if (c.asked_about == nullptr) {
      EXPECT_TRUE(user.box_texts.empty());
    } else {
      ASSERT_EQ(user.box_texts.size(), 1u);
      EXPECT_EQ(user.box_texts.front().toStdString(), OverwriteQuestion(c.asked_about));
    }
    if (c.written == nullptr) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(*chosen, folder.filePath(c.written).toStdString());
    }
  }
}

}  // namespace
}  // namespace travon
