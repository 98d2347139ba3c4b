#include "core/dialogs.h"

#include <unistd.h>

#include <algorithm>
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
  std::optional<std::string> InputQuery(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&, const std::string&,
                                          const SaveFileOptions&) override {
    return std::nullopt;
  }
};

// Live installations, newest last; leaving takes an installation out wherever it stands.
struct ProviderState {
  std::mutex mutex;
  std::vector<DialogProvider*> installed;
};

ProviderState& Providers() {
  static ProviderState state;
  return state;
}

}  // namespace

std::string SaveTargetName(const std::string& chosen, const SaveFileOptions& options) {
  if (chosen.empty() || options.extension.empty()) return chosen;
  return ChangeFileExtNoCase(chosen, options.extension);
}

std::string OverwriteQuestion(const std::string& file_name) {
  return "\"" + file_name + "\" ist bereits vorhanden.\nSoll die Datei ersetzt werden?";
}

DialogProvider& Dialogs() {
  static StderrDialogProvider fallback;
  ProviderState& p = Providers();
  std::lock_guard lock(p.mutex);
  if (p.installed.empty()) return fallback;
  return *p.installed.back();
}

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
  auto it = std::find(p.installed.rbegin(), p.installed.rend(), provider_.get());
  if (it != p.installed.rend()) p.installed.erase(std::next(it).base());
}

}  // namespace travon
