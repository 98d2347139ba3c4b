#include "core/gui/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

namespace travon {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString Caption(const std::string& caption) {
  return caption.empty() ? QApplication::applicationName() : Q(caption);
}

// A box has a title bar with a close button only: no minimise, no maximise.
constexpr Qt::WindowFlags kBoxFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Room the title bar takes besides the title: the window manager's icon, buttons and margins.
constexpr int kTitleBarRoom = 100;

}  // namespace

QWidget* DialogOwner(QWidget* concerned) {
  if (!HaveApplication()) return nullptr;
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) return modal;
  if (concerned != nullptr && concerned->window()->isVisible()) return concerned->window();
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible()) return active;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->parentWidget() == nullptr && window->windowType() == Qt::Window) return window;
  return nullptr;
}

void GiveDialogOwner(QDialog& dialog, QWidget* concerned) {
  QWidget* owner = DialogOwner(concerned);
  if (owner == nullptr || owner == &dialog) return;
  dialog.setParent(owner, dialog.windowFlags());
  // A window freed while its dialog is open would free the dialog with it; the dialog lets go of
  // it first (a widget says it is destroyed before it frees its children) and closes.
  QObject::connect(owner, &QObject::destroyed, &dialog, [&dialog] { dialog.setParent(nullptr, dialog.windowFlags()); });
}

int TitleWidth(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

namespace {

// Runs a message box as a dialog of the window it concerns, wide enough for its title.
int RunMessageBox(QWidget* concerned, QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button = QMessageBox::NoButton) {
  QMessageBox box(icon, title, text, buttons);
  box.setWindowFlags(kBoxFlags);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    int width = TitleWidth(title);
    if (const QScreen* screen = QApplication::primaryScreen()) width = std::min(width, screen->availableGeometry().width());
    // A row of its own under the box's rows: the box is at least that wide.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  GiveDialogOwner(box, concerned);
  return box.exec();
}

// The save dialog asks, while it is still open, whether the chosen name may be written (the
// question is the provider's, about the file that will really be written); No keeps the dialog
// open. Qt's own question would ask about the typed name only, so it is switched off.
class SaveDialog : public QFileDialog {
 public:
  SaveDialog(const QString& caption, const QString& path, std::function<bool(const std::string&)> may_write)
      : QFileDialog(nullptr, caption, path), may_write_(std::move(may_write)) {
    setOption(DontConfirmOverwrite);
  }
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1 && !QFileInfo(files.front()).isDir() && !may_write_(files.front().toStdString())) return;
    QFileDialog::accept();
  }

 private:
  // A copy of its own: the check handed in may be a temporary.
  const std::function<bool(const std::string&)> may_write_;
};

// File dialogs of our own (not the desktop's): their name filters match without case. A file
// name proposed by the caller stays as given (the filter would give it the filter's extension).
std::optional<std::vector<std::string>> RunFileDialogFiles(QWidget* concerned, QFileDialog& dialog,
                                                           const std::string& filter,
                                                           const QString& proposed_name = QString()) {
  GiveDialogOwner(dialog, concerned);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!filter.empty()) dialog.setNameFilter(Q(filter));
  if (!proposed_name.isEmpty()) dialog.selectFile(proposed_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> files;
  for (const QString& file : dialog.selectedFiles())
    if (!file.isEmpty()) files.push_back(file.toStdString());
  if (files.empty()) return std::nullopt;
  return files;
}

std::optional<std::string> RunFileDialog(QWidget* concerned, QFileDialog& dialog, const std::string& filter,
                                         const QString& proposed_name = QString()) {
  const auto files = RunFileDialogFiles(concerned, dialog, filter, proposed_name);
  if (!files) return std::nullopt;
  return files->front();
}

}  // namespace

void QtDialogProvider::ShowMessage(const std::string& text) {
  if (!HaveApplication()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  RunMessageBox(concerned, QMessageBox::NoIcon, QApplication::applicationName(), Q(text), QMessageBox::Ok);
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
  switch (RunMessageBox(concerned, QMessageBox::Question, Caption(caption), Q(text), standard)) {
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
  const QString text = QInputDialog::getText(DialogOwner(concerned), Caption(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<std::string> QtDialogProvider::OpenFileName(const std::string& caption, const std::string& folder,
                                                          const std::string& filter) {
  if (!HaveApplication()) return std::nullopt;
  QFileDialog dialog(nullptr, Caption(caption), Q(folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(concerned, dialog, filter);
}

std::optional<std::vector<std::string>> QtDialogProvider::OpenFileNames(const std::string& caption,
                                                                        const std::string& folder,
                                                                        const std::string& filter) {
  if (!HaveApplication()) return std::nullopt;
  QFileDialog dialog(nullptr, Caption(caption), Q(folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  return RunFileDialogFiles(concerned, dialog, filter);
}

std::optional<std::string> QtDialogProvider::ChooseSaveFileName(const std::string& caption, const std::string& path,
                                                                const std::string& filter,
                                                                const SaveNameCheck& may_write) {
  if (!HaveApplication()) return std::nullopt;
  SaveDialog dialog(Caption(caption), Q(path), may_write);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QFileInfo proposed(Q(path));
  return RunFileDialog(concerned, dialog, filter, proposed.isDir() ? QString() : proposed.fileName());
}

bool QtDialogProvider::AskReplace(const std::string& caption, const std::string& file_name) {
  if (!HaveApplication()) return DialogProvider::AskReplace(caption, file_name);
  // Over the save dialog while it is open; No is the answer of Enter and of closing the box.
  return RunMessageBox(concerned, QMessageBox::Warning, Caption(caption), Q(OverwriteQuestion(file_name)),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

DialogsConcern::DialogsConcern(QWidget& window) : provider_(dynamic_cast<QtDialogProvider*>(&Dialogs())) {
  if (provider_ == nullptr) return;
  previous_ = provider_->concerned;
  provider_->concerned = &window;
}

DialogsConcern::~DialogsConcern() {
  if (provider_ != nullptr) provider_->concerned = previous_;
}

std::unique_ptr<ScopedDialogProvider> InstallQtDialogs() {
  return std::make_unique<ScopedDialogProvider>(std::make_unique<QtDialogProvider>());
}

}  // namespace travon
