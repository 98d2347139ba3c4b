// The timetable window offscreen: loading and saving the timetable file, the grid, the run
// buttons, recording through the record hook, and the window's life inside a main window's list.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/timetable/fahrt_recorder.h"
#include "core/gui/grid_helpers.h"
#include "core/gui/qt_dialogs.h"
#include "dispatcher/dispatcher.h"
#include "tests/support/error_log.h"
#include "tests/support/modal_user.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

using testing::ScopedScriptedDialogs;

// What a main window gives its timetable windows.
struct Owner {
  // Passed to each window by address, together with globals and on_record.
  TBDispatcher dispatcher;
  ScriptVariables globals;
  // The record hook. A window that starts recording sets it, and a Run in another window or a
  // close clears it; the tests only check whether it is set.
  std::function<void(const std::string&)> on_record;
  // Windows that reported a caption change, in order.
  std::vector<TfrmFahrtRecorder*> renamed;
  // Windows that reported they were closed and left the list.
  std::vector<TfrmFahrtRecorder*> removed;

  // Every window gets the same links, so two windows from one Owner share the dispatcher, the
  // globals and the record hook, as in RunInASecondWindowEndsTheFirstWindowsRecording.
  std::unique_ptr<TfrmFahrtRecorder> Make(int number) {
    auto window = std::make_unique<TfrmFahrtRecorder>();
    window->WindowNumber = number;
    window->SetLinks({&dispatcher, &globals, &on_record, [this](TfrmFahrtRecorder* w) { renamed.push_back(w); },
                      [this](TfrmFahrtRecorder* w) { removed.push_back(w); }});
    return window;
  }
};

class FahrtRecorderTest : public ::testing::Test {
 protected:
  // Number 1 gives the captions "(1) ..." that the tests expect.
  void SetUp() override { window = owner.Make(1); }

  // Label, statement and comment of a data row.
  std::vector<std::string> Row(int row) const {
    // Column 0 holds the ">>" mark and column 1 the 1-based line number, so the line's own fields
    // start at column 2.
    return {GridCell(window->StringGrid1, 2, row), GridCell(window->StringGrid1, 3, row),
            GridCell(window->StringGrid1, 4, row)};
  }
  std::string Mark(int row) const { return GridCell(window->StringGrid1, 0, row); }

  // Collects the log entries; most tests end by expecting it to be empty.
  test::ErrorLog errors;
  test::TempFolder folder;
  Owner owner;
  // Declared last so that it is destroyed first, before the owner whose dispatcher, globals and
  // hook it was given.
  std::unique_ptr<TfrmFahrtRecorder> window;
};

TEST_F(FahrtRecorderTest, BothFileFormsLoadIntoTheirFields) {
  // The first two lines separate their fields with spaces and the last two with tabs; both forms
  // must split into the same label, statement and comment.
  folder.Write("Fahrt1.txt",
               ":M1 LET X = 1 // start\r\nGOTO M1\r\n:M2\tWAIT(20)\t//xx sec Warten\r\n\t!Fahrstufe(0,$21,2,0)\t\r\n");
  window->LoadScript(folder / "Fahrt1.txt");
  EXPECT_EQ(Row(0), (std::vector<std::string>{":M1", "LET X = 1", "// start"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"", "GOTO M1", ""}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{":M2", "WAIT(20)", "//xx sec Warten"}));
  EXPECT_EQ(Row(3), (std::vector<std::string>{"", "!Fahrstufe(0,$21,2,0)", ""}));
  EXPECT_EQ(GridCell(window->StringGrid1, 1, 3), "4");
  // Four lines plus one empty row below them.
  EXPECT_EQ(window->StringGrid1->rowCount(), 5);  // one spare row
  EXPECT_EQ(Mark(0), ">>");
  EXPECT_EQ(window->windowTitle(), "(1) Fahrt1.txt");
  EXPECT_EQ(owner.renamed, std::vector<TfrmFahrtRecorder*>{window.get()});
  // So the first save to this name still asks before overwriting, as
  // OverwritingAsksOnceAndNoWritesNothing shows.
  EXPECT_EQ(window->FileName, "");  // loading does not set it
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(FahrtRecorderTest, AFileThatCannotBeReadOrIsEmptyKeepsTheScript) {
  ScopedScriptedDialogs dialogs;
  window->SetScript({"LET X = 1"});
  // A missing file gives one log line and one message box naming the path.
  window->LoadScript(folder / "missing.txt");
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_NE(errors.entries[0].text.find("TfrmFahrtRecorder.LoadScript: "), std::string::npos);
  // The operator sees it in a message box too, besides the log line.
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find(folder / "missing.txt"), std::string::npos) << dialogs.script.messages[0];
  EXPECT_EQ(window->windowTitle(), TfrmFahrtRecorder::kCaption);  // the caption changes only after a read
  folder.Write("leer.txt", "");
  window->LoadScript(folder / "leer.txt");
  EXPECT_EQ(window->windowTitle(), "(1) leer.txt");
  // The empty file renames the window but leaves the script as SetScript stored it: an empty label
  // and comment around the statement, joined by tabs.
  EXPECT_EQ(window->Script().Script(), std::vector<std::string>{"\tLET X = 1\t"});
}

