// The configuration program's main window makes and shows the dialog of each card class.

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include "bus/moduls_list.h"
#include "config/dialogs/frm_dummy.h"
#include "config/dialogs/frm_dun01.h"
#include "config/dialogs/frm_orb485.h"
#include "config/dialogs/frm_vex01.h"
#include "config/dialogs/frm_vex02.h"
#include "config/window/config_window.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_owner.h"

namespace travon {
namespace {

// Kept as a plain function pointer in each row, so one table can hold the dialog class expected
// for every card class.
template <typename Dialog>
bool Is(TCardDialog* dialog) {
  return dynamic_cast<Dialog*>(dialog) != nullptr;
}

TEST(DialogsFromTree, EveryCardClassOpensItsDialogOwnedByTheWindowAndBoundToTheCard) {
  test::TempFolder folder;
  travon::testing::ScopedScriptedDialogs dialogs;
  TfrmQuarnelConfig window;
  window.ProgramFolder = folder.Path();
  window.ShutdownPause = std::chrono::milliseconds(0);
  // Activated as on the window's first showing; the assertion below requires that afterwards the
  // list holds an interface at index 0 for the cards.
  window.FormActivate();
  TRS485IFC* ifc = window.ModuleList().GetInterface(0);
  ASSERT_NE(ifc, nullptr);

  struct Row {
    const char* class_name;
    int address;
    bool (*is_expected)(TCardDialog*);
  };
  // Each row gives a card class, a distinct address on that interface and the dialog type its
  // dialog must have.
  const Row rows[] = {{"TDUN01", 0x21, &Is<TfrmDun01>},   {"TVEX01", 0x22, &Is<TfrmVex01>},
                      {"TVEX02", 0x36, &Is<TfrmVex02>},   {"TIFCPORTS", 0x01, &Is<TfrmOrb485>},
                      {"TRS485Dummy", 0x40, &Is<TfrmDummy>}};
  // QPointer becomes null once its dialog is deleted, which lets the end tell a freed dialog from
  // a kept one.
  std::vector<QPointer<TCardDialog>> made;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.class_name);
    TModulsItem* item = window.ModuleList().AddModule(row.class_name, ifc, row.address);
    ASSERT_NE(item, nullptr);
    // The dialog comes back hidden; only ShowModuleDialog below makes it visible.
    TCardDialog* dialog = window.CreateModuleDialog(item);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(row.is_expected(dialog));
    EXPECT_EQ(dialog->Module(), item->Module);
    EXPECT_FALSE(dialog->isVisible());  // made hidden
    window.ShowModuleDialog(item);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isWindow());
    // A window of the configuration window: kept in front of it.
    EXPECT_EQ(travon::testing::OwnerProblem(dialog, &window), "");
    made.emplace_back(dialog);
  }

  // Removing a card entry closes its dialog for good.
  TModulsItem* first = window.ModuleList().FindModuleItem(made[0]->Module());
  window.ModuleList().RemoveItem(first);
  // The dialog is freed by deferred delete, so posted DeferredDelete events are sent before
  // checking.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(made[0].isNull());
  // Only the removed entry's dialog goes; the second card's dialog must survive.
  EXPECT_FALSE(made[1].isNull());
}

}  // namespace
}  // namespace travon
