// The configuration main window, offscreen, with the card simulator behind its interfaces.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "bus/simulator_links.h"
#include "config/bus_ops/address_change.h"
#include "config/bus_ops/card_search.h"
#include "config/window/config_window.h"
#include "core/ini_file.h"
#include "core/error_channel.h"
#include "core/file_handles.h"
#include "core/gui/qt_dialogs.h"
#include "core/main_thread.h"
#include "core/model_folder.h"
#include "tests/support/card_simulator.h"
#include "tests/support/modal_user.h"
#include "tests/support/simulated_cards.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace travon {
namespace {

using test::CardSimulator;
using test::TempFolder;

std::string Text(const QString& text) { return text.toStdString(); }

// A model file: one interface section per given port ("" for none) with the given cards.
struct ModelIfc {
  std::string com;
  std::vector<std::pair<std::string, std::string>> cards;  // class name, address
  std::string extra = {};                                  // further lines of the interface section
};

std::string ModelText(const std::vector<ModelIfc>& interfaces, const std::string& foreign = "") {
  std::string text = "[]\r\nVersion=Quarnel 1.1\r\n[Modell]\r\nName=M\r\nCaption=Anlage\r\nDescription=Keller\r\n";
  text += foreign;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const ModelIfc& ifc = interfaces[i];
    const std::string n = std::to_string(i);
    const std::string baud = ifc.extra.find("Baud=") == std::string::npos ? "Baud=9600\r\n" : "";
    text += "[Settings_IFK" + n + "]\r\nClassName=TSer485BusIFC\r\nCom=" + ifc.com + "\r\n" + baud + "ModulCount=" +
            std::to_string(ifc.cards.size()) + "\r\nIFCNr=" + n + "\r\n" + ifc.extra;
    for (std::size_t j = 0; j < ifc.cards.size(); ++j) {
      text += "[Modul_" + n + "_" + std::to_string(j) + "]\r\nAdresse=" + ifc.cards[j].second +
              "\r\nClassName=" + ifc.cards[j].first + "\r\nIFCNr=" + n + "\r\n";
    }
  }
  return text;
}

using test::WaitUntil;

// A card dialog that records how it is bound and let go.
class ProbeDialog : public TCardDialog {
 public:
  explicit ProbeDialog(int& detached) : detached_(detached) {
    timer_ = new QTimer(this);
    timer_->start(1000);
  }
  void SetModule(TBaseModul* card) override {
    TCardDialog::SetModule(card);
    card->OnChange = [this](TBaseModul*) { ++changes; };
  }
  void Detach() override {
    ++detached_;
    TCardDialog::Detach();
  }
  QTimer* timer_;
  int changes = 0;

 private:
  int& detached_;
};

class ConfigWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TfrmQuarnelConfig>([this](const std::string& class_name) -> std::unique_ptr<TCardDialog> {
      made.push_back(class_name);
      auto dialog = std::make_unique<ProbeDialog>(detached);
      probes.push_back(dialog.get());
      return dialog;
    });
    window->ProgramFolder = folder.Path();
    window->ShutdownPause = std::chrono::milliseconds(0);
  }
  void TearDown() override { window.reset(); }

  // Loads a model file written from the text (after the first activation, as a user would).
  void Load(const std::string& text, const std::string& name = "M.INI") {
    window->FormActivate();
    folder.Write(name, text);
    window->LoadModell(folder / name);
  }
  QTreeWidgetItem* Node(int top, int child = -1) {
    QTreeWidgetItem* node = window->VSTModuls->topLevelItem(top);
    return child < 0 || node == nullptr ? node : node->child(child);
  }
  void Select(QTreeWidgetItem* node) { window->VSTModuls->setCurrentItem(node); }
  TRS485IFC* Ifc(int index) { return window->ModuleList().GetInterface(index); }

  TempFolder folder;
  testing::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmQuarnelConfig> window;
  std::vector<std::string> made;
  std::vector<QPointer<ProbeDialog>> probes;
  int detached = 0;
};

TEST_F(ConfigWindowTest, FirstStartInAnEmptyFolderCreatesModell1AndShowsIfc0) {
  window->FormActivate();
  EXPECT_TRUE(std::filesystem::exists(folder / "Modell1/Modell1.INI"));
  ASSERT_EQ(window->ModuleList().InterfaceCount(), 1);
  ASSERT_EQ(window->VSTModuls->topLevelItemCount(), 1);
  EXPECT_EQ(Text(Node(0)->text(0)), "IFC(0) ");
  EXPECT_EQ(Text(window->lblIFC->text()), "IFC(0) ");
  EXPECT_EQ(Text(window->StatusPanels[2]->text()), folder.Path() + "/Modell1/Modell1");
  EXPECT_EQ(window->SelectedInterface(), Ifc(0));
  EXPECT_EQ(Text(window->cboPort->itemText(0)), "-KEIN-");
  // A second activation only repaints.
  window->FormActivate();
  EXPECT_EQ(window->ModuleList().InterfaceCount(), 1);
}

