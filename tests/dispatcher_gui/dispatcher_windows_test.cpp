// The dispatcher window and the track-user window on a fixture model: reserving and releasing
// by hand with every message, adding, renumbering, renaming, deleting and saving track users,
// and windows that stay sound while the model under them is loaded again.

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "control/dispatcher_gui/dispatcher_window.h"
#include "control/dispatcher_gui/ga_user_window.h"
#include "core/track_network.h"
#include "dispatcher/dispatcher.h"
#include "tests/support/error_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// Title, field names and types of the .USR table, with the umlaut as byte 0xFC. WriteModel puts
// them before every user table, and the save test expects them back byte for byte.
const char kTitle[] = "GAUser; Gleisbenutzer (Z\xFCge,Fahrzeuge)\r\n"
                      "ID\tUserNr\tUserTyp\tDir\tIDTFZ\tGANrs\tCaption\tDescription\r\n"
                      "Integer\tInteger\tInteger\tInteger\tInteger\tString\tString[64]\tString[255]\r\n";

class DispatcherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dispatcher must point at the network before the model is loaded.
    dispatcher.GleisNetz = &net;
    WriteModel("Anlage", {5, 6, 7}, "1000\t1000\t0\t1\t0\t5,6\tPersonenzug\tTriebwagen\r\n"
                                    "1001\t1001\t2\t0\t7\t\tG\xFCterzug\tDampflok\r\n");
    LoadModel("Anlage");
    // The users window is created first because the dispatcher window keeps a pointer to it.
    users_window = std::make_unique<TfrmGAUser>(dispatcher);
    window = std::make_unique<TfrmDispatcher>(dispatcher, users_window.get());
    // Activation fills the grid and the user tree and starts the refresh timer, which the first
    // test checks.
    window->FormActivate();
  }
  void TearDown() override {
    // Every error report a test did not consume and clear fails that test.
    for (const std::string& text : errors.Texts()) ADD_FAILURE() << "unexpected report: " << text;
  }

  void WriteModel(const std::string& name, const std::vector<int>& sections, const std::string& users) {
    folder.Write(name + ".INI", "[Modell]\r\nName=" + name + "\r\n");
    // One section record per listed section, with IDs counted from 1.
    std::string ga1 = "GN_GAs; Gleisnetz, Gleisabschnitte\r\nID\tGANr\tGLNr\tCaption\tDescription\r\n"
                      "Integer\tInteger\tInteger\tString[64]\tString[255]\r\n";
    for (std::size_t i = 0; i < sections.size(); ++i)
      ga1 += std::to_string(i + 1) + "\t" + std::to_string(sections[i]) + "\t0\tGA\t\r\n";
    folder.Write(name + ".GA1", ga1);
    folder.Write(name + ".USR", kTitle + users);
  }
  // What the main window's model load does with the dispatcher.
  void LoadModel(const std::string& name) {
    dispatcher.SetModelPath(folder.Path());
    dispatcher.SetModelName(name);
    net.LoadFromFile(folder / (name + ".*"));
    // The users and the reservation table are loaded after the network, because the table is built
    // from net.GAs.
    dispatcher.GAUsers->LoadFromFile(folder / (name + ".USR"));
    dispatcher.Bestand->InitFromGAs(net.GAs);
  }

  // Finds the top-level node whose number column shows the user number, or null if there is none.
  QTreeWidgetItem* Node(int user_nr) const {
    for (int i = 0; i < window->VST1->topLevelItemCount(); ++i)
      if (window->VST1->topLevelItem(i)->text(1) == QString::number(user_nr)) return window->VST1->topLevelItem(i);
    return nullptr;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < window->VST1->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* n = window->VST1->topLevelItem(i);
      // An icon in column 0 is written as "* ", marking a user who holds a section.
      rows.push_back((n->icon(0).isNull() ? "" : "* ") + n->text(1).toStdString() + " " + n->text(2).toStdString());
    }
    return rows;
  }
  std::vector<std::string> Messages() {
    // The messages are moved out and the source cleared, so each check sees only the messages
    // since the last call.
    std::vector<std::string> m = std::move(dialogs.script.messages);
    dialogs.script.messages.clear();
    return m;
  }
  void Reserve(const std::string& user, const std::string& sections) {
    window->Edit1->setText(QString::fromStdString(user));
    window->Edit2->setText(QString::fromStdString(sections));
    // Types the user and the sections into the edits and presses the button, as an operator would.
    window->btnAnmeldenClick();
  }
  void Release(const std::string& user, const std::string& sections) {
    window->Edit1->setText(QString::fromStdString(user));
    window->Edit2->setText(QString::fromStdString(sections));
    window->btnAbmeldenClick();
  }
  using Grid = std::vector<std::vector<std::string>>;
  Grid GridTexts() const {
    Grid rows;
    for (int r = 0; r < window->sgBestand->rowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < 3; ++c) {
        const QTableWidgetItem* item = window->sgBestand->item(r, c);
        // A cell without an item reads as empty text.
        rows.back().push_back(item ? item->text().toStdString() : "");
      }
    }
    return rows;
  }

  test::ErrorLog errors;
  test::TempFolder folder;
  // Message boxes are scripted, so their texts are recorded instead of blocking the test.
  testing::ScopedScriptedDialogs dialogs;
  TGleisNetz net;
  TBDispatcher dispatcher;
  std::unique_ptr<TfrmGAUser> users_window;
  // Members are destroyed in reverse order, so both windows go before the dispatcher and the
  // network they use, and the dispatcher window goes before the users window it points to.
  std::unique_ptr<TfrmDispatcher> window;
};