// The current line's mark fits its column: it is never cut short to an ellipsis.
TEST_F(FahrtRecorderTest, TheCurrentLineMarkShowsWhole) {
  window->show();
  window->SetScript({"LET X = 1", "LET Y = 2"});
  window->ToolButtonSTEPClick();
  ASSERT_EQ(Mark(1), ">>");
  const QAbstractItemView* view = window->StringGrid1;
  EXPECT_LE(view->sizeHintForColumn(0), window->StringGrid1->columnWidth(0));
  // The column must also hold the mark's text and must be no narrower than 21 pixels.
  EXPECT_GE(window->StringGrid1->columnWidth(0), 21);
}

TEST_F(FahrtRecorderTest, UmlautsSurviveASaveAndAReloadAsWindows1252) {
  ScopedScriptedDialogs dialogs;
  window->SetScript({":Weiß LET Ü = 1 // Gleis über Brücke"});
  dialogs.script.inputs.push_back(folder / "Fahrt.txt");
  window->ToolButtonSAVEClick();
  // The file is written as Windows-1252 bytes with tabs between the fields and CRLF at the line's
  // end. The literal is split after each "\xFC" because a hex escape would otherwise also take the
  // "b" that follows.
  EXPECT_EQ(folder.Read("Fahrt.txt"), ":Wei\xDF\tLET \xDC = 1\t// Gleis \xFC" "ber Br\xFC" "cke\r\n");
  // An answer is queued, but no question may be asked when the file does not exist yet.
  EXPECT_TRUE(dialogs.script.questions.empty());  // a new file: nothing to overwrite
  EXPECT_EQ(window->FileName, folder / "Fahrt.txt");

  auto other = owner.Make(2);
  // A second window reads the file back into the same lines.
  other->LoadScript(folder / "Fahrt.txt");
  EXPECT_EQ(other->Script().Script(), window->Script().Script());
}

TEST_F(FahrtRecorderTest, TextWithoutAWindows1252CodeSurvivesASaveAndAReload) {
  ScopedScriptedDialogs dialogs;
  window->SetScript({":Start // Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke"});
  dialogs.script.inputs.push_back(folder / "Fahrt.txt");
  window->ToolButtonSAVEClick();
  // Characters such as ł and ź, which Windows-1252 lacks, must not be written as '?'.
  EXPECT_EQ(folder.Read("Fahrt.txt").find('?'), std::string::npos) << folder.Read("Fahrt.txt");

  auto other = owner.Make(2);
  other->LoadScript(folder / "Fahrt.txt");
  EXPECT_EQ(other->Script().Script(), window->Script().Script());
  ASSERT_EQ(other->Script().Script().size(), 1u);
  // The round trip must keep those characters exactly.
  EXPECT_NE(other->Script().Script()[0].find("\u0142\u00F3d\u017A \u00FC" "ber"), std::string::npos);
}