TEST_F(ConfigWindowTest, ShowInterfaceFallsBackToListedValuesAndTakesThemOver) {
  Load(ModelText({{"", {}, "Baud=4800\r\nTimeout=250\r\nPollPriority=3\r\n"}}));
  EXPECT_EQ(Text(window->cboBaud->currentText()), "9600");
  EXPECT_EQ(Text(window->cboTimeOut->currentText()), "200");
  EXPECT_EQ(Text(window->cboPollPrior->currentText()), "10");
  EXPECT_EQ(Text(window->cboPort->currentText()), "-KEIN-");
  EXPECT_EQ(Ifc(0)->BusMaster->Timeout.load(), 200u);
  EXPECT_EQ(Ifc(0)->BusMaster->GetPollPriority(), 10u);
  EXPECT_EQ(Ifc(0)->GetBaud(), 4800u);  // the rate only when the user picks one or connects
  window->cboBaud->setCurrentIndex(1);
  EXPECT_EQ(Ifc(0)->GetBaud(), 19200u);
  window->cboTimeOut->setCurrentText("1500");
  EXPECT_EQ(Ifc(0)->BusMaster->Timeout.load(), 1500u);
}

TEST_F(ConfigWindowTest, ControlsFollowTheConnectionAndThePort) {
  CardSimulator sim;
  sim.SetReply("?30020000", "#30020005");
  Load(ModelText({{sim.PortName(), {}}, {"", {}}}));
  // The model's own port (the simulator's terminal) is offered and selected.
  EXPECT_EQ(Text(window->cboPort->currentText()), sim.PortName());
  EXPECT_TRUE(window->chbConnect->isEnabled());
  EXPECT_FALSE(window->btnSenden->isEnabled());

  window->chbConnect->click();
  ASSERT_TRUE(Ifc(0)->GetActive());
  EXPECT_TRUE(window->chbConnect->isChecked());
  for (QComboBox* box : {window->cboBaud, window->cboPort, window->cboTimeOut, window->cboPollPrior}) {
    EXPECT_FALSE(box->isEnabled());
  }
  EXPECT_TRUE(window->edSenden->isEnabled());
  EXPECT_EQ(Node(0)->data(0, TfrmQuarnelConfig::StateIndexRole).toInt(), 2);

  // The test send shows request and reply in one line.
  window->btnSenden->click();
  ASSERT_TRUE(WaitUntil([&] { return !window->Memo2->toPlainText().isEmpty(); }));
  EXPECT_EQ(Text(window->Memo2->toPlainText()), "?30020000 --> #30020005");

  window->chbConnect->click();
  EXPECT_FALSE(Ifc(0)->GetActive());
  EXPECT_TRUE(window->cboPort->isEnabled());

  // The second interface has no port: it cannot be connected.
  Select(Node(1));
  EXPECT_EQ(Text(window->lblIFC->text()), "IFC(1) ");
  EXPECT_EQ(window->cboPort->currentIndex(), 0);
  EXPECT_FALSE(window->chbConnect->isEnabled());
  Select(nullptr);
  window->ShowInterface(nullptr);
  EXPECT_FALSE(window->gbxInterface->isEnabled());
  EXPECT_FALSE(window->gbxTest->isEnabled());
}

// A card simulator started by hand is offered beside the machine's ports, each name can be read
// whole, and the one picked by mouse carries the interface to the simulator's cards.
TEST_F(ConfigWindowTest, ThePortSelectorOffersARunningSimulatorAndShowsEveryNameWhole) {
  namespace fs = std::filesystem;
  TempFolder machine;
  for (const char* sub : {"sys", "dev/serial/by-id", "run"}) fs::create_directories(machine / sub);
  fs::permissions(machine / "run", fs::perms::owner_all);
  CardSimulator adapter;  // a USB adapter with its long stable name
  const std::string by_id = machine / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
  fs::create_symlink(adapter.PortName(), by_id);
  CardSimulator sim;
  sim.SetCard(0x30, std::make_shared<test::SimulatedVex02>());
  const std::string link = machine / "started-by-hand/TravonSim-layout-in-the-cellar.bus";
  fs::create_directories(machine / "started-by-hand");
  sim.LinkAt(link);
  const SimulatorRegistration running(machine / "run", link, sim.PortName());
  window->PortFolders = {machine / "sys", machine / "dev", {machine / "run"}};
  window->show();
  window->FormActivate();  // a new model: one interface without a port

  ASSERT_EQ(window->cboPort->count(), 3);
  EXPECT_EQ(Text(window->cboPort->itemText(1)), by_id);
  EXPECT_EQ(Text(window->cboPort->itemText(2)), link);
  EXPECT_FALSE(window->chbConnect->isEnabled());

  // The drop-down list opened from the keyboard shows every name whole, also in a style whose list
  // does not grow to its contents by itself; a click picks one.
  const std::unique_ptr<QStyle> plain(QStyleFactory::create("Windows"));
  ASSERT_NE(plain, nullptr);
  window->cboPort->setStyle(plain.get());
  window->cboPort->setFocus();
  QTest::keyClick(window->cboPort, Qt::Key_F4);
  QAbstractItemView* list = window->cboPort->view();
  ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
  const QFontMetrics metrics(list->font());
  for (int row = 1; row < window->cboPort->count(); ++row) {
    const QRect item = list->visualRect(list->model()->index(row, 0));
    EXPECT_GE(list->viewport()->width() - item.left(), metrics.horizontalAdvance(window->cboPort->itemText(row)))
        << Text(window->cboPort->itemText(row));
  }
  const QRect item = list->visualRect(list->model()->index(2, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  ASSERT_TRUE(WaitUntil([&] { return !list->isVisible(); }));
  window->cboPort->setStyle(nullptr);
  EXPECT_EQ(Text(window->cboPort->currentText()), link);
  EXPECT_EQ(Ifc(0)->GetCom(), link);
  EXPECT_EQ(Text(window->cboPort->toolTip()), link) << "the whole name of the chosen port";

  // The closed selector has room for the usual names.
  QStyleOptionComboBox option;
  option.initFrom(window->cboPort);
  const QRect field =
      window->cboPort->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, window->cboPort);
  for (const QString usual : {"/dev/ttyUSB0", "/dev/serial0", "/dev/ttyXRUSB0", "/dev/rfcomm0"}) {
    EXPECT_GE(field.width(), QFontMetrics(window->cboPort->font()).horizontalAdvance(usual)) << Text(usual);
  }

  // Connected through the simulator's link, the test box reaches its card.
  ASSERT_TRUE(window->chbConnect->isEnabled());
  window->chbConnect->setFocus();
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  ASSERT_TRUE(Ifc(0)->GetActive());
  window->edSenden->selectAll();
  QTest::keyClicks(window->edSenden, "?30010000");
  QTest::keyClick(window->edSenden, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !window->Memo2->toPlainText().isEmpty(); }));
  EXPECT_EQ(Text(window->Memo2->toPlainText()).rfind("?30010000 --> #3001[VEX02", 0), 0u)
      << Text(window->Memo2->toPlainText());
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  EXPECT_FALSE(Ifc(0)->GetActive());
}

