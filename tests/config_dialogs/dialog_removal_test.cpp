// Dialogs whose card entry is removed from the card list: while shown, while "Load EEPROM" waits,
// and while any handler runs. Nothing the card or a timer does afterwards reaches the dialog.

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

#include "bus/bus_master.h"
#include "bus/dun01.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "bus/vex01.h"
#include "config/dialogs/frm_dun01.h"
#include "config/window/card_dialog_factory.h"
#include "config/dialogs/frm_vex01.h"
#include "core/gui/speedi.h"
#include "tests/config_dialogs/dialog_fixture.h"

namespace travon {
namespace {

using test::RunFor;
using test::RunUntil;

// A card list with one interface on the simulator and one card entry with its dialog, as the
// configuration program's main window keeps them.
class DialogRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    ifc_item = list.AddInterface("TRS485IFC");
    ifc = ifc_item->Interface;
    ifc->SetCom(sim.PortName());
    ifc->BusMaster->Timeout = 5000;  // a reply ends the wait at once
  }
  void TearDown() override {
    list.Clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& message : errors.Texts()) ADD_FAILURE() << "unexpected report: " << message;
  }

  // A card entry of the class at the address, its model on the simulator, its dialog in Form.
  template <typename Dialog>
  Dialog* AddCard(const std::string& class_name, int address, std::shared_ptr<test::SimulatedCard> model) {
    item = list.AddModule(class_name, ifc, address);
    sim.SetCard(address, std::move(model));
    card = item->Module;
    card->SetPolling(false);
    std::unique_ptr<TCardDialog> made = NewCardDialog(card->ClassName());
    auto* dialog = dynamic_cast<Dialog*>(made.get());
    made->SetModule(card);
    made->show();
    item->Form = std::make_unique<TCardDialogForm>(made.release());
    return dialog;
  }

  travon::testing::ScopedScriptedDialogs dialogs;
  test::ErrorLog errors;
  test::CardSimulator sim;
  TModulsList list;
  TModulsItem* ifc_item = nullptr;
  TRS485IFC* ifc = nullptr;
  TModulsItem* item = nullptr;
  TBaseModul* card = nullptr;
};

TEST_F(DialogRemoval, RemovingTheCardFreesItsOpenDialogAndItsTimerStops) {
  auto model = std::make_shared<test::SimulatedDun01>();
  QPointer<TfrmDun01> dialog = AddCard<TfrmDun01>("TDUN01", 0x21, model);
  ifc->SetActive(true);
  ASSERT_TRUE(dialog->isVisible());
  QTest::mouseClick(dialog->chbAktiv, Qt::LeftButton);  // the card on: the output timer starts
  ASSERT_TRUE(card->Active);
  ASSERT_TRUE(RunUntil([&] { return model->ThrottleByte(1) == 0x80; }));  // the timer runs

  list.RemoveItem(item);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  RunFor(std::chrono::milliseconds(300));  // a timer tick would have come
}

TEST_F(DialogRemoval, DroppedDialogNoLongerReachesItsCard) {
  auto model = std::make_shared<test::SimulatedDun01>();
  QPointer<TfrmDun01> dialog = AddCard<TfrmDun01>("TDUN01", 0x21, model);
  ifc->SetActive(true);
  card->SetActive(true);
  item->Form.reset();  // the dialog goes, the card stays
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->Module(), nullptr);
  EXPECT_FALSE(dialog->TimerOutput->isActive());
  auto* dun = static_cast<TDun01*>(card);
  for (const auto* event : {&dun->OnChange, &dun->OnSpeedChanged, &dun->OnGBMChanged, &dun->OnLSChanged,
                            &dun->OnSettingsChanged})
    EXPECT_FALSE(static_cast<bool>(*event));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  // The card goes on working and reporting; nothing reaches the freed dialog.
  model->SetDetectors(0x0F);
  card->SetActive(false);
  card->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return dun->GBM == 0x0F; }));
}

TEST_F(DialogRemoval, RemovingTheCardDuringLoadEepromFreesTheDialogAfterTheWait) {
  auto model = std::make_shared<test::SimulatedDun01>();
  QPointer<TfrmDun01> dialog = AddCard<TfrmDun01>("TDUN01", 0x21, model);
  ifc->SetActive(true);
  card->SetActive(true);
  bool removed = false;
  QTimer::singleShot(200, [&] {
    list.RemoveItem(item);
    removed = true;
    // The handler still runs: the dialog stays until it has returned.
    EXPECT_FALSE(dialog.isNull());
  });
  dialog->btnLSZ_LoadEEPROM->click();
  EXPECT_TRUE(removed);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DialogRemoval, RemovingTheInterfaceClosesEveryDialogOfItsCards) {
  QPointer<TfrmDun01> dun = AddCard<TfrmDun01>("TDUN01", 0x21, std::make_shared<test::SimulatedDun01>());
  QPointer<TfrmVex01> vex = AddCard<TfrmVex01>("TVEX01", 0x22, std::make_shared<test::SimulatedVex01>());
  ifc->SetActive(true);
  list.RemoveItem(ifc_item);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dun.isNull());
  EXPECT_TRUE(vex.isNull());
}

// A handler that throws: the error is reported with the dialog and handler names.
class ThrowingDialog : public TfrmVex01 {
 public:
  void Run() {
    Guarded("btnTVTriggerClick", [] { throw std::runtime_error("kaputt"); });
  }
};

TEST(CardDialogGuard, ExceptionInAHandlerIsReportedAndDoesNotLeaveIt) {
  test::ErrorLog errors;
  ThrowingDialog dialog;
  dialog.Run();
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TfrmVex01.btnTVTriggerClick: kaputt"});
}

}  // namespace
}  // namespace travon