TEST_F(FahrtRecorderTest, OverwritingAsksOnceAndNoWritesNothing) {
  ScopedScriptedDialogs dialogs;
  folder.Write("Fahrt1.txt", "OLD\r\n");
  // Loading leaves FileName empty, so the first save below counts as a save under a new name and
  // asks.
  window->LoadScript(folder / "Fahrt1.txt");
  window->SetScript({"NEW"});

  dialogs.script.inputs.push_back(folder / "Fahrt1.txt");
  // No writes nothing and makes no backup.
  dialogs.script.answers.push_back(MsgResult::No);
  window->ToolButtonSAVEClick();
  EXPECT_EQ(dialogs.script.questions, std::vector<std::string>{"Speichern Datei. Überschreiben wirklich ?"});
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "OLD\r\n");
  EXPECT_EQ(folder.Count(), 1u);  // no backup either

  dialogs.script.inputs.push_back(folder / "Fahrt1.txt");
  dialogs.script.answers.push_back(MsgResult::Yes);
  window->ToolButtonSAVEClick();
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "\tNEW\t\r\n");
  // Yes moves the old contents to the same name with .BAK.
  EXPECT_EQ(folder.Read("Fahrt1.BAK"), "OLD\r\n");

  window->SetScript({"NEWER"});
  dialogs.script.inputs.push_back(folder / "Fahrt1.txt");
  // FileName now equals the chosen path, so no second question is asked; the backup is made again
  // from the file as it stood.
  window->ToolButtonSAVEClick();  // the same name again: no question
  EXPECT_EQ(dialogs.script.questions.size(), 2u);
  EXPECT_EQ(folder.Read("Fahrt1.BAK"), "\tNEW\t\r\n");  // the previous version
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "\tNEWER\t\r\n");

  // A cancelled file dialog leaves the file as it was.
  dialogs.script.inputs.push_back(std::nullopt);  // Cancel
  window->SetScript({"LAST"});
  window->ToolButtonSAVEClick();
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "\tNEWER\t\r\n");
  EXPECT_TRUE(errors.entries.empty());
}

