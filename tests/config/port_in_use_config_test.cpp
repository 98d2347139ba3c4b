// TravonConfig leaves a terminal that another program uses alone: the model's port is not offered
// while it is in use, and a port that was free when the list was filled but is in use by the time
// "Connect" is ticked is refused with the name of the program that uses it. Not one byte nor any
// line setting reaches the terminal. The log pane names the program that keeps the model's port out
// of the list.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bus/rs485_ifc.h"
#include "config/window/config_window.h"
#include "core/main_thread.h"
#include "tests/support/card_simulator.h"
#include "tests/support/fake_proc.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/simulated_cards.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_user.h"
#include "tests/support/wait_until.h"

namespace travon {
namespace {

namespace fs = std::filesystem;

std::string ModelOnPort(const std::string& port) {
  return "[]\r\nVersion=Quarnel 1.1\r\n[Modell]\r\nName=M\r\n[Settings_IFK0]\r\nClassName=TSer485BusIFC\r\nCom=" + port +
         "\r\nBaud=9600\r\nModulCount=0\r\nIFCNr=0\r\n";
}

// TravonConfig at its first start, with a model M.INI beside it whose interface names a link to a
// terminal of the test's own.
class PortInUseConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"sys", "dev", "run"}) fs::create_directories(folder / sub);
    fs::permissions(folder / "run", fs::perms::owner_all);
    fs::create_symlink(shell.Name(), link);
    settings = shell.Settings();
    window = std::make_unique<TfrmQuarnelConfig>();
    window->ProgramFolder = folder.Path();
    window->ShutdownPause = std::chrono::milliseconds(0);
    window->PortFolders = {folder / "sys", folder / "dev", {folder / "run"}};
    window->show();
    window->FormActivate();
  }

  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder folder;
  test::PseudoTerminal shell;
  const std::string link = folder / "travon.bus";
  std::string settings;  // the terminal's line settings before the program started
  std::unique_ptr<TfrmQuarnelConfig> window;
};

TEST_F(PortInUseConfigTest, TravonConfigNeitherOffersNorConnectsATerminalInUse) {
  folder.Write("M.INI", ModelOnPort(link));

  std::optional<test::TerminalUser> user;
  {
    // In use when the model is loaded: the model's port is not offered, and cannot be connected.
    user.emplace(shell.Name(), test::TerminalUser::ControllingTerminal);
    window->LoadModell(folder / "M.INI");
    EXPECT_EQ(window->cboPort->findText(QString::fromStdString(link)), -1);
    EXPECT_FALSE(window->chbConnect->isEnabled());
    user.reset();
  }
  // Free when the model is loaded, in use by the time "Connect" is pressed.
  window->LoadModell(folder / "M.INI");
  ASSERT_NE(window->cboPort->findText(QString::fromStdString(link)), -1);
  ASSERT_EQ(window->cboPort->currentText().toStdString(), link);
  ASSERT_TRUE(window->chbConnect->isEnabled());
  user.emplace(shell.Name(), test::TerminalUser::HoldsOpen);
  dialogs.script.messages.clear();
  window->chbConnect->setFocus();
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  EXPECT_FALSE(window->chbConnect->isChecked());
  EXPECT_FALSE(window->ModuleList().GetInterface(0)->GetActive());
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_EQ(dialogs.script.messages[0], "Die Schnittstelle " + link + " lässt sich nicht öffnen: " + link + " (" +
                                            shell.Name() + ") is in use by sleep (pid " +
                                            std::to_string(user->Pid()) + ").");
  // The test box has no port to write to.
  window->edSenden->selectAll();
  QTest::keyClicks(window->edSenden, "?30020000");
  QTest::keyClick(window->edSenden, Qt::Key_Return);
  ProcessMessagesFor(std::chrono::milliseconds(100));
  window.reset();
  EXPECT_EQ(shell.Written(), "");
  EXPECT_EQ(shell.Settings(), settings);
}

// The model's own port, left out of the list because another program uses it, is named in the
// log pane with that program, once each time the list is filled (here by two opens of a model
// whose two interfaces name that port).
TEST_F(PortInUseConfigTest, TheLogNamesTheProgramThatUsesTheModelsOwnPort) {
  folder.Write("M.INI", ModelOnPort(link) +
                            "[Settings_IFK1]\r\nClassName=TSer485BusIFC\r\nCom=" + link +
                            "\r\nBaud=9600\r\nModulCount=0\r\nIFCNr=1\r\n");
  ASSERT_EQ(window->Memo1->toPlainText(), "");
  const test::TerminalUser user(shell.Name(), test::TerminalUser::ControllingTerminal);
  const std::string use = link + " (" + shell.Name() + ") is in use by sleep (pid " + std::to_string(user.Pid()) + ")";
  for (int open = 1; open <= 2; ++open) {
    dialogs.script.inputs.push_back(folder / "M.INI");
    QTest::mouseClick(window->ToolBar1->widgetForAction(window->tbtnLoadFromFile), Qt::LeftButton);
    ASSERT_EQ(window->ModuleList().InterfaceCount(), 2);
    EXPECT_EQ(window->cboPort->findText(QString::fromStdString(link)), -1);
    EXPECT_EQ(window->cboPort->currentText(), "-KEIN-");
    // The log's lines; an empty log has none.
    const QStringList lines = window->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), open) << window->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(lines.back().endsWith(QString::fromStdString("| " + use))) << lines.back().toStdString();
  }
}

