// TravonConfig opening a model whose last save was killed after its commit record, with a record
// of someone else planted beside it: the open finishes the save, leaves the planted record and
// says both in the log pane.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <string>

#include "config/window/config_window.h"
#include "tests/support/received_model.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace travon {
namespace {

// The model file with that description and that many interfaces, each without a port.
std::string ModelIni(const std::string& description, int interfaces) {
  std::string text = "[]\r\nVersion=Quarnel 1.1\r\n[Modell]\r\nName=Anlage\r\nCaption=Anlage\r\nDescription=" +
                     description + "\r\n";
  for (int i = 0; i < interfaces; ++i) {
    const std::string n = std::to_string(i);
    text += "[Settings_IFK" + n + "]\r\nClassName=TSer485BusIFC\r\nCom=\r\nBaud=9600\r\nModulCount=0\r\nIFCNr=" + n + "\r\n";
  }
  return text;
}

TEST(InterruptedSaveConfigTest, TheOpenFinishesAKilledSaveAndLeavesAPlantedRecord) {
  test::ReceivedModel received;
  received.Write({{"Anlage.INI", ModelIni("Keller", 1)}});
  ASSERT_TRUE(received.Interrupt({{"Anlage.INI", ModelIni("Dachboden", 2)}}));

  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder program_folder;
  auto window = std::make_unique<TfrmQuarnelConfig>();
  window->ProgramFolder = program_folder.Path();
  window->ShutdownPause = std::chrono::milliseconds(0);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));  // the first activation loads Modell1
  ASSERT_EQ(window->ModelName, "Modell1");

  dialogs.script.inputs.push_back(received.Ini());
  QWidget* open_button = window->ToolBar1->widgetForAction(window->tbtnLoadFromFile);
  ASSERT_NE(open_button, nullptr);
  QTest::mouseClick(open_button, Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return window->ModelName == "Anlage" && !window->IsBusy(); }));

  EXPECT_EQ(window->edDescr->text().toStdString(), "Dachboden");
  EXPECT_EQ(window->VSTModuls->topLevelItemCount(), 2);
  received.ExpectFinishedOnDisk();
  received.ExpectReported(window->Memo1->toPlainText().toStdString());
}

}  // namespace
}  // namespace travon