// With the real file dialog and message boxes, used with mouse and keyboard: the save over an
// existing file asks the window's one question, and a later save to the same name asks nothing.
// The timetable keeps the mode and group the user gave it, and its backup, made the first time
// now, takes them from it: it holds the same text.
TEST_F(FahrtRecorderTest, SavingKeepsTheTimetablesModeAndGroupAndTheBackupTakesThem) {
  ScopedScriptedDialogs dialogs;
  const std::string file = folder / "Fahrt1.txt";
  folder.Write("Fahrt1.txt", "OLD\r\n");
  // The mode and group are set before the save so that both the saved file and its backup can be
  // checked against them.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // Root may give the file any group; a normal user keeps its own.
  const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
  ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
  window->LoadScript(file);
  window->SetScript({"NEW"});
  dialogs.script.inputs.push_back(file);
  dialogs.script.answers.push_back(MsgResult::Yes);
  window->ToolButtonSAVEClick();
  ASSERT_EQ(folder.Read("Fahrt1.BAK"), "OLD\r\n");
  ASSERT_EQ(folder.Read("Fahrt1.txt"), "\tNEW\t\r\n");
  for (const char* name : {"Fahrt1.txt", "Fahrt1.BAK"}) {
    struct stat st{};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    // Only the permission bits are compared, not the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    EXPECT_EQ(st.st_gid, group) << name;
  }
  EXPECT_EQ(folder.Count(), 2u);
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(FahrtRecorderTest, SavingWithTheFileDialogAsksOnlyTheWindowsOwnQuestionAndOnlyOnce) {
  // Kept for the whole test, so that the save below goes through the real file dialog and message
  // boxes.
  const auto installed = InstallQtDialogs();
  folder.Write("Fahrt1.txt", "OLD\r\n");
  window->LoadScript(folder / "Fahrt1.txt");
  window->SetScript({"NEW"});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The first save dialog opens in the current folder, where the user types the file's name.
  struct CurrentFolder {
    QString previous = QDir::currentPath();
    ~CurrentFolder() { QDir::setCurrent(previous); }
  } back_afterwards;
  // The real dialog opens here, so the bare name typed below means folder/Fahrt1.txt.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.Path())));
  testing::ModalUser user;
  user.names = {"Fahrt1.txt"};
  user.answers = {QMessageBox::Yes};
  QTest::mouseClick(window->ToolButtonSAVE, Qt::LeftButton);
  EXPECT_EQ(user.box_texts, std::vector<QString>{"Speichern Datei. Überschreiben wirklich ?"});
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "\tNEW\t\r\n");
  EXPECT_EQ(folder.Read("Fahrt1.BAK"), "OLD\r\n");

  window->SetScript({"NEWER"});
  // An empty name accepts the proposed one, which the dialog takes from FileName.
  user.names = {QString()};  // the proposed name, as it stands
  QTest::mouseClick(window->ToolButtonSAVE, Qt::LeftButton);
  ASSERT_EQ(user.proposed.size(), 2u);
  // This is the second dialog's proposal; box_texts stays at one, so the known name brings no new
  // question.
  EXPECT_EQ(user.proposed.back(), "Fahrt1.txt");
  EXPECT_EQ(user.box_texts.size(), 1u);
  EXPECT_EQ(folder.Read("Fahrt1.txt"), "\tNEWER\t\r\n");
  EXPECT_EQ(folder.Read("Fahrt1.BAK"), "\tNEW\t\r\n");
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(FahrtRecorderTest, SavingABackupFileUnderItsOwnNameKeepsIt) {
  ScopedScriptedDialogs dialogs;
  folder.Write("Fahrt1.BAK", "OLD\r\n");
  window->SetScript({"NEW"});
  // The chosen name is the backup's own name, so the file is replaced without a separate backup
  // and the folder still holds one file.
  dialogs.script.inputs.push_back(folder / "Fahrt1.BAK");
  dialogs.script.answers.push_back(MsgResult::Yes);
  window->ToolButtonSAVEClick();
  EXPECT_EQ(folder.Read("Fahrt1.BAK"), "\tNEW\t\r\n");
  EXPECT_EQ(folder.Count(), 1u);
  EXPECT_EQ(window->windowTitle(), "(1) Fahrt1.BAK");
}

TEST_F(FahrtRecorderTest, ASaveThatFailsKeepsFileNameAndCaption) {
  ScopedScriptedDialogs dialogs;
  // The missing folder makes the write fail, which gives one log entry.
  dialogs.script.inputs.push_back(folder / "no-such-folder/Fahrt.txt");
  window->ToolButtonSAVEClick();
  EXPECT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(window->FileName, "");
  EXPECT_EQ(window->windowTitle(), TfrmFahrtRecorder::kCaption);
}

TEST_F(FahrtRecorderTest, TheSignalTimerFileTakesItsTickFromTheModel) {
  // The model names signal.TXT as its signal timer file and gives it Timer=5.
  folder.Write("Modell1.ini", "[SignalTimer]\r\nSTFileName=signal.TXT\r\nTimer=5\r\n");
  owner.dispatcher.SignalTimer->LoadFromIni(folder / "Modell1.ini");
  folder.Write("Signal.txt", "END\r\n");
  folder.Write("Fahrt.txt", "END\r\n");
  window->LoadScript(folder / "Fahrt.txt");
  // An ordinary timetable keeps the 500 ms interval.
  EXPECT_EQ(window->Timer1->interval(), 500);
  window->LoadScript(folder / "Signal.txt");
  // Signal.txt matches the model's signal.TXT although the case differs, and takes the model's
  // tick; loading does not start the timer.
  EXPECT_EQ(window->Timer1->interval(), 10);
  EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(FahrtRecorderTest, FirstShowNumbersTheCaptionAndLearnsTheExternalCommands) {
  // Before its first show the pane holds a 28-line example script.
  EXPECT_EQ(window->Memo1->toPlainText().split('\n').size(), 28);  // the example script
  TRS485IFC* ifc = owner.dispatcher.ModulsList->AddInterface("TRS485IFC")->Interface;
  owner.dispatcher.ModulsList->AddModule("TDUN01", ifc, 0x21);
  window->show();
  EXPECT_TRUE(window->Activated());
  // Showing numbers the caption and fills the pane with the external commands that the interface
  // and the module at $21 offer.
  EXPECT_EQ(window->windowTitle(), "(1) Travon Fahrtrecorder V1.0");
  const QString pane = window->Memo1->toPlainText();
  EXPECT_TRUE(pane.startsWith("Verfügbare externe Methoden: \n!FREECMD=BUSIFC\n!FAHRSTUFE=BUSIFC")) << pane.toStdString();
  EXPECT_TRUE(pane.endsWith("?FREIGEBEN=DISPATCHER"));
  window->hide();
  // A second show must not number the caption again.
  window->show();
  EXPECT_EQ(window->windowTitle(), "(1) Travon Fahrtrecorder V1.0");

  window->SetScript({"LET S = ?FAHRSTUFE(0,$21,2)", "!FAHRSTUFE(0,$21,2,VL)", "LET S = ?FAHRSTUFE(0,$21,2)"});
  for (int i = 0; i < 3; ++i) window->ToolButtonSTEPClick();
  EXPECT_EQ(*window->Script().LocalVars().Find("S"), "-18");
  EXPECT_TRUE(window->MemoVars->toPlainText().endsWith("S=-18"));
  EXPECT_EQ(window->StatusPanels[0]->text(), "4");
}

TEST_F(FahrtRecorderTest, StopClearsTheReturnStackAndPauseKeepsIt) {
  window->SetScript({"GOSUB A", "END", ":A WAIT 10", "RETURN"});
  // Running starts Timer1 and leaves RUN checked.
  window->PressRun();
  EXPECT_TRUE(window->Timer1->isActive());
  EXPECT_TRUE(window->ToolButtonRUN->isChecked());
  window->ToolButtonSTEPClick();
  // GOSUB pushes one return address, and WAIT 10 starts the countdown shown on btnCounterStop.
  window->ToolButtonSTEPClick();
  ASSERT_EQ(window->Script().ReturnStack().size(), 1u);
  EXPECT_EQ(window->btnCounterStop->text(), "10");
  EXPECT_TRUE(window->btnCounterStop->isEnabled());
  EXPECT_TRUE(window->Counter1->isActive());

  window->PressPause();
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_EQ(window->Script().ReturnStack().size(), 1u);
  // Pause stops the countdown and resets its button to 0, but keeps the return stack.
  EXPECT_EQ(window->btnCounterStop->text(), "0");
  EXPECT_FALSE(window->btnCounterStop->isEnabled());
  EXPECT_FALSE(window->Counter1->isActive());
  EXPECT_TRUE(window->ToolButtonPAUSE->isChecked());

  window->PressStop();
  EXPECT_TRUE(window->Script().ReturnStack().empty());
  EXPECT_TRUE(window->ToolButtonSTOP->isChecked());
  // Stop empties the return stack but leaves the counter at the WAIT line.
  EXPECT_EQ(window->Script().PC(), 2);  // the program counter stays
}

TEST_F(FahrtRecorderTest, TimerTimeRetimesARunningTimetableAndLeavesAStoppedOneStopped) {
  window->SetScript({"LET TIMERTIME = 200", "LET TIMERTIME = 40", "END"});
  // A TIMERTIME set while stopped changes the interval without starting the timer.
  window->ToolButtonSTEPClick();
  EXPECT_EQ(window->Timer1->interval(), 200);
  EXPECT_FALSE(window->Timer1->isActive());
  window->PressRun();
  window->ToolButtonSTEPClick();
  EXPECT_EQ(window->Timer1->interval(), 40);
  EXPECT_TRUE(window->Timer1->isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Script().PC() == 2; }, 2000));
}

