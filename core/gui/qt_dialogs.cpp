#include "core/gui/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <cstdio>

namespace travon {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString Caption(const std::string& caption) {
  return caption.empty() ? QApplication::applicationName() : Q(caption);
}

// File dialogs of our own (not the desktop's): their name filters match without case.
std::optional<std::string> RunFileDialog(QFileDialog& dialog, const std::string& filter) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!filter.empty()) dialog.setNameFilter(Q(filter));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

}  // namespace

void QtDialogProvider::ShowMessage(const std::string& text) {
  if (!HaveApplication()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), Q(text), QMessageBox::Ok);
  box.exec();
}

MsgResult QtDialogProvider::Ask(const std::string& caption, const std::string& text, MsgButtons buttons) {
  // The answer of closing the box: the one that changes nothing.
  MsgResult safe = MsgResult::Cancel;
  QMessageBox::StandardButtons standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  switch (buttons) {
    case MsgButtons::Ok:
      safe = MsgResult::Ok;
      standard = QMessageBox::Ok;
      break;
    case MsgButtons::OkCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MsgButtons::YesNo:
      safe = MsgResult::No;
      standard = QMessageBox::Yes | QMessageBox::No;
      break;
    case MsgButtons::YesNoCancel:
      break;
  }
  if (!HaveApplication()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return safe;
  }
  QMessageBox box(QMessageBox::Question, Caption(caption), Q(text), standard);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MsgResult::Ok;
    case QMessageBox::Yes:
      return MsgResult::Yes;
    case QMessageBox::No:
      return MsgResult::No;
    case QMessageBox::Cancel:
      return MsgResult::Cancel;
    default:
      return safe;
  }
}

std::optional<std::string> QtDialogProvider::InputQuery(const std::string& caption, const std::string& prompt,
                                                        const std::string& value) {
  if (!HaveApplication()) return std::nullopt;
  bool ok = false;
  const QString text = QInputDialog::getText(nullptr, Caption(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<std::string> QtDialogProvider::OpenFileName(const std::string& caption, const std::string& folder,
                                                          const std::string& filter) {
  if (!HaveApplication()) return std::nullopt;
  QFileDialog dialog(nullptr, Caption(caption), Q(folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog, filter);
}

std::optional<std::string> QtDialogProvider::SaveFileName(const std::string& caption, const std::string& path,
                                                          const std::string& filter) {
  if (!HaveApplication()) return std::nullopt;
  QFileDialog dialog(nullptr, Caption(caption), Q(path));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  return RunFileDialog(dialog, filter);
}

std::unique_ptr<ScopedDialogProvider> InstallQtDialogs() {
  return std::make_unique<ScopedDialogProvider>(std::make_unique<QtDialogProvider>());
}

}  // namespace travon
