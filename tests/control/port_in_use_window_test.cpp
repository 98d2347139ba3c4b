// TravonMain leaves a terminal that another program uses alone: a click on "Getrennt" does not
// connect a model whose interfaces name such terminals, the log pane says who uses each, and not
// one byte nor any line setting reaches them.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/gui/quarnel.h"
#include "core/format_settings.h"
#include "core/main_thread.h"
#include "tests/control/control_model.h"
#include "tests/support/card_simulator.h"
#include "tests/support/fake_proc.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/simulated_cards.h"
#include "tests/support/terminal_user.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

// TravonMain's window, shown, with the model its first open dialog is given loaded; null when the
// model did not load.
std::unique_ptr<TfrmQuarnel> ShowWithModel(testing::ScopedScriptedDialogs& dialogs, const std::string& ini) {
  auto window = std::make_unique<TfrmQuarnel>();
  window->ShutdownPause = 0ms;
  window->DestroyPause = 0ms;
  dialogs.script.inputs.push_back(ini);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get()) || !test::WaitUntil([&] { return window->Timer1->isActive(); }, 10s))
    return nullptr;
  return window;
}

TEST(PortInUseWindowTest, TravonMainDoesNotConnectToATerminalInUse) {
  const TFormatSettings saved_formats = FormatSettings();
  testing::ScopedScriptedDialogs dialogs;
  test::PseudoTerminal shell, monitor;
  const test::TerminalUser session_leader(shell.Name(), test::TerminalUser::ControllingTerminal);
  const test::TerminalUser holder(monitor.Name(), test::TerminalUser::HoldsOpen);
  const std::string shell_settings = shell.Settings(), monitor_settings = monitor.Settings();
  test::ControlModel model;
  const std::string link = model.Folder() / "travon.bus";  // a simulator's link, left behind
  std::filesystem::create_symlink(shell.Name(), link);
  model.AddInterface(link, {{"TDUN01", 0x20}});
  model.AddInterface(monitor.Name(), {{"TIFCPORTS", 0x21}});
  model.Write();

  {
    const std::unique_ptr<TfrmQuarnel> window = ShowWithModel(dialogs, model.IniPath());
    ASSERT_NE(window, nullptr) << "the model was not loaded";
    ASSERT_EQ(window->PanelText(0), "Getrennt");
    QTest::mouseClick(window->StatusPanels[0], Qt::LeftButton);
    ProcessMessagesFor(100ms);
    EXPECT_EQ(window->PanelText(1).toStdString(), link + ";" + monitor.Name() + ";") << "both were tried";
    EXPECT_EQ(window->PanelText(0), "Getrennt");
    EXPECT_FALSE(window->AnyInterfaceActive());
    const std::string log = window->Memo1->toPlainText().toStdString();
    EXPECT_NE(log.find(link + " (" + shell.Name() + ") is in use by sleep (pid " +
                       std::to_string(session_leader.Pid()) + ")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(monitor.Name() + " is in use by sleep (pid " + std::to_string(holder.Pid()) + ")"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(shell.Written(), "");
  EXPECT_EQ(monitor.Written(), "");
  EXPECT_EQ(shell.Settings(), shell_settings);
  EXPECT_EQ(monitor.Settings(), monitor_settings);
  ApplyFormatSettings(saved_formats);
}

// A process that the look cannot read (it ended between the open and the read of its entry) stops
// no connection: the interface on a free terminal connects, and the one on a shell's terminal is
// still refused with the shell's name.
TEST(PortInUseWindowTest, TravonMainConnectsWhileAProcessCannotBeRead) {
  const TFormatSettings saved_formats = FormatSettings();
  testing::ScopedScriptedDialogs dialogs;
  test::CardSimulator sim;
  sim.SetCard(0x20, std::make_shared<test::SimulatedDun01>());
  test::PseudoTerminal shell;
  test::ControlModel model;
  model.AddInterface(sim.PortName(), {{"TDUN01", 0x20}});
  model.AddInterface(shell.Name(), {{"TIFCPORTS", 0x21}});
  model.Write();
  const test::FakeProcFolder proc(model.Folder() / "proc");
  const pid_t shell_pid = proc.AmongUnreadable({4240, 4241, 4242, 4243, 4244});
  proc.AddProcess(shell_pid, "login sh", shell.Name());

  {
    const std::unique_ptr<TfrmQuarnel> window = ShowWithModel(dialogs, model.IniPath());
    ASSERT_NE(window, nullptr) << "the model was not loaded";
    for (int i = 0; i < window->ModulsList().InterfaceCount(); ++i) {
      window->ModulsList().GetInterface(i)->BusMaster->Port.Folders.Proc = proc.Path();
    }
    ASSERT_EQ(window->PanelText(0), "Getrennt");
    QTest::mouseClick(window->StatusPanels[0], Qt::LeftButton);
    EXPECT_TRUE(test::WaitUntil([&] { return window->PanelText(0) == "Verbunden"; }, 10s));
    EXPECT_TRUE(window->ModulsList().GetInterface(0)->GetActive());
    EXPECT_FALSE(window->ModulsList().GetInterface(1)->GetActive());
    EXPECT_TRUE(sim.WaitForFrames(1)) << "the card on the free terminal is polled";
    const std::string log = window->Memo1->toPlainText().toStdString();
    const std::string refusal = shell.Name() + " is in use by login sh (pid " + std::to_string(shell_pid) + ")";
    EXPECT_NE(log.find(refusal), std::string::npos) << log;
    EXPECT_EQ(log.find("error reading"), std::string::npos) << log;
  }
  EXPECT_EQ(shell.Written(), "");
  ApplyFormatSettings(saved_formats);
}

}  // namespace
}  // namespace travon
