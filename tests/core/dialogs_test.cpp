#include "core/dialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/scripted_dialogs.h"

namespace travon {
namespace {

using testing::ScriptedDialogProvider;
using testing::ScriptedDialogs;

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
  EXPECT_EQ(&Dialogs(), &second->provider());
  first.reset();
  EXPECT_EQ(&Dialogs(), &second->provider());
  Dialogs().ShowMessage("to second");
  second.reset();
  // Back to the fallback, never to the freed first provider.
  EXPECT_EQ(Dialogs().Ask("", "?", MsgButtons::YesNo), MsgResult::No);
  EXPECT_TRUE(first_script.messages.empty());
  EXPECT_EQ(second_script.messages, std::vector<std::string>{"to second"});
}

TEST(Dialogs, ScriptedAnswers) {
  testing::ScopedScriptedDialogs dialogs;
  dialogs.script.answers = {MsgResult::Yes};
  dialogs.script.inputs = {std::string("Modell2")};
  EXPECT_EQ(Dialogs().Ask("", "Neu?", MsgButtons::YesNo), MsgResult::Yes);
  EXPECT_EQ(Dialogs().InputQuery("", "Name", ""), std::optional<std::string>("Modell2"));
  EXPECT_EQ(dialogs.script.questions, std::vector<std::string>{"Neu?"});
}

}  // namespace
}  // namespace travon
