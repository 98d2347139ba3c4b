#pragma once
// The one small interface through which a program shows message, input and file dialogs.
// Programs install a Qt implementation; tests install one that answers from a script.
// Without one, messages go to stderr and questions get their default answer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace travon {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

// How a save dialog treats the chosen name.
struct SaveFileOptions {
  // The extension (with its point, e.g. ".INI") that the program gives the chosen name in place
  // of the one typed; empty when the file is written under the name as chosen.
  std::string extension;
  // Whether the dialog asks before it replaces an existing file: the one that will be written.
  bool confirm_overwrite = true;
};

// The name a save writes for the chosen one: with the options' extension in place of the typed
// one, an existing file of another case taken with its own spelling (".ini" and ".INI" name one
// file); without an extension in the options, the chosen name unchanged.
std::string SaveTargetName(const std::string& chosen, const SaveFileOptions& options);

// The question before an existing file is replaced; file_name is shown as given.
std::string OverwriteQuestion(const std::string& file_name);

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // Question with buttons; returns the button chosen.
  virtual MsgResult Ask(const std::string& caption, const std::string& text, MsgButtons buttons) = 0;
  // Input box: the edited value, or nothing when cancelled.
  virtual std::optional<std::string> InputQuery(const std::string& caption, const std::string& prompt,
                                                const std::string& value) = 0;
  // File dialogs. filter is in Qt's form ("Model (*.ini);;All files (*)"). Nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                                  const std::string& filter) = 0;
  // The save dialog of every provider: the name that will be written (SaveTargetName of the
  // chosen one), or nothing when cancelled. When the options ask for it, the user is asked before
  // an existing file of that name (in any case) is replaced; No goes back to the dialog.
  std::optional<std::string> SaveFileName(const std::string& caption, const std::string& path,
                                          const std::string& filter, const SaveFileOptions& options = {});
  // Open dialog in which several files can be chosen, in the dialog's order; nothing when
  // cancelled. Without an own implementation it is the one-file dialog.
  virtual std::optional<std::vector<std::string>> OpenFileNames(const std::string& caption, const std::string& folder,
                                                                const std::string& filter) {
    std::optional<std::string> one = OpenFileName(caption, folder, filter);
    if (!one) return std::nullopt;
    return std::vector<std::string>{*one};
  }

 protected:
  // Whether a name chosen in the save dialog may be written; asks the user when it would replace
  // a file. A dialog that calls it before it closes keeps the user in it on No.
  using SaveNameCheck = std::function<bool(const std::string& chosen)>;
  // The provider's own save dialog: the name as chosen there, or nothing when cancelled. The
  // question before a file is replaced is SaveFileName's; a dialog may ask it while it is still
  // open through may_write, and is then not asked again for that name.
  virtual std::optional<std::string> ChooseSaveFileName(const std::string& caption, const std::string& path,
                                                        const std::string& filter, const SaveNameCheck& may_write) = 0;
  // The question before the file file_name (shown as given) is replaced; true for Yes.
  virtual bool AskReplace(const std::string& caption, const std::string& file_name);

 private:
  bool MayWrite(const std::string& caption, const std::string& chosen, const SaveFileOptions& options);
};

// The provider in force (a stderr fallback when none is installed).
DialogProvider& Dialogs();

// Installs a provider for the lifetime of the object; the one before comes back afterwards.
class ScopedDialogProvider {
 public:
  explicit ScopedDialogProvider(std::unique_ptr<DialogProvider> provider);
  ~ScopedDialogProvider();
  ScopedDialogProvider(const ScopedDialogProvider&) = delete;
  ScopedDialogProvider& operator=(const ScopedDialogProvider&) = delete;
  DialogProvider& provider() { return *provider_; }

 private:
  std::unique_ptr<DialogProvider> provider_;
  DialogProvider* previous_;
};

}  // namespace travon