// Types text key by key as a keyboard does, also characters that QTest::keyClicks cannot send.
void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A simulator linked in a folder whose name Windows-1252 cannot hold, picked and saved together
// with a typed description and card note that it cannot hold either: all of it is shown again
// after a reload, and the port is the simulator's, not "-KEIN-".
TEST_F(ConfigWindowTest, APortAndTextsWithoutAWindows1252CodeComeBackAfterASave) {
  namespace fs = std::filesystem;
  TempFolder machine;
  for (const char* sub : {"sys", "dev", "run"}) fs::create_directories(machine / sub);
  fs::permissions(machine / "run", fs::perms::owner_all);
  const std::string link_folder = machine / "Anlage \u00FC \u0142";
  fs::create_directories(link_folder);
  const std::string link = link_folder + "/sim \u0142.bus";
  CardSimulator sim;
  sim.SetCard(0x20, std::make_shared<test::SimulatedDun01>());
  sim.LinkAt(link);
  const SimulatorRegistration running(machine / "run", link, sim.PortName());
  window->PortFolders = {machine / "sys", machine / "dev", {machine / "run"}};
  window->show();
  Load(ModelText({{"", {{"TDun01", "$20"}}}}));
  ASSERT_EQ(window->cboPort->count(), 2);

  window->cboPort->setFocus();
  QTest::keyClick(window->cboPort, Qt::Key_Down);
  ASSERT_EQ(Text(window->cboPort->currentText()), link);
  const QString description = QString::fromUtf8("Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke");
  window->edDescr->setFocus();
  QTest::keyClick(window->edDescr, Qt::Key_A, Qt::ControlModifier);
  TypeText(window->edDescr, description);
  ASSERT_EQ(window->edDescr->text(), description);
  const QString note = QString::fromUtf8("Weiche \u0141\u00F3d\u017A");
  window->VSTModuls->setFocus();
  window->VSTModuls->setCurrentItem(Node(0, 0), TfrmQuarnelConfig::colHinweis);
  QTest::keyClick(window->VSTModuls, Qt::Key_F2);
  auto* editor = window->VSTModuls->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  TypeText(editor, note);
  QTest::keyClick(editor, Qt::Key_Return);  // the view takes the text over from its event loop
  ASSERT_TRUE(WaitUntil([&] { return Node(0, 0)->text(TfrmQuarnelConfig::colHinweis) == note; }));

  dialogs.script.inputs.push_back(folder / "M.INI");
  dialogs.script.answers.push_back(MsgResult::Yes);
  window->tbtnSaveToFile->trigger();
  const std::string saved = folder.Read("M.INI");
  EXPECT_NE(saved.find("\r\nCom=" + link + "\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find('?'), std::string::npos) << saved;

  window->LoadModell(folder / "M.INI");
  EXPECT_EQ(Text(window->cboPort->currentText()), link);
  EXPECT_EQ(Ifc(0)->GetCom(), link);
  EXPECT_TRUE(window->chbConnect->isEnabled());
  EXPECT_EQ(window->edDescr->text(), description);
  EXPECT_EQ(Node(0, 0)->text(TfrmQuarnelConfig::colHinweis), note);
}

TEST_F(ConfigWindowTest, APortThatDoesNotOpenIsExplained) {
  Load(ModelText({{"", {}}}));
  window->BeginBusy();
  window->cboPort->addItem(QString::fromStdString(folder / "ttyUSB7"));
  window->cboPort->setCurrentIndex(window->cboPort->count() - 1);
  window->EndBusy();
  dialogs.script.messages.clear();
  window->ConnectInterface(true);
  EXPECT_FALSE(Ifc(0)->GetActive());
  EXPECT_FALSE(window->chbConnect->isChecked());
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("gibt es nicht"), std::string::npos);
  // The bus layer's own report is in the log pane.
  EXPECT_NE(Text(window->Memo1->toPlainText()).find("ttyUSB7"), std::string::npos);
}

// A model whose ports do not open: the log pane names each port and the system's reason, in the
// words the control program reports it with.
TEST_F(ConfigWindowTest, TheLogNamesTheModelsPortsThatDoNotOpenAndWhy) {
  folder.Write("plain", "");
  std::filesystem::create_directory(folder / "a-folder");
  const std::string missing = folder / "ttyUSB9", plain = folder / "plain", no_terminal = folder / "a-folder";
  Load(ModelText({{missing, {}}, {plain, {}}, {no_terminal, {}}}));
  const std::string log = Text(window->Memo1->toPlainText());
  struct Case {
    std::string port;
    int error;
  };
  for (const Case& c : {Case{missing, ENOENT}, Case{plain, ENOTTY}, Case{no_terminal, ENOTTY}}) {
    EXPECT_NE(log.find("Die Schnittstelle " + c.port + " lässt sich nicht öffnen: " + std::strerror(c.error) + "."),
              std::string::npos)
        << c.port << " in\n" << log;
    EXPECT_EQ(window->cboPort->findText(QString::fromStdString(c.port)), -1);
  }
}

TEST_F(ConfigWindowTest, DeletingRenumbersAndSelectsTheLastInterface) {
  Load(ModelText({{"", {{"TDun01", "$21"}}}, {"", {}}, {"", {}}}));
  ASSERT_EQ(window->VSTModuls->topLevelItemCount(), 3);
  EXPECT_EQ(Text(Node(0, 0)->text(0)), "TDun01");
  EXPECT_EQ(Text(Node(0, 0)->text(2)), "$21");
  EXPECT_EQ(Node(0, 0)->data(0, TfrmQuarnelConfig::ImageIndexRole).toInt(), 3);
  EXPECT_EQ(Node(0, 0)->data(0, TfrmQuarnelConfig::StateIndexRole).toInt(), 2);  // switched on by loading

  // A card of the first interface: the last interface ends up selected.
  Select(Node(0, 0));
  window->tbtnModulDEL->trigger();
  EXPECT_EQ(Ifc(0)->Count(), 0);
  EXPECT_EQ(window->SelectedInterface(), Ifc(2));

  Select(Node(0));
  window->tbtnModulDEL->trigger();
  ASSERT_EQ(window->VSTModuls->topLevelItemCount(), 2);
  EXPECT_EQ(Text(Node(0)->text(0)), "IFC(0) ");
  EXPECT_EQ(Text(Node(1)->text(0)), "IFC(1) ");
  EXPECT_EQ(window->SelectedInterface(), Ifc(1));
  EXPECT_EQ(Text(window->lblIFC->text()), "IFC(1) ");

  // Deleting the last interface leaves one new, empty interface.
  window->tbtnModulDEL->trigger();
  window->tbtnModulDEL->trigger();
  ASSERT_EQ(window->ModuleList().InterfaceCount(), 1);
  EXPECT_EQ(window->SelectedInterface(), Ifc(0));
}

TEST_F(ConfigWindowTest, CardDialogsAreDetachedAndDeletedWithTheirCards) {
  Load(ModelText({{"", {{"TDun01", "$21"}, {"TVex02", "$36"}}}}));
  ASSERT_EQ(made, (std::vector<std::string>{"TDun01", "TVex02"}));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_FALSE(probes[0]->isVisible());

  // Double click shows the dialog of the focused card.
  Select(Node(0, 0));
  window->VSTModulsDblClick();
  EXPECT_TRUE(probes[0]->isVisible());

  window->tbtnModulDEL->trigger();
  EXPECT_EQ(detached, 1);
  ASSERT_FALSE(probes[0].isNull());  // deleted once the current event has been handled
  EXPECT_FALSE(probes[0]->timer_->isActive());
  EXPECT_FALSE(probes[0]->isVisible());
  EXPECT_EQ(probes[0]->Module(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(probes[0].isNull());

  // Reloading lets go of every dialog of the old model before its cards go.
  TBaseModul* vex = Ifc(0)->Items(0);
  vex->DoChange();
  EXPECT_EQ(probes[1]->changes, 1);
  window->LoadModell(folder / "M.INI");
  EXPECT_EQ(detached, 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(probes[1].isNull());
  EXPECT_EQ(probes.size(), 4u);  // the reloaded cards have new dialogs
}

TEST_F(ConfigWindowTest, SavedHinweisAndForeignSectionsSurviveAReload) {
  const std::string foreign = "[SignalTimer]\r\nTimer=25\r\n[WA_0001]\r\nHint=WA002101\r\n";
  Load(ModelText({{"", {{"TVex02", "$36"}}}}, foreign), "x.INI");
  EXPECT_EQ(Text(window->edCaption->text()), "Anlage");
  Node(0, 0)->setText(TfrmQuarnelConfig::colHinweis, "Weichen Bahnhof");
  Node(0)->setText(TfrmQuarnelConfig::colHinweis, "Dachboden");
  window->edDescr->setText("Neu");
  dialogs.script.inputs.push_back(folder / "x.txt");
  dialogs.script.answers.push_back(MsgResult::Yes);
  window->tbtnSaveToFile->trigger();
  EXPECT_EQ(dialogs.script.questions.back(), OverwriteQuestion("x.INI"));
  EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
  EXPECT_EQ(window->ModelName, "x");

  const TMemIniFile saved(folder / "x.INI");
  EXPECT_EQ(saved.ReadString("SignalTimer", "Timer", ""), "25");
  EXPECT_EQ(saved.ReadString("WA_0001", "Hint", ""), "WA002101");
  EXPECT_EQ(saved.ReadString("", "Version", ""), "Quarnel 1.1");
  EXPECT_EQ(saved.ReadString("Modell", "Description", ""), "Neu");
  EXPECT_EQ(saved.ReadString("Modell", "Name", ""), "x");

  window->LoadModell(folder / "x.INI");
  EXPECT_EQ(Text(Node(0, 0)->text(TfrmQuarnelConfig::colHinweis)), "Weichen Bahnhof");
  EXPECT_EQ(Text(Node(0)->text(TfrmQuarnelConfig::colHinweis)), "Dachboden");
  EXPECT_EQ(Text(window->edDescr->text()), "Neu");
  EXPECT_EQ(Text(window->StatusPanels[2]->text()), folder.Path() + "/x");

  // Saving under a new name in the same folder creates the model file first.
  window->SaveModell(folder / "y.dat");
  const TMemIniFile created(folder / "y.INI");
  EXPECT_EQ(created.ReadString("Settings_IFK0", "Hinweis", ""), "Dachboden");
  EXPECT_EQ(created.ReadString("Modell", "Name", ""), "y");
  EXPECT_EQ(Text(window->StatusPanels[2]->text()), folder.Path() + "/y");
}

// The model's name typed without extension in the real save dialog: the question is asked for the
// INI file the save writes, and No leaves it as it was.
TEST_F(ConfigWindowTest, TheSaveDialogAsksBeforeTheModelTypedWithoutExtensionIsReplaced) {
  Load(ModelText({{"", {}}}));
  const std::string before = folder.Read("M.INI");
  window->edDescr->setText("Neu");
  window->show();
  const auto installed = InstallQtDialogs();
  testing::ModalUser user;
  QWidget* save_button = window->ToolBar1->widgetForAction(window->tbtnSaveToFile);
  ASSERT_NE(save_button, nullptr);
  user.names = {"M", std::nullopt};
  user.answers = {QMessageBox::No};
  QTest::mouseClick(save_button, Qt::LeftButton);
  EXPECT_EQ(user.proposed, std::vector<QString>{"M.INI"});
  EXPECT_EQ(user.box_texts, std::vector<QString>{"\"M.INI\" ist bereits vorhanden.\nSoll die Datei ersetzt werden?"});
  EXPECT_EQ(folder.Read("M.INI"), before);

  user.names = {"M"};
  user.answers = {QMessageBox::Yes};
  QTest::mouseClick(save_button, Qt::LeftButton);
  EXPECT_EQ(user.box_texts.size(), 2u);
  EXPECT_EQ(TMemIniFile(folder / "M.INI").ReadString("Modell", "Description", ""), "Neu");
  EXPECT_FALSE(std::filesystem::exists(folder / "M"));
}

// Counts the writes of the files in a folder, as the kernel's notices of the folder tell them: a
// file written in place or replaced by a rename.
class FolderWrites {
 public:
  explicit FolderWrites(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!fd_.Valid() || ::inotify_add_watch(fd_.Get(), folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
      throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    }
  }
  // The writes of the file named since the last call; the notices are there once the write is.
  int Of(const std::string& name) {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_.Get(), buffer, sizeof buffer)) > 0;) {
      for (const char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && name == event->name) ++count;
        p += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  FileDescriptor fd_;
};

// A save from the save dialog replaces the model file once with its header and its bus sections
// together, over the model's own file as over a new one: a save ended halfway leaves the old file
// or the new one, never a new header over the old cards.
TEST_F(ConfigWindowTest, OneSaveReplacesTheModelFileOnce) {
  Load(ModelText({{"", {{"TVex02", "$36"}}}}));
  window->edDescr->setText("Neu");
  Node(0, 0)->setText(TfrmQuarnelConfig::colHinweis, "Weichen");
  window->show();
  const auto installed = InstallQtDialogs();
  testing::ModalUser user;
  QWidget* save_button = window->ToolBar1->widgetForAction(window->tbtnSaveToFile);
  ASSERT_NE(save_button, nullptr);
  struct Case {
    const char* what;
    QString typed;
    std::deque<QMessageBox::StandardButton> answers;
    std::string name;
    std::string version, autor;  // of the root section
  };
  const Case cases[] = {
      {"over its own file", "M", {QMessageBox::Yes}, "M", "Quarnel 1.1", ""},
      {"under a new name", "N", {}, "N", ModelIniVersion, ModelIniAutor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderWrites writes(folder.Path());
    user.names = {c.typed};
    user.answers = c.answers;
    QTest::mouseClick(save_button, Qt::LeftButton);
    const std::string file = c.name + ".INI";
    EXPECT_EQ(writes.Of(file), 1);
    const TMemIniFile saved(folder / file);
    EXPECT_EQ(saved.ReadString("", "Version", ""), c.version);
    EXPECT_EQ(saved.ReadString("", "Autor", ""), c.autor);
    EXPECT_EQ(saved.ReadString("Modell", "Name", ""), c.name);
    EXPECT_EQ(saved.ReadString("Modell", "OriginPath", ""), folder.Path());
    EXPECT_EQ(saved.ReadString("Modell", "Description", ""), "Neu");
    EXPECT_EQ(saved.ReadString("Modul_0_0", "Hinweis", ""), "Weichen");
  }
  EXPECT_TRUE(user.names.empty());
  EXPECT_TRUE(user.answers.empty());
}

TEST_F(ConfigWindowTest, AModelReadOnlyInPartIsNeverSavedOverItsOwnFile) {
  // The second card's address is damaged: the load ends there.
  const std::string text = ModelText({{"", {{"TVex02", "$36"}, {"TDun01", "$1FF"}}}, {"", {{"TVex01", "$31"}}}});
  Load(text);
  EXPECT_NE(Text(window->Memo1->toPlainText()).find("nicht vollständig"), std::string::npos);
  EXPECT_EQ(window->IncompleteModelFile(), folder / "M.INI");

  // The user picks the model's own file first, is told why not, then picks another name.
  dialogs.script.inputs = {folder / "M.INI", folder / "Z.INI"};
  dialogs.script.answers = {MsgResult::Yes};  // replace it: asked about M.INI, Z.INI is new
  dialogs.script.messages.clear();
  window->tbtnSaveToFile->trigger();
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("nicht vollständig"), std::string::npos);
  EXPECT_EQ(folder.Read("M.INI"), text);
  EXPECT_TRUE(std::filesystem::exists(folder / "Z.INI"));

  // Also a direct save over it is refused and reported.
  window->SaveModell(folder / "M.txt");
  EXPECT_EQ(folder.Read("M.INI"), text);
  EXPECT_NE(Text(window->Memo1->toPlainText()).find("TfrmQuarnelConfig.SaveModell: "), std::string::npos);
}

TEST_F(ConfigWindowTest, TheBusyCounterNeutralisesTheHandlers) {
  CardSimulator sim;
  Load(ModelText({{sim.PortName(), {{"TVex02", "$36"}}}}));
  Select(Node(0, 0));
  TRS485IFC* ifc = Ifc(0);
  const std::string label = Text(window->lblIFC->text());
  dialogs.script.messages.clear();
  window->BeginBusy();

  window->tbtnIFCNeu->trigger();
  window->tbtnModulDEL->trigger();
  window->btnTestClick();
  window->mnuModulAddClick();
  window->tbtnLoadFromFile->trigger();
  window->tbtnSaveToFile->trigger();
  window->tbtnSuchen->trigger();
  window->popModulAdrAend->trigger();
  window->VSTModulsDblClick();
  window->chbConnect->click();
  window->chbIFCEnabled->click();
  window->cboTimeOut->setCurrentText("1000");
  window->cboPort->setCurrentIndex(0);
  Node(0, 0)->setText(TfrmQuarnelConfig::colHinweis, "x");
  Select(Node(0));

  EXPECT_EQ(window->ModuleList().InterfaceCount(), 1);
  EXPECT_EQ(ifc->Count(), 1);
  EXPECT_FALSE(ifc->GetActive());
  EXPECT_FALSE(ifc->GetEnabled());
  EXPECT_EQ(ifc->BusMaster->Timeout.load(), 200u);
  EXPECT_EQ(ifc->GetCom(), sim.PortName());
  EXPECT_EQ(ifc->Items(0)->Hinweis, "");
  EXPECT_EQ(Text(window->lblIFC->text()), label);
  EXPECT_FALSE(probes[0]->isVisible());
  EXPECT_TRUE(dialogs.script.messages.empty());
  EXPECT_EQ(sim.FrameCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "Modell1/M.INI"));
  window->EndBusy();
  window->EndBusy();  // never below 0
  EXPECT_EQ(window->BusyCount, 0);
}

TEST_F(ConfigWindowTest, ErrorsGoToTheLogPaneWithDateAndTime) {
  window->LogHook("Hinweis ohne Zeit", mkInformation);
  ShowError("Fehler mit Zeit", mkError);
  const QStringList lines = window->Memo1->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(Text(lines[0]), "Hinweis ohne Zeit");
  EXPECT_TRUE(lines[1].endsWith("| Fehler mit Zeit"));
  EXPECT_GT(lines[1].size(), QString("| Fehler mit Zeit").size() + 8);
  window->Button2->click();
  EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
}

TEST_F(ConfigWindowTest, DeveloperModeAddsCardsByClassNameAndAddress) {
  Load(ModelText({{"", {}}}));
  dialogs.script.inputs = {std::string(" tdun01 , $21"), std::nullopt, std::string("TVex01,300"), std::string("")};
  for (int i = 0; i < 4; ++i) window->mnuModulAddClick();
  // The cancelled box added the default card TVex02 at $36; 300 and "" added nothing.
  ASSERT_EQ(Ifc(0)->Count(), 2);
  EXPECT_EQ(Ifc(0)->Items(0)->ClassName(), "TDun01");
  EXPECT_EQ(Ifc(0)->Items(1)->ClassName(), "TVex02");
  EXPECT_EQ(Ifc(0)->Items(1)->Address, 0x36);

  window->btnTestClick();
  // The Dun01 at $21 is there already, and the second card at $32 stays off the bus.
  EXPECT_EQ(Ifc(0)->Count(), 5);
  EXPECT_EQ(Node(0)->childCount(), 5);
  EXPECT_EQ(made.size(), 7u);
}

// The search and the address change from the window's menus, on the simulator.
TEST_F(ConfigWindowTest, SearchAndAddressChangeFromTheMenus) {
  CardSimulator sim;
  sim.SetCard(0x21, std::make_shared<test::SimulatedDun01>());
  // Every other address answers at once with a reply the search drops.
  sim.SetResponder([](const std::string& request) -> std::optional<test::SimAnswer> {
    return test::SimAnswer::Reply("#" + request.substr(1, 2) + "01-");
  });
  // Developer mode narrows the search to $00..$79.
  folder.Write("devmode", "");
  SetProgramFolderForTesting(folder.Path());
  sim.SetReply(TCardSearch::kEndLine, "-");  // no wait for the time-out on a loaded machine
  Load(ModelText({{sim.PortName(), {}, "Timeout=1500\r\n"}}));
  EXPECT_TRUE(window->mnuModulAdd->isVisible());
  EXPECT_TRUE(window->btnTest->isVisible());
  window->CardSearch().PaceMs = 1;
  window->chbConnect->click();
  ASSERT_TRUE(Ifc(0)->GetActive());
  window->tbtnSuchen->trigger();
  SetProgramFolderForTesting("");
  // The search's frames end with its end line. The card it found is polled from the moment it
  // exists, so poll frames of that card may follow, as many as the machine's pace allows.
  const std::vector<std::string> frames = sim.FrameTexts();
  const auto end_line = std::find(frames.begin(), frames.end(), TCardSearch::kEndLine);
  ASSERT_NE(end_line, frames.end());
  EXPECT_EQ(end_line - frames.begin(), 0x7A);
  EXPECT_EQ(frames.front(), "?00010000");
  EXPECT_EQ(*(end_line - 1), "?79010000");
  for (auto frame = end_line + 1; frame != frames.end(); ++frame) EXPECT_EQ(frame->substr(0, 3), "?21");
  ASSERT_EQ(Node(0)->childCount(), 1);
  EXPECT_EQ(Text(Node(0, 0)->text(0)), "TDun01");
  EXPECT_EQ(Text(Node(0, 0)->text(3)), "DUN01.12");
  EXPECT_EQ(made, (std::vector<std::string>{"TDun01"}));
  EXPECT_EQ(Text(window->Memo2->toPlainText()), "#2101[DUN01.12]");
  EXPECT_EQ(window->BusyCount, 0);

  Select(Node(0, 0));
  Ifc(0)->Items(0)->SetActive(true);
  // Both waits end with the card's answer; their limits only stand for a card that never answers.
  window->AddressChange().CodeWait = std::chrono::seconds(60);
  window->AddressChange().ConfirmWait = std::chrono::seconds(60);
  dialogs.script.inputs.push_back(std::string("$40"));
  window->popModulAdrAend->trigger();
  EXPECT_EQ(Ifc(0)->Items(0)->Address, 0x40);
  EXPECT_EQ(Text(Node(0, 0)->text(2)), "$40");
  EXPECT_NE(Text(window->Memo1->toPlainText()).find("OK, Adresse geändert. "), std::string::npos);
  EXPECT_EQ(window->BusyCount, 0);
}

// Closing while a search waits ends the search first; nothing is freed under it.
TEST_F(ConfigWindowTest, ClosingDuringASearchWaitsForItsEnd) {
  CardSimulator sim;  // no card answers
  Load(ModelText({{sim.PortName(), {{"TVex02", "$36"}}}}));
  window->show();
  window->chbConnect->click();
  ASSERT_TRUE(Ifc(0)->GetActive());
  window->CardSearch().PaceMs = 0;
  bool closed_during_search = false;
  QTimer::singleShot(300, window.get(), [&] {
    closed_during_search = window->CardSearch().Running();
    window->close();
    // The list is still there while the search waits.
    EXPECT_EQ(window->ModuleList().InterfaceCount(), 1);
  });
  window->tbtnSuchen->trigger();
  EXPECT_TRUE(closed_during_search);
  EXPECT_FALSE(window->CardSearch().Running());
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_EQ(window->ModuleList().Count(), 0);
  EXPECT_EQ(window->BusyCount, 1);  // closing keeps the window busy
  window.reset();
  ProcessMessagesFor(std::chrono::milliseconds(20));
}

// Unplugs the simulator's adapter once the cards have received `request` (any frame when empty).
class Unplug {
 public:
  Unplug(CardSimulator& sim, std::string request) {
    QObject::connect(&timer_, &QTimer::timeout, [this, &sim, request] {
      const std::vector<std::string> frames = sim.FrameTexts();
      if (frames.empty() || (!request.empty() && std::find(frames.begin(), frames.end(), request) == frames.end())) {
        return;
      }
      timer_.stop();
      sim.HangUp();
      done = true;
    });
    timer_.start(5);
  }
  bool done = false;

 private:
  QTimer timer_;
};

// After an adapter was lost during a bus procedure: the interface is off and shown so, the
// procedure is over, and the window takes mouse input again.
void ExpectDisconnectedAndUsable(TfrmQuarnelConfig& window, QTreeWidgetItem* other_interface) {
  TRS485IFC* ifc = window.ModuleList().GetInterface(0);
  EXPECT_FALSE(ifc->GetActive());
  EXPECT_FALSE(window.chbConnect->isChecked());
  EXPECT_TRUE(window.cboPort->isEnabled());
  EXPECT_EQ(window.VSTModuls->topLevelItem(0)->data(0, TfrmQuarnelConfig::StateIndexRole).toInt(), 0);
  EXPECT_FALSE(window.CardSearch().Running());
  EXPECT_FALSE(window.AddressChange().Running());
  EXPECT_EQ(window.BusyCount, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A click on the other interface shows it.
  window.VSTModuls->scrollToItem(other_interface);
  QTest::mouseClick(window.VSTModuls->viewport(), Qt::LeftButton, {},
                    window.VSTModuls->visualItemRect(other_interface).center());
  EXPECT_EQ(window.VSTModuls->currentItem(), other_interface);
  EXPECT_EQ(Text(window.lblIFC->text()), "IFC(1) ");
}

// The adapter goes while a search started from the tool bar waits for its answers.
TEST_F(ConfigWindowTest, AnAdapterLostDuringASearchEndsItAndSwitchesTheInterfaceOff) {
  CardSimulator sim;  // no card answers; each address would wait for its long time-out
  Load(ModelText({{sim.PortName(), {}, "Timeout=20000\r\n"}, {"", {}}}));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->chbConnect->click();
  ASSERT_TRUE(Ifc(0)->GetActive());
  window->CardSearch().PaceMs = 0;
  Unplug unplug(sim, "");
  QWidget* search_button = window->ToolBar1->widgetForAction(window->tbtnSuchen);
  ASSERT_NE(search_button, nullptr);
  QTest::mouseClick(search_button, Qt::LeftButton);
  EXPECT_TRUE(unplug.done);
  EXPECT_EQ(Ifc(0)->Count(), 0);
  EXPECT_EQ(Text(window->StatusPanels[0]->text()), "");
  const std::string log = Text(window->Memo1->toPlainText());
  EXPECT_NE(log.find("TCOMPORT : Verbindung verloren"), std::string::npos);
  EXPECT_NE(log.find(TCardSearch::kInterfaceLost), std::string::npos);
  ExpectDisconnectedAndUsable(*window, Node(1));
}

// The adapter goes while an address change waits for the card's code or for its confirmation.
TEST_F(ConfigWindowTest, AnAdapterLostDuringAnAddressChangeEndsItAndSwitchesTheInterfaceOff) {
  for (const std::string silent_on : {"!36020000", "!36025A40"}) {
    SCOPED_TRACE(silent_on);
    CardSimulator sim;
    sim.SetCard(0x36, std::make_shared<test::SimulatedVex02>());
    sim.SetAnswer(silent_on, test::SimAnswer::Silence());
    Load(ModelText({{sim.PortName(), {{"TVex02", "$36"}}, "Timeout=20000\r\n"}, {"", {}}}));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->chbConnect->click();
    ASSERT_TRUE(Ifc(0)->GetActive());
    Select(Node(0, 0));
    dialogs.script.messages.clear();
    dialogs.script.inputs.push_back(std::string("$40"));
    Unplug unplug(sim, silent_on);
    window->popModulAdrAend->trigger();
    EXPECT_TRUE(unplug.done);
    EXPECT_EQ(Ifc(0)->Items(0)->Address, 0x36);
    ASSERT_EQ(dialogs.script.messages.size(), 1u);
    EXPECT_NE(dialogs.script.messages[0].find("nicht verbunden"), std::string::npos);
    ExpectDisconnectedAndUsable(*window, Node(1));
  }
}

}  // namespace
}  // namespace travon