TEST_F(FahrtRecorderTest, RecordingInsertsBeforeTheCurrentLine) {
  window->SetScript({"LINE1", "LINE2", "LINE3"});
  // Row 1 becomes the current line; the column plays no part.
  window->StringGrid1->cellClicked(1, 3);  // line 2 becomes the current line
  window->ToolButtonRECORD->setChecked(true);
  window->ToolButtonRECORDClick();
  ASSERT_TRUE(owner.on_record);
  owner.on_record("\t!TRIGGERN(0,$22,5)");
  // Text that is only blanks is not inserted.
  owner.on_record("   ");  // nothing
  // Text with CRLF inside is inserted as three separate lines; the label ":M_12" later shows in
  // its own column.
  owner.on_record(":M_12\tLET GBM = ?GBM(0,$21,2)\r\n\tIF GBM = 0 THEN \r\n\tGOTO M_12");
  owner.on_record("\t!FAHRSTUFE(0,$0A,3,14)");
  const std::vector<std::string> expected = {"\tLINE1\t", "\t!TRIGGERN(0,$22,5)", ":M_12\tLET GBM = ?GBM(0,$21,2)",
                                             "\tIF GBM = 0 THEN ", "\tGOTO M_12", "\t!FAHRSTUFE(0,$0A,3,14)",
                                             "\tLINE2\t", "\tLINE3\t"};
  EXPECT_EQ(window->Script().Script(), expected);
  // Five lines were inserted before the current line, so it moves from 1 to 6, shown 1-based as 7.
  EXPECT_EQ(window->Script().PC(), 6);
  EXPECT_EQ(Mark(6), ">>");
  EXPECT_EQ(Row(6), (std::vector<std::string>{"", "LINE2", ""}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{":M_12", "LET GBM = ?GBM(0,$21,2)", ""}));
  EXPECT_EQ(GridCell(window->StringGrid1, 1, 7), "8");
  EXPECT_EQ(window->StatusPanels[0]->text(), "7");

  // Stop releases RECORD, so RecordLine below adds nothing and the script keeps its 8 lines.
  window->PressStop();  // RECORD no longer down: nothing is recorded
  window->RecordLine("\tLOST");
  EXPECT_EQ(window->Script().LineCount(), 8);
}

