#pragma once
// Message, input and file dialogs on Qt widgets.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "core/dialogs.h"

class QDialog;
class QWidget;

namespace travon {

// The window a dialog concerns: the modal dialog that is open, else `concerned` when it is shown
// (the window whose command asks), else the program's active window, else its main window that
// is shown; none when no window of the program is shown.
QWidget* DialogOwner(QWidget* concerned = nullptr);
// Makes the dialog one of that window (when there is one): the window manager keeps it in front
// of it and Qt centres it over it. Call before the dialog is shown.
void GiveDialogOwner(QDialog& dialog, QWidget* concerned = nullptr);
// The width a box needs to show this title in its title bar.
int TitleWidth(const QString& title);

class QtDialogProvider final : public DialogProvider {
 public:
  // The window whose command asks, while a DialogsConcern names one.
  QPointer<QWidget> concerned;

  void ShowMessage(const std::string& text) override;
  MsgResult Ask(const std::string& caption, const std::string& text, MsgButtons buttons) override;
  std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                        const std::string& value) override;
  std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::vector<std::string>> OpenFileNames(const std::string& caption, const std::string& folder,
                                                        const std::string& filter) override;

 protected:
  std::optional<std::string> ChooseSaveFileName(const std::string& caption, const std::string& path,
                                                const std::string& filter, const SaveNameCheck& may_write) override;
  bool AskReplace(const std::string& caption, const std::string& file_name) override;
};

// While it lives, the dialogs of the Qt provider in force are dialogs of `window` (or of the
// modal dialog open over it), whichever window is active when they come up: after a file dialog
// closes the window manager may activate another window (the main window, say) before the
// command's next question. Under another provider it does nothing.
class DialogsConcern {
 public:
  explicit DialogsConcern(QWidget& window);
  ~DialogsConcern();
  DialogsConcern(const DialogsConcern&) = delete;
  DialogsConcern& operator=(const DialogsConcern&) = delete;

 private:
  QtDialogProvider* provider_;  // not owned; the provider in force outlives a command
  QPointer<QWidget> previous_;
};

// Installs the Qt dialogs for as long as the returned object lives. Call it after the
// QApplication has been created and keep the result until the application ends.
[[nodiscard]] std::unique_ptr<ScopedDialogProvider> InstallQtDialogs();

}  // namespace travon
