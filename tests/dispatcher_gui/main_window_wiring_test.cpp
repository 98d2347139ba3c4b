// The dispatcher windows inside the control program: created hidden at start, shown by the
// menu entry "Dispatcher", following every model load, and gone before the dispatcher.

#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "control/dispatcher_gui/dispatcher_window.h"
#include "control/dispatcher_gui/ga_user_window.h"
#include "control/gui/quarnel.h"
#include "core/format_settings.h"
#include "dispatcher/dispatcher.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_owner.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

// Fixture owning the main control window; pointers to both dispatcher windows are looked up once
// the windows exist and stay valid until TearDown resets the main window.
class WiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Current format settings are kept so TearDown can restore them after whatever the test
    // changed.
    saved_formats_ = FormatSettings();
    window = std::make_unique<TfrmQuarnel>();
    window->ShutdownPause = 0ms;
    window->DestroyPause = 0ms;
    // Windows must be created before the lookups below; findChild yields null for a window not
    // parented to the main window, which the first test asserts against.
    window->CreateDispatcherWindows();
    dispatcher_window = window->findChild<TfrmDispatcher*>();
    user_window = window->findChild<TfrmGAUser*>();
  }
  void TearDown() override {
    // The main window, and with it both child windows, goes before the formats are restored.
    window.reset();
    ApplyFormatSettings(saved_formats_);
  }

  // A model without interfaces: its track sections and its track users.
  std::string WriteModel(const std::string& name, int sections, const std::string& users) {
    // Writes INI, GA1 and USR; GA1 gets one row per section, ID i and GANr 10+i, so sections = 2
    // gives rows "1\t11" and "2\t12".
    folder.Write(name + ".INI", "[Modell]\r\nName=" + name + "\r\n");
    std::string ga1 = "GN_GAs; Gleisnetz, Gleisabschnitte\r\nID\tGANr\r\nInteger\tInteger\r\n";
    for (int i = 1; i <= sections; ++i) ga1 += std::to_string(i) + "\t" + std::to_string(10 + i) + "\r\n";
    folder.Write(name + ".GA1", ga1);
    // The users are appended verbatim, so each caller's line must end in "\r\n".
    folder.Write(name + ".USR", "GAUser\r\nID\r\nInteger\r\n" + users);
    return folder / (name + ".INI");
  }
  // Top-level items only, in tree order; nested items are not read.
  static std::vector<std::string> Texts(QTreeWidget* tree, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) texts.push_back(tree->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder folder;
  std::unique_ptr<TfrmQuarnel> window;
  TfrmDispatcher* dispatcher_window = nullptr;
  TfrmGAUser* user_window = nullptr;

 private:
  TFormatSettings saved_formats_;
};

TEST_F(WiringTest, TheMenuShowsTheDispatcherWindowAndLoadsReachBothWindows) {
  ASSERT_NE(dispatcher_window, nullptr);
  ASSERT_NE(user_window, nullptr);
  EXPECT_FALSE(dispatcher_window->isVisible());
  EXPECT_FALSE(user_window->isVisible());

  window->LoadModell(WriteModel("Erste", 2, "1000\t1000\t0\t0\t0\t\tPersonenzug\r\n"));
  window->mnuShowDispatcher1->trigger();
  ASSERT_TRUE(dispatcher_window->isVisible());
  EXPECT_TRUE(dispatcher_window->Timer1->isActive());
  EXPECT_EQ(Texts(dispatcher_window->VST1, 2), std::vector<std::string>{"Personenzug"});
  // One row more than the model's sections: 2 sections give 3 rows, and 3 give 4 below.
  EXPECT_EQ(dispatcher_window->sgBestand->rowCount(), 3);

  // Both windows open, a user focused and holding a section: another model comes.
  dispatcher_window->popGAUEdit1Click();
  dispatcher_window->VST1->setCurrentItem(dispatcher_window->VST1->topLevelItem(0));
  ASSERT_TRUE(window->Dispatcher().Anmelden(1000, "11"));
  window->LoadModell(WriteModel("Zweite", 3, "2000\t2000\t0\t0\t0\t\tGueterzug\r\n2001\t2001\t0\t0\t0\t\tLok\r\n"));
  EXPECT_EQ(Texts(dispatcher_window->VST1, 1), (std::vector<std::string>{"2000", "2001"}));
  EXPECT_EQ(Texts(user_window->VST1, 6), (std::vector<std::string>{"Gueterzug", "Lok"}));
  EXPECT_EQ(dispatcher_window->sgBestand->rowCount(), 4);
  // The section held in the first model shows "0" after the reload, so the claim is not carried
  // over.
  EXPECT_EQ(dispatcher_window->sgBestand->item(1, 2)->text(), "0");
  dispatcher_window->Timer1Timer();

  // The dispatcher window saves into the loaded model.
  dispatcher_window->popGAUSaveAllClick();
  // The saved line carries one more tab-separated field than the line written by WriteModel.
  EXPECT_NE(folder.Read("Zweite.USR").find("2001\t2001\t0\t0\t0\t\tLok\t\r\n"), std::string::npos);
  // No dialog messages at any point of the test.
  EXPECT_EQ(dialogs.script.messages, std::vector<std::string>{});
}

TEST_F(WiringTest, BothWindowsStayInFrontOfTheMainWindow) {
  window->mnuShowDispatcher1->trigger();
  dispatcher_window->popGAUEdit1Click();
  ASSERT_TRUE(user_window->isVisible());
  // An empty text from OwnerProblem means the window is owned so that it stays in front.
  EXPECT_EQ(testing::OwnerProblem(dispatcher_window, window.get()), "");
  EXPECT_EQ(testing::OwnerProblem(user_window, window.get()), "");
}

}  // namespace
}  // namespace travon
