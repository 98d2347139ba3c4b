/*
 * Keeps a stack of installed dialog providers behind one mutex. Dialogs() answers with the newest
 * provider, or with a stderr fallback when none is installed. SaveFileName is the save flow that
 * every provider shares: the provider's ChooseSaveFileName shows its dialog and may call the
 * may_write check while the dialog is still open. A name that passed that check is not asked about
 * again. Any other name is checked by MayWrite after the dialog closes, and a No reopens the
 * dialog.
 */
#include "core/dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "core/file_lookup.h"

namespace travon {

namespace {

// Without a window system: messages go to stderr, questions get the answer that changes nothing.
class StderrDialogProvider final : public DialogProvider {
 public:
  void ShowMessage(const std::string& text) override {
    WriteAllToDescriptor(STDERR_FILENO, text + "\n");
  }
  // Gives the answer that changes nothing: Ok for a plain Ok, No for YesNo, and Cancel for both
  // button sets that offer Cancel.
  MsgResult Ask(const std::string&, const std::string&, MsgButtons buttons) override {
    switch (buttons) {
      case MsgButtons::Ok:
        return MsgResult::Ok;
      case MsgButtons::YesNo:
        return MsgResult::No;
      case MsgButtons::OkCancel:
      case MsgButtons::YesNoCancel:
        break;
    }
    return MsgResult::Cancel;
  }
  // There is no input or file dialog here, so each one acts as cancelled, and SaveFileName then
  // returns nothing.
  std::optional<std::string> InputQuery(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }

 protected:
  std::optional<std::string> ChooseSaveFileName(const std::string&, const std::string&, const std::string&,
                                                const SaveNameCheck&) override {
    return std::nullopt;
  }
};

// Live installations, newest last; leaving takes an installation out wherever it stands.
struct ProviderState {
  std::mutex mutex;
  // These pointers are owned by the ScopedDialogProvider objects, and each destructor removes its
  // own entry.
  std::vector<DialogProvider*> installed;
};

ProviderState& Providers() {
  static ProviderState state;
  return state;
}

}  // namespace

// Example: "model.txt" with extension ".INI" becomes "model.INI", or "model.ini" when only that
// spelling exists in the folder.
std::string SaveTargetName(const std::string& chosen, const SaveFileOptions& options) {
  if (chosen.empty() || options.extension.empty()) return chosen;
  return ChangeFileExtNoCase(chosen, options.extension);
}

std::string OverwriteQuestion(const std::string& file_name) {
  return "\"" + file_name + "\" ist bereits vorhanden.\nSoll die Datei ersetzt werden?";
}

std::optional<std::string> DialogProvider::SaveFileName(const std::string& caption, const std::string& path,
                                                        const std::string& filter, const SaveFileOptions& options) {
  std::string proposal = path;
  for (;;) {
    std::optional<std::string> confirmed;  // the name the open dialog already asked about
    // This is built anew each round, so a name cleared in an earlier dialog is asked about again
    // when it is chosen again.
    const SaveNameCheck may_write = [&](const std::string& chosen) {
      if (!MayWrite(caption, chosen, options)) return false;
      confirmed = chosen;
      return true;
    };
    const std::optional<std::string> chosen = ChooseSaveFileName(caption, proposal, filter, may_write);
    if (!chosen) return std::nullopt;
    // A name the open dialog already cleared is not asked about twice.
    if (chosen == confirmed || MayWrite(caption, *chosen, options)) return SaveTargetName(*chosen, options);
    proposal = *chosen;  // No: back to the dialog with the name as it was chosen
  }
}

bool DialogProvider::AskReplace(const std::string& caption, const std::string& file_name) {
  return Ask(caption, OverwriteQuestion(file_name), MsgButtons::YesNo) == MsgResult::Yes;
}

bool DialogProvider::MayWrite(const std::string& caption, const std::string& chosen, const SaveFileOptions& options) {
  if (!options.confirm_overwrite || chosen.empty()) return true;
  // The file that will be written, with the spelling it has in its folder.
  const std::filesystem::path written = FindFileNoCase(SaveTargetName(chosen, options));
  std::error_code error;
  // A missing file, a folder or a stat error means no question is asked.
  if (!std::filesystem::is_regular_file(written, error)) return true;
  // The question shows only the file name, spelled as it is in its folder.
  return AskReplace(caption, written.filename().string());
}

DialogProvider& Dialogs() {
  static StderrDialogProvider fallback;
  ProviderState& p = Providers();
  std::lock_guard lock(p.mutex);
  if (p.installed.empty()) return fallback;
  return *p.installed.back();
}

// A null provider installs nothing, so Dialogs() keeps the one before.
ScopedDialogProvider::ScopedDialogProvider(std::unique_ptr<DialogProvider> provider)
    : provider_(std::move(provider)), previous_(nullptr) {
  ProviderState& p = Providers();
  std::lock_guard lock(p.mutex);
  previous_ = p.installed.empty() ? nullptr : p.installed.back();
  if (provider_) p.installed.push_back(provider_.get());
}

ScopedDialogProvider::~ScopedDialogProvider() {
  ProviderState& p = Providers();
  std::lock_guard lock(p.mutex);
  if (!provider_) return;
  // The search starts at the newest end; std::next(it).base() turns the reverse iterator into the
  // forward one at the same element.
  auto it = std::find(p.installed.rbegin(), p.installed.rend(), provider_.get());
  if (it != p.installed.rend()) p.installed.erase(std::next(it).base());
}

}  // namespace travon