TEST_F(DispatcherWindowTest, StartsWithTheDefaultsTheTableAndTheUsers) {
  EXPECT_EQ(window->windowTitle(), "Travon Dispatcher V1.0");
  EXPECT_EQ(window->Edit1->text(), "6000");
  EXPECT_EQ(window->Edit2->text(), "31,32,33");
  EXPECT_TRUE(window->Timer1->isActive());
  EXPECT_EQ(window->Timer1->interval(), 100);
  // The grid has its header plus one free row per section in GA1 order; the tree lists the users
  // by number and caption, and none is starred.
  EXPECT_EQ(GridTexts(), (Grid{{"", "GANr", "User Nr"}, {"", "5", "0"}, {"", "6", "0"}, {"", "7", "0"}}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1000 Personenzug", "1001 Güterzug"}));

  // With the defaults and no user 6000 nothing is reserved.
  window->btnAnmeldenClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unfrei."});

  // Closing stops the refresh; the next activation starts it again.
  window->show();
  // Closing stops the timer.
  window->close();
  EXPECT_FALSE(window->Timer1->isActive());
  window->FormActivate();
  EXPECT_TRUE(window->Timer1->isActive());
}

TEST_F(DispatcherWindowTest, ReservingAndReleasingByHandAnswerWithTheirMessages) {
  struct Case {
    const char* action;  // "+" reserve, "-" release
    const char* user;
    const char* sections;
    std::vector<std::string> messages;
    std::vector<std::string> rows;  // "*" marks a user that holds a section
    std::vector<int> holders;       // of sections 5, 6, 7
  };
  // A user that is not an integer gives "Fehler!", and "$3E9" is hex for 1001. A reservation with
  // one held section, such as 6, is refused as a whole, so 7 stays free. Releasing for an unknown
  // user gives "Parameterfehler!". A successful release shows no message; "-6" frees everything
  // except 6, and a second full release finds nothing to free.
  const Case cases[] = {
      {"+", "abc", "5", {"Fehler!"}, {"1000 Personenzug", "1001 Güterzug"}, {0, 0, 0}},
      {"+", "", "5", {"Fehler!"}, {"1000 Personenzug", "1001 Güterzug"}, {0, 0, 0}},
      {"+", "1000x", "5", {"Fehler!"}, {"1000 Personenzug", "1001 Güterzug"}, {0, 0, 0}},
      {"-", "1.5", "", {"Fehler!"}, {"1000 Personenzug", "1001 Güterzug"}, {0, 0, 0}},
      {"+", "1000", "5,6", {"OK, FREI."}, {"* 1000 Personenzug", "1001 Güterzug"}, {1000, 1000, 0}},
      {"+", "1001", "6,7", {"Unfrei."}, {"* 1000 Personenzug", "1001 Güterzug"}, {1000, 1000, 0}},
      {"+", "$3E9", "7", {"OK, FREI."}, {"* 1000 Personenzug", "* 1001 Güterzug"}, {1000, 1000, 1001}},
      {"-", "4711", "", {"Parameterfehler!"}, {"* 1000 Personenzug", "* 1001 Güterzug"}, {1000, 1000, 1001}},
      {"-", "1000", "-6", {}, {"* 1000 Personenzug", "* 1001 Güterzug"}, {0, 1000, 1001}},
      {"-", "1000", "", {}, {"1000 Personenzug", "* 1001 Güterzug"}, {0, 0, 1001}},
      {"-", "1000", "", {}, {"1000 Personenzug", "* 1001 Güterzug"}, {0, 0, 1001}},
  };
  // Each case acts on the holdings left by the cases before it.
  for (const Case& c : cases) {
    const std::string what = std::string(c.action) + c.user + "(" + c.sections + ")";
    if (*c.action == '+')
      Reserve(c.user, c.sections);
    else
      Release(c.user, c.sections);
    EXPECT_EQ(Messages(), c.messages) << what;
    EXPECT_EQ(Rows(), c.rows) << what;
    EXPECT_EQ((std::vector<int>{dispatcher.Bestand->UserOf(5), dispatcher.Bestand->UserOf(6),
                                dispatcher.Bestand->UserOf(7)}),
              c.holders)
        << what;
  }
  // The grid shows the final holdings only after a timer tick.
  window->Timer1Timer();
  EXPECT_EQ(GridTexts(), (Grid{{"", "GANr", "User Nr"}, {"", "5", "0"}, {"", "6", "0"}, {"", "7", "1001"}}));
}

TEST_F(DispatcherWindowTest, NewUsersTakeTheFirstFreeNumberFrom1000AndAreSelected) {
  // 1000 and 1001 are taken, so the new user gets 1002 as both ID and number, and its node becomes
  // current and selected.
  window->popGAUNeu1Click();
  const TGAUser* user = dispatcher.GAUsers->Items(2);
  EXPECT_EQ(user->ID, 1002);
  EXPECT_EQ(user->GetUserNr(), 1002);
  EXPECT_EQ(user->Caption, "Neuer Gleisbenutzer");
  EXPECT_EQ(dispatcher.GAUsers->NextID, 1002);
  ASSERT_EQ(window->VST1->currentItem(), Node(1002));
  EXPECT_TRUE(Node(1002)->isSelected());
  EXPECT_EQ(Node(1002)->text(2), "Neuer Gleisbenutzer");

  // A gap below is filled first.
  dispatcher.GAUsers->Items(0)->ID = 1500;
  dispatcher.GAUsers->Items(0)->SetUserNr(1500);
  // Renumbering user 1000 to 1500 leaves a gap at 1000; refilling the tree keeps the nodes
  // matching the list.
  window->FillUserTree();
  window->popGAUNeu1Click();
  // The new user is appended as item 3, yet it takes 1000, the gap.
  EXPECT_EQ(dispatcher.GAUsers->Items(3)->ID, 1000);
  EXPECT_EQ(window->VST1->currentItem(), Node(1000));
}

TEST_F(DispatcherWindowTest, RenumberingAndRenamingFollowTheRules) {
  Reserve("1000", "5");
  Messages();
  QTreeWidgetItem* holder = Node(1000);
  QTreeWidgetItem* free_user = Node(1001);
  // A user who holds a section cannot be renumbered, but can still be renamed; column 3 is never
  // editable.
  EXPECT_FALSE(window->VST1Editing(holder, 1));
  EXPECT_TRUE(window->VST1Editing(holder, 2));
  EXPECT_TRUE(window->VST1Editing(free_user, 1));
  EXPECT_FALSE(window->VST1Editing(free_user, 3));

  struct Case {
    QTreeWidgetItem* node;
    int column;
    const char* text;
    const char* message;  // empty: none
    std::vector<std::string> rows;
  };
  // Renumbering a holder is refused, and so is a number already taken. 0, a non-number and a
  // negative number are dropped silently, and the user's own number changes nothing. "$7D1" is
  // 2001. Column 0 ignores text. A tab in a caption is shown as a blank.
  const Case cases[] = {
      {holder, 1, "2000", "Objekt UserNr=1000 ist aufgestellt!", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "1000", "UserNr ist bereits vergeben!", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "0", "", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "Zug", "", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "-3", "", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "1001", "", {"* 1000 Personenzug", "1001 Güterzug"}},
      {free_user, 1, "$7D1", "", {"* 1000 Personenzug", "2001 Güterzug"}},
      {free_user, 0, "x", "", {"* 1000 Personenzug", "2001 Güterzug"}},
      {holder, 2, "ICE;\tSprinter", "", {"* 1000 ICE; Sprinter", "2001 Güterzug"}},
  };
  for (const Case& c : cases) {
    window->VST1NewText(c.node, c.column, QString::fromUtf8(c.text));
    const std::vector<std::string> expected = *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(Messages(), expected) << c.text;
    EXPECT_EQ(Rows(), c.rows) << c.text;
  }
  const TGAUser* renumbered = dispatcher.GAUsers->Items(1);
  EXPECT_EQ(renumbered->ID, 2001);
  // Renumbering changes the ID and the user number together.
  EXPECT_EQ(renumbered->GetUserNr(), 2001);
  // The number typed in the edit is the one the dispatcher finds afterwards.
  window->VST1->setCurrentItem(free_user);
  // A double click copies the focused user's number into the user edit.
  window->VST1NodeDblClick(free_user);
  EXPECT_EQ(window->Edit1->text(), "2001");
  Reserve("2001", "6");
  EXPECT_EQ(Messages(), std::vector<std::string>{"OK, FREI."});
}

TEST_F(DispatcherWindowTest, DeletingAUserWhoHoldsASectionIsRefused) {
  Reserve("1000", "5");
  Messages();
  window->VST1->setCurrentItem(Node(1000));
  // Opening the menu enables Delete because a user is current.
  window->PopupMenu1Popup();
  EXPECT_TRUE(window->popGAUDelete1->isEnabled());
  window->popGAUDelete1Click();
  // A user holding a section is not deleted, and the list keeps both users.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Der Benutzer ist angemeldet!"});
  EXPECT_EQ(dispatcher.GAUsers->Count(), 2);

  window->VST1->setCurrentItem(Node(1001));
  window->popGAUDelete1Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(Rows(), std::vector<std::string>{"* 1000 Personenzug"});
  ASSERT_EQ(dispatcher.GAUsers->Count(), 1);
  EXPECT_EQ(dispatcher.GAUsers->FindByID(1001), nullptr);

  // Without a focused user there is nothing to delete; an empty list has nothing to save.
  window->VST1->setCurrentItem(nullptr);
  window->PopupMenu1Popup();
  EXPECT_FALSE(window->popGAUDelete1->isEnabled());
  // Save stays enabled while the list has users, even with no user focused.
  EXPECT_TRUE(window->popGAUSaveAll->isEnabled());
  Release("1000", "");
  window->VST1->setCurrentItem(Node(1000));
  // Once released, the last user can be deleted, leaving an empty list and Save disabled.
  window->popGAUDelete1Click();
  window->PopupMenu1Popup();
  EXPECT_FALSE(window->popGAUSaveAll->isEnabled());
  EXPECT_EQ(window->VST1->topLevelItemCount(), 0);
}

TEST_F(DispatcherWindowTest, SavingWritesTheTrackUserTableByteForByte) {
  window->VST1NewText(Node(1001), 2, QString::fromUtf8("Güter;zug"));
  window->popGAUNeu1Click();
  window->popGAUSaveAllClick();
  // The ";" typed in a caption is saved as "#59" and the ü as 0xFC, and the new user is appended
  // as the third record.
  EXPECT_EQ(folder.Read("Anlage.USR"), std::string(kTitle) +
                                           "1000\t1000\t0\t1\t0\t5,6\tPersonenzug\tTriebwagen\r\n"
                                           "1001\t1001\t2\t0\t7\t\tG\xFCter#59zug\tDampflok\r\n"
                                           "1002\t1002\t0\t0\t0\t\tNeuer Gleisbenutzer\t\r\n");
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(DispatcherWindowTest, NothingIsSavedWithoutAModel) {
  // A missing path and a missing name are each refused, with one report apiece.
  for (const auto& [path, name] : {std::pair<std::string, std::string>{"", "Anlage"}, {folder.Path(), ""}}) {
    dispatcher.ModelPath = path;
    dispatcher.ModelName = name;
    window->popGAUSaveAllClick();
  }
  ASSERT_EQ(errors.entries.size(), 2u);
  EXPECT_EQ(errors.entries[0].text,
            "TfrmDispatcher.popGAUSaveAllClick: Kein Modell geladen, die Tabelle wird nicht gespeichert.");
  // The reports are cleared, so TearDown does not count them as unexpected.
  errors.entries.clear();
  // No file named only ".USR" was written.
  EXPECT_EQ(folder.Read(".USR"), "");
  EXPECT_EQ(folder.Count(), 3u);  // the fixture's INI, GA1 and USR only
}

TEST_F(DispatcherWindowTest, TheTreeIsNeverRefilledInsideItsEditHandler) {
  Reserve("1000", "5");
  Messages();
  // While the message box is open, the window is activated again and the timer ticks, as a
  // real box's event loop lets them: the nodes the handler works on must stay.
  QTreeWidgetItem* holder = Node(1000);
  QTreeWidgetItem* first_seen = nullptr;
  // Runs while the message box is open, as a real box's event loop would run these handlers.
  dialogs.script.while_message_open = [&] {
    window->FormActivate();
    window->Timer1Timer();
    first_seen = window->VST1->topLevelItem(0);
  };
  window->VST1NewText(holder, 1, "3000");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Objekt UserNr=1000 ist aufgestellt!"});
  EXPECT_EQ(first_seen, holder);
  // The tree is refilled only after the edit handler returns, through a queued event.
  EXPECT_EQ(window->VST1->topLevelItem(0), holder);  // not yet refilled when the handler returns
  // Processing events runs the deferred refill.
  QApplication::processEvents();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"* 1000 Personenzug", "1001 Güterzug"}));
  // The hook is removed so it cannot run in later message boxes.
  dialogs.script.while_message_open = nullptr;
}