// A process that the look cannot read (it ended between the open and the read of its entry) is no
// user of any port: TravonConfig's first activation and a later model load fill the tree and the
// port list, and the model's port connects.
TEST(UnreadableProcessConfigTest, TravonConfigFillsItsTreeAndListWhileAProcessCannotBeRead) {
  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder folder;
  for (const char* sub : {"sys", "dev", "run", "Modell1"}) fs::create_directories(folder / sub);
  fs::permissions(folder / "run", fs::perms::owner_all);
  test::CardSimulator first, second;
  second.SetCard(0x30, std::make_shared<test::SimulatedVex02>());
  test::PseudoTerminal shell;
  const test::FakeProcFolder proc(folder / "proc");
  // The program that will hold the model's port is met among processes that cannot be read; its
  // entry stays empty (unreadable as well) until it starts.
  const pid_t monitor = proc.AmongUnreadable({4240, 4241, 4242, 4243, 4244});
  proc.AddProcess(4343, "login sh", shell.Name());
  folder.Write("Modell1/Modell1.INI", ModelOnPort(first.PortName()));
  folder.Write("M.INI", ModelOnPort(second.PortName()));

  auto window = std::make_unique<TfrmQuarnelConfig>();
  window->ProgramFolder = folder.Path();
  window->ShutdownPause = std::chrono::milliseconds(0);
  window->PortFolders = {folder / "sys", folder / "dev", {folder / "run"}, proc.Path()};
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The first activation loads Modell1.
  ASSERT_TRUE(test::WaitUntil([&] { return window->VSTModuls->topLevelItemCount() == 1; }, std::chrono::seconds(10)))
      << window->Memo1->toPlainText().toStdString();
  EXPECT_EQ(window->VSTModuls->topLevelItem(0)->text(0).toStdString(), "IFC(0) ");
  EXPECT_EQ(window->cboPort->currentText().toStdString(), first.PortName());

  // "Öffnen" on the tool bar loads another model.
  dialogs.script.inputs.push_back(folder / "M.INI");
  QToolBar* tools = window->findChild<QToolBar*>();
  ASSERT_NE(tools, nullptr);
  QWidget* open = tools->widgetForAction(window->tbtnLoadFromFile);
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(open, Qt::LeftButton);
  ASSERT_TRUE(test::WaitUntil([&] { return window->cboPort->currentText().toStdString() == second.PortName(); },
                              std::chrono::seconds(10)))
      << window->Memo1->toPlainText().toStdString();
  ASSERT_EQ(window->VSTModuls->topLevelItemCount(), 1);
  EXPECT_EQ(window->cboPort->findText(QString::fromStdString(first.PortName())), -1) << "Modell1's port has gone";
  EXPECT_EQ(window->cboPort->findText(QString::fromStdString(shell.Name())), -1);

  // "Connect" opens the port with the same look: refused while a program uses the terminal,
  // connected once it has gone; the card then answers the test box.
  ASSERT_TRUE(window->chbConnect->isEnabled());
  proc.AddProcess(monitor, "minicom", second.PortName());
  dialogs.script.messages.clear();
  window->chbConnect->setFocus();
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  EXPECT_FALSE(window->ModuleList().GetInterface(0)->GetActive());
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_EQ(dialogs.script.messages[0], "Die Schnittstelle " + second.PortName() + " lässt sich nicht öffnen: " +
                                            second.PortName() + " is in use by minicom (pid " +
                                            std::to_string(monitor) + ").");
  proc.Remove(monitor);
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  ASSERT_TRUE(window->ModuleList().GetInterface(0)->GetActive());
  window->edSenden->selectAll();
  QTest::keyClicks(window->edSenden, "?30010000");
  QTest::keyClick(window->edSenden, Qt::Key_Return);
  ASSERT_TRUE(test::WaitUntil([&] { return !window->Memo2->toPlainText().isEmpty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(window->Memo2->toPlainText().toStdString().rfind("?30010000 --> #3001[VEX02", 0), 0u)
      << window->Memo2->toPlainText().toStdString();
  EXPECT_EQ(window->Memo1->toPlainText().toStdString().find("error reading"), std::string::npos)
      << window->Memo1->toPlainText().toStdString();
  window.reset();
  EXPECT_EQ(shell.Written(), "");
}

}  // namespace
}  // namespace travon
