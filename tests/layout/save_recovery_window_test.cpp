// The layout editor's open of a model whose last save was killed after its commit record, and its
// save over a model whose track-section table is a link to a file of another kind.

#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <set>
#include <string>

#include "tests/layout/editor_fixture.h"
#include "tests/support/received_model.h"

namespace travon::test {
namespace {

class EditorSaveRecovery : public EditorTest {
 protected:
  void Click(QAction* action) {
    QWidget* button = window->ToolBar1->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // "Speichern nach Datei" with the dialog answering file; a question before a model is replaced
  // is answered Yes.
  void SaveTo(const std::string& file) {
    dialogs.script.inputs.push_back(file);
    dialogs.script.answers.push_back(MsgResult::Yes);
    Click(window->tbtnSave);
    dialogs.script.answers.clear();
  }
  std::string MessageText() const {
    std::string text;
    for (const std::string& m : dialogs.script.messages) text += m + "\n";
    return text;
  }
};

TEST_F(EditorSaveRecovery, TheOpenFinishesAKilledSaveAndLeavesAPlantedRecord) {
  ReceivedModel received;
  window->Matrix.PlaceItem(1, 2, 2);
  ASSERT_NO_FATAL_FAILURE(SaveTo(received.Ini()));
  // The same diagram changed, as the editor saves it.
  window->Matrix.PlaceItem(2, 4, 2);
  window->Matrix.PlaceItem(3, 6, 2);
  TempFolder elsewhere;
  ASSERT_NO_FATAL_FAILURE(SaveTo(elsewhere / "Anlage.INI"));
  ASSERT_TRUE(dialogs.script.messages.empty()) << MessageText();
  ASSERT_TRUE(received.Interrupt(FilesIn(elsewhere.Path())));
  Click(window->tbtnNewMatrix);
  ASSERT_EQ(window->Matrix.Count(), 0u);

  dialogs.script.inputs.push_back(received.Ini());
  ASSERT_NO_FATAL_FAILURE(Click(window->tbtnLoad));
  EXPECT_EQ(window->ModelName, "Anlage");
  EXPECT_EQ(window->ModelPath, received.Folder());
  EXPECT_EQ(window->Matrix.Count(), 3u);
  received.ExpectFinishedOnDisk();
  received.ExpectReported(MessageText());
}

TEST_F(EditorSaveRecovery, ASaveThroughALinkToAFileOfAnotherKindChangesNoFile) {
  namespace fs = std::filesystem;
  const std::string model = folder / "Anlage";
  fs::create_directory(model);
  window->Matrix.PlaceItem(1, 2, 2);
  ASSERT_NO_FATAL_FAILURE(SaveTo(model + "/Anlage.INI"));
  TempFolder outside;
  outside.Write("notes.txt", "Notizen zur Anlage\n");
  fs::remove(model + "/Anlage.GA1");
  fs::create_symlink(outside / "notes.txt", model + "/Anlage.GA1");
  const FolderFiles inside_before = FilesIn(model), outside_before = FilesIn(outside.Path());
  const std::set<std::string> names_before = Names(model);
  window->Matrix.PlaceItem(2, 4, 2);  // a save would change every file of the model

  ASSERT_NO_FATAL_FAILURE(SaveTo(model + "/Anlage.INI"));
  EXPECT_EQ(dialogs.script.messages.size(), 1u) << MessageText();
  EXPECT_NE(MessageText().find("\"" + model + "/Anlage.GA1\" ist eine Verknüpfung auf \"" +
                               fs::canonical(outside / "notes.txt").string() + "\", eine Datei anderer Art"),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(Differing(FilesIn(model), inside_before), std::set<std::string>{}) << "changed by the save";
  EXPECT_EQ(Names(model), names_before);
  EXPECT_TRUE(fs::is_symlink(model + "/Anlage.GA1"));
  EXPECT_EQ(Differing(FilesIn(outside.Path()), outside_before), std::set<std::string>{}) << "changed by the save";
}

}  // namespace
}  // namespace travon::test