TEST_F(FahrtRecorderTest, RunInASecondWindowEndsTheFirstWindowsRecording) {
  auto second = owner.Make(2);
  window->ToolButtonRECORD->setChecked(true);
  window->ToolButtonRECORDClick();
  ASSERT_TRUE(owner.on_record);
  second->PressRun();
  // The second window's Run clears the first window's hook but leaves that window's RECORD button
  // down.
  EXPECT_FALSE(owner.on_record);
  EXPECT_TRUE(window->ToolButtonRECORD->isChecked());  // stays down until its own buttons are used

  // A hook not set by a recording window survives the second window's Stop.
  owner.on_record = [](const std::string&) {};  // someone else's hook is left alone
  second->PressStop();
  EXPECT_TRUE(owner.on_record);
}

TEST_F(FahrtRecorderTest, GridEditingClicksAndThePopUpMenu) {
  window->SetScript({"L1", "L2", "L3", "L4", "L5", "L6"});
  window->StringGrid1->cellClicked(4, 2);
  EXPECT_EQ(window->Script().PC(), 4);
  EXPECT_EQ(Mark(4), ">>");
  // A step on an unknown word does not advance the counter.
  window->ToolButtonSTEPClick();  // L5 is an unknown word: it stays
  EXPECT_EQ(window->Script().PC(), 4);

  window->StringGrid1->setRowCount(9);
  // Editing row 8 fills the script up to 9 lines, pads row 7 with empty fields and adds a spare
  // row, which gives 10 rows.
  SetGridCell(window->StringGrid1, 3, 8, "GOTO X");
  EXPECT_EQ(window->Script().LineCount(), 9);
  EXPECT_EQ(window->Script().Script()[7], "\t\t\t");
  EXPECT_EQ(window->Script().Script()[8], "\tGOTO X\t\t");
  EXPECT_EQ(window->StringGrid1->rowCount(), 10);

  window->InsertRowAt(1);
  EXPECT_EQ(window->Script().Script()[1], "\t\t");
  EXPECT_EQ(Row(2), (std::vector<std::string>{"", "L2", ""}));
  // Inserting above the current line clears the mark until the next step.
  EXPECT_EQ(Mark(4), "");  // the mark is gone until the next step
  window->DeleteRowAt(0);
  EXPECT_EQ(window->Script().Script()[0], "\t\t");
  EXPECT_EQ(Row(1), (std::vector<std::string>{"", "L2", ""}));
  // After L1 is deleted, the inserted empty line is row 0 and is numbered 1.
  EXPECT_EQ(GridCell(window->StringGrid1, 1, 0), "1");

  window->ClearAll();
  EXPECT_EQ(window->Script().Script(), std::vector<std::string>{"\t\t"});
  EXPECT_EQ(window->StatusPanels[0]->text(), "1");
  // ClearAll leaves one empty line plus the spare row.
  EXPECT_EQ(window->StringGrid1->rowCount(), 2);
}

TEST_F(FahrtRecorderTest, ClosingANumberedWindowTakesItOffTheListAndFreesItLater) {
  // The unique_ptr gives up ownership, so only the window frees itself; QPointer turns null once
  // the window has been destroyed.
  QPointer<TfrmFahrtRecorder> closing = window.release();
  closing->show();
  closing->ToolButtonRECORD->setChecked(true);
  closing->ToolButtonRECORDClick();
  // Closed from inside one of its own handlers: it must live until that handler has returned.
  QTimer::singleShot(0, closing, [&] {
    closing->close();
    EXPECT_FALSE(closing.isNull());
    // The window must still be alive inside its own handler after close, so Step is called on it
    // here.
    closing->Script().Step();
  });
  // The wait runs the event loop, where the closed window is freed; closing also clears the hook
  // it had set for recording.
  ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 2000));
  EXPECT_EQ(owner.removed.size(), 1u);
  EXPECT_FALSE(owner.on_record);
}

}  // namespace
}  // namespace travon
