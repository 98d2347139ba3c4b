/*
 * Tests the global dialog access point Dialogs(): the fallback used when no provider is installed,
 * nesting of ScopedDialogProvider installs, scripted answers, and the overwrite confirmation that
 * SaveFileName wraps around a provider's own ChooseSaveFileName. BareSaveDialogs overrides only
 * the protected chooser and the question method. It records the paths it was opened with and each
 * question asked. This lets the table test see when SaveFileName replaces the extension, asks
 * about an existing file, and reopens the chooser after a No.
 */
#include "core/dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

using testing::ScriptedDialogProvider;
using testing::ScriptedDialogs;

// The fallback picks the answer that changes nothing: Cancel where offered, otherwise No, Ok for a
// plain notice, and no value from any input or file dialog.
TEST(Dialogs, WithoutProviderQuestionsGetTheAnswerThatChangesNothing) {
  EXPECT_EQ(Dialogs().Ask("", "Weiter?", MsgButtons::OkCancel), MsgResult::Cancel);
  EXPECT_EQ(Dialogs().Ask("", "Löschen?", MsgButtons::YesNo), MsgResult::No);
  EXPECT_EQ(Dialogs().Ask("", "Speichern?", MsgButtons::YesNoCancel), MsgResult::Cancel);
  EXPECT_EQ(Dialogs().Ask("", "Hinweis", MsgButtons::Ok), MsgResult::Ok);
  EXPECT_FALSE(Dialogs().InputQuery("", "Name", "x").has_value());
  EXPECT_FALSE(Dialogs().OpenFileName("", "/tmp", "").has_value());
  EXPECT_FALSE(Dialogs().SaveFileName("", "/tmp/a.ini", "").has_value());
}

TEST(Dialogs, ProvidersNestAndLeaveInAnyOrder) {
  ScriptedDialogs first_script;
  ScriptedDialogs second_script;
  auto first = std::make_unique<ScopedDialogProvider>(std::make_unique<ScriptedDialogProvider>(first_script));
  auto second = std::make_unique<ScopedDialogProvider>(std::make_unique<ScriptedDialogProvider>(second_script));
  // The provider installed last is the current one.
  EXPECT_EQ(&Dialogs(), &second->provider());
  first.reset();
  // Removing the older install first must leave the newer one current.
  EXPECT_EQ(&Dialogs(), &second->provider());
  Dialogs().ShowMessage("to second");
  second.reset();
  // Back to the fallback, never to the freed first provider.
  EXPECT_EQ(Dialogs().Ask("", "?", MsgButtons::YesNo), MsgResult::No);
  // Messages reached only the provider current at the time.
  EXPECT_TRUE(first_script.messages.empty());
  EXPECT_EQ(second_script.messages, std::vector<std::string>{"to second"});
}

TEST(Dialogs, ScriptedAnswers) {
  testing::ScopedScriptedDialogs dialogs;
  // Answers and inputs are used in order, and each question text is recorded.
  dialogs.script.answers = {MsgResult::Yes};
  dialogs.script.inputs = {std::string("Modell2")};
  EXPECT_EQ(Dialogs().Ask("", "Neu?", MsgButtons::YesNo), MsgResult::Yes);
  EXPECT_EQ(Dialogs().InputQuery("", "Name", ""), std::optional<std::string>("Modell2"));
  EXPECT_EQ(dialogs.script.questions, std::vector<std::string>{"Neu?"});
}

