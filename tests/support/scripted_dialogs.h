#pragma once
// A dialog provider for tests: records every dialog and answers from a script.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogs.h"

namespace travon::testing {

struct ScriptedDialogs {
  std::vector<std::string> messages;   // texts of ShowMessage, in order
  std::vector<std::string> questions;  // texts of Ask, in order
  std::deque<MsgResult> answers;       // answers of Ask; Cancel when used up
  std::deque<std::optional<std::string>> inputs;  // answers of InputQuery and the file dialogs
  std::vector<std::string> save_proposals;        // the file names the save dialogs proposed
  // Run while a message box is open, as the event loop of a real box runs timers and activations.
  std::function<void()> while_message_open;
  // Answers of the several-files dialog (an empty list cancels); when used up, the dialog takes
  // one file from inputs.
  std::deque<std::vector<std::string>> file_lists;
};

class ScriptedDialogProvider final : public DialogProvider {
 public:
  explicit ScriptedDialogProvider(ScriptedDialogs& script) : script_(script) {}
  void ShowMessage(const std::string& text) override {
    script_.messages.push_back(text);
    if (script_.while_message_open) script_.while_message_open();
  }
  MsgResult Ask(const std::string&, const std::string& text, MsgButtons) override {
    script_.questions.push_back(text);
    return Next(script_.answers, MsgResult::Cancel);
  }
  std::optional<std::string> InputQuery(const std::string&, const std::string&, const std::string&) override {
    return Next(script_.inputs, std::optional<std::string>());
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&, const std::string&) override {
    return Next(script_.inputs, std::optional<std::string>());
  }
  std::optional<std::vector<std::string>> OpenFileNames(const std::string& caption, const std::string& folder,
                                                        const std::string& filter) override {
    if (script_.file_lists.empty()) return DialogProvider::OpenFileNames(caption, folder, filter);
    std::vector<std::string> files = std::move(script_.file_lists.front());
    script_.file_lists.pop_front();
    if (files.empty()) return std::nullopt;
    return files;
  }

 protected:
  // Chooses the next input as typed; records the proposed path. The question before a file is
  // replaced comes from the provider's base as one of the questions of Ask.
  std::optional<std::string> ChooseSaveFileName(const std::string&, const std::string& path, const std::string&,
                                                const SaveNameCheck&) override {
    script_.save_proposals.push_back(path);
    return Next(script_.inputs, std::optional<std::string>());
  }

 private:
  template <typename T>
  static T Next(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
  ScriptedDialogs& script_;
};

// Installs a scripted provider for the lifetime of the object.
class ScopedScriptedDialogs {
 public:
  ScopedScriptedDialogs() : scope_(std::make_unique<ScriptedDialogProvider>(script)) {}
  ScriptedDialogs script;

 private:
  ScopedDialogProvider scope_;
};

}  // namespace travon::testing
