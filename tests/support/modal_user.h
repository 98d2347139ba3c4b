#pragma once
// A user at the program's modal dialogs: types file names into the file dialogs and answers the
// message boxes with the mouse, from the event loop, as they come up. Every box shown is recorded.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <optional>

namespace travon::testing {

class ModalUser {
 public:
  ModalUser() {
    dialogs_.setInterval(5);
    boxes_.setInterval(5);
    // Two watches: the one of the boxes runs inside the file dialog's handling, which waits while
    // the box that its Enter brought up is open.
    QObject::connect(&dialogs_, &QTimer::timeout, [this] { HandleFileDialog(); });
    QObject::connect(&boxes_, &QTimer::timeout, [this] { HandleMessageBox(); });
    dialogs_.start();
    boxes_.start();
  }

  // Names to type (in the dialog's folder), one for each Enter in a file dialog; an empty name
  // takes the proposed one; nothing: the dialog is left with Escape.
  std::deque<std::optional<QString>> names;
  // The buttons that answer the message boxes, in order; used up: Escape.
  std::deque<QMessageBox::StandardButton> answers;
  // What the user saw: the name each file dialog proposed, and the text of each box.
  std::vector<QString> proposed;
  std::vector<QString> box_texts;
  // The window each file dialog and each box was a dialog of (none: a window of its own; only
  // compared, never used: it may be gone), the class of a box's window, and whether the box
  // offered to be minimised or maximised.
  std::vector<const QWidget*> dialog_owners;
  std::vector<const QWidget*> box_owners;
  std::vector<QString> box_owner_classes;
  std::vector<bool> box_min_max;

 private:
  void HandleFileDialog() {
    QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog.isNull() || !dialog->isVisible()) return;
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit == nullptr) return;
    proposed.push_back(edit->text());
    dialog_owners.push_back(dialog->parentWidget());
    while (!dialog.isNull() && dialog->isVisible()) {
      std::optional<QString> name;
      if (!names.empty()) {
        name = names.front();
        names.pop_front();
      }
      if (!name) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
      }
      if (!name->isEmpty()) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, *name);
      }
      QTest::keyClick(edit, Qt::Key_Return);
    }
  }

  void HandleMessageBox() {
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box.isNull() || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    box_texts.push_back(box->text());
    box_owners.push_back(box->parentWidget());
    box_owner_classes.push_back(box->parentWidget() ? box->parentWidget()->metaObject()->className() : QString());
    box_min_max.push_back((box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) != 0);
    QAbstractButton* button = nullptr;
    if (!answers.empty()) {
      button = box->button(answers.front());
      answers.pop_front();
    }
    if (button != nullptr)
      QTest::mouseClick(button, Qt::LeftButton);
    else
      QTest::keyClick(box, Qt::Key_Escape);
  }

  QTimer dialogs_;
  QTimer boxes_;
};

}  // namespace travon::testing