// A provider with nothing but a save dialog of its own, as a new one might be written: it knows
// nothing of the question before a file is replaced. The dialog takes the typed names in turn;
// when it asks itself, a No keeps it open for the next name, as the Qt dialog does.
class BareSaveDialogs final : public DialogProvider {
 public:
  void ShowMessage(const std::string&) override {}
  // Records every question and answers from the queue, or Cancel once it is empty.
  MsgResult Ask(const std::string&, const std::string& text, MsgButtons) override {
    questions.push_back(text);
    if (answers.empty()) return MsgResult::Cancel;
    const MsgResult answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> InputQuery(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }

  // Names returned by the chooser in turn; a nullopt is returned as a cancel.
  std::deque<std::optional<std::string>> typed;
  // When true, the chooser runs may_write on each name and skips the ones it refuses.
  bool asks_while_open = false;
  std::deque<MsgResult> answers;
  std::vector<std::string> questions;
  // Every path the chooser was opened with, checked against what SaveFileName proposes on each
  // opening.
  std::vector<std::string> proposals;

 protected:
  std::optional<std::string> ChooseSaveFileName(const std::string&, const std::string& path, const std::string&,
                                                const SaveNameCheck& may_write) override {
    proposals.push_back(path);
    while (!typed.empty()) {
      std::optional<std::string> name = typed.front();
      typed.pop_front();
      // A cancel, a chooser that does not check, or an accepted name ends the loop. A refused name
      // moves on to the next typed one without reopening.
      if (!name || !asks_while_open || may_write(*name)) return name;
    }
    return std::nullopt;
  }
};

// The options' extension replaces the typed one, and an existing file is found regardless of case,
// so "anlage.glm" becomes "Anlage.INI". If the chooser did not ask, a No reopens it with the name
// as typed. If it asked itself, SaveFileName does not ask again.
TEST(Dialogs, EverySaveDialogAsksBeforeTheFileThatWillBeWrittenIsReplaced) {
  test::TempFolder folder;
  folder.Write("Anlage.INI", "");
  folder.Write("notiz.txt", "");
  const SaveFileOptions ini{.extension = ".INI", .confirm_overwrite = true};
  const SaveFileOptions as_typed{.extension = "", .confirm_overwrite = true};
  // Without confirm_overwrite, an existing file is replaced with no question.
  const SaveFileOptions no_question{.extension = "", .confirm_overwrite = false};
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> typed;
    SaveFileOptions options;
    bool asks_while_open;
    std::vector<MsgResult> answers;
    std::vector<std::string> asked_about;     // in order
    std::vector<std::string> proposals;       // the names the dialog was opened with
    std::optional<std::string> written;
  };
  const std::string proposed = folder / "Modell1.INI";
  const Case cases[] = {
      {"a new model", {"Neu"}, ini, false, {}, {}, {proposed}, "Neu.INI"},
      {"typed without extension, replaced", {"Anlage"}, ini, false, {MsgResult::Yes}, {"Anlage.INI"}, {proposed},
       "Anlage.INI"},
      {"another case and extension, replaced", {"anlage.glm"}, ini, false, {MsgResult::Yes}, {"Anlage.INI"},
       {proposed}, "Anlage.INI"},
      {"No goes back to the dialog with the name as typed",
       {"anlage", "Neu"}, ini, false, {MsgResult::No}, {"Anlage.INI"}, {proposed, "anlage"}, "Neu.INI"},
      {"No, then cancelled", {"Anlage", std::nullopt}, ini, false, {MsgResult::No}, {"Anlage.INI"},
       {proposed, "Anlage"}, std::nullopt},
      {"the dialog asked itself: once", {"Anlage"}, ini, true, {MsgResult::Yes}, {"Anlage.INI"}, {proposed},
       "Anlage.INI"},
      {"the dialog asked itself, No keeps it open", {"Anlage", "Neu"}, ini, true, {MsgResult::No}, {"Anlage.INI"},
       {proposed}, "Neu.INI"},
      {"written as typed", {"notiz.txt"}, as_typed, false, {MsgResult::Yes}, {"notiz.txt"}, {proposed}, "notiz.txt"},
      {"no question wanted", {"notiz.txt"}, no_question, false, {}, {}, {proposed}, "notiz.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto provider = std::make_unique<BareSaveDialogs>();
    BareSaveDialogs& dialogs = *provider;
    ScopedDialogProvider installed(std::move(provider));
    // Typed names are made absolute inside the temporary folder, and a nullopt stays a cancel.
    for (const auto& name : c.typed) dialogs.typed.push_back(name ? std::optional(folder / *name) : std::nullopt);
    dialogs.asks_while_open = c.asks_while_open;
    dialogs.answers.assign(c.answers.begin(), c.answers.end());
    const std::optional<std::string> written = Dialogs().SaveFileName("Speichern", proposed, "", c.options);
    std::vector<std::string> questions;
    // Expected questions come from OverwriteQuestion, so the comparison depends on the file name,
    // not on the wording.
    for (const std::string& name : c.asked_about) questions.push_back(OverwriteQuestion(name));
    EXPECT_EQ(dialogs.questions, questions);
    std::vector<std::string> proposals;
    // The first proposal is the path passed in; later ones are names as typed, resolved in the
    // folder.
    for (const std::string& name : c.proposals) proposals.push_back(name == proposed ? name : folder / name);
    EXPECT_EQ(dialogs.proposals, proposals);
    EXPECT_EQ(written, c.written ? std::optional(folder / *c.written) : std::nullopt);
  }
}

}  // namespace
}  // namespace travon