TEST_F(DispatcherWindowTest, TheTrackUserWindowShowsEveryFieldReadOnly) {
  EXPECT_EQ(users_window->windowTitle(), "Gleisbenutzer (GAUser.DAT)");
  EXPECT_EQ(users_window->PageControl1->tabText(0), "Übersicht");
  EXPECT_EQ(users_window->PageControl1->tabText(1), "Details");
  window->popGAUEdit1Click();
  ASSERT_TRUE(users_window->isVisible());
  QTreeWidget* tree = users_window->VST1;
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  std::vector<std::string> texts;
  // Every one of the eight columns shows the second user's fields as text.
  for (int col = 0; col < 8; ++col) texts.push_back(tree->topLevelItem(1)->text(col).toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"1001", "1001", "2", "7", "0", "", "Güterzug", "Dampflok"}));
  // No edit triggers are set, so the overview cannot be edited.
  EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Changes made in the dispatcher window show at once.
  window->popGAUNeu1Click();
  // A user added in the dispatcher window appears in the users window at once.
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  users_window->close();
  EXPECT_FALSE(users_window->isVisible());
}

TEST_F(DispatcherWindowTest, LoadingAnotherModelWithBothWindowsOpenReachesNoFreedUser) {
  window->show();
  window->popGAUEdit1Click();
  window->VST1->setCurrentItem(Node(1001));
  Reserve("1001", "7");
  Messages();

  // The main window loads another model: the old users and reservations are freed.
  WriteModel("Zweite", {31, 32}, "3000\t3000\t0\t0\t0\t\tRangierlok\t\r\n");
  // The new model replaces the users and the reservations while both windows still show the old
  // ones.
  LoadModel("Zweite");
  // Before anyone tells the windows, the timer ticks and the operator works on the old rows.
  window->Timer1Timer();
  QApplication::processEvents();
  // After a tick and the queued events, the tree already lists the new model's users.
  EXPECT_EQ(Rows(), std::vector<std::string>{"3000 Rangierlok"});
  // ModelChanged refreshes the grid and the users window for the new model.
  window->ModelChanged();
  EXPECT_EQ(GridTexts(), (Grid{{"", "GANr", "User Nr"}, {"", "31", "0"}, {"", "32", "0"}}));
  ASSERT_EQ(users_window->VST1->topLevelItemCount(), 1);
  EXPECT_EQ(users_window->VST1->topLevelItem(0)->text(6), "Rangierlok");

  // A node kept from before the load stands for a number the new model does not have.
  WriteModel("Dritte", {1}, "");
  LoadModel("Dritte");
  // This node still stands for user 3000, which the third model does not have.
  QTreeWidgetItem* stale = window->VST1->topLevelItem(0);
  // Editing, renaming, copying with a double click and deleting all leave a node with no matching
  // user alone, without any message.
  EXPECT_FALSE(window->VST1Editing(stale, 2));
  window->VST1NewText(stale, 2, "X");
  window->VST1->setCurrentItem(stale);
  window->VST1NodeDblClick(stale);
  EXPECT_EQ(window->Edit1->text(), "");
  window->popGAUDelete1Click();
  window->Timer1Timer();
  QApplication::processEvents();
  // The next tick clears the tree, since the third model has no users.
  EXPECT_EQ(window->VST1->topLevelItemCount(), 0);
  window->ModelChanged();
  EXPECT_EQ(users_window->VST1->topLevelItemCount(), 0);
  EXPECT_EQ(GridTexts(), (Grid{{"", "GANr", "User Nr"}, {"", "1", "0"}}));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace travon
