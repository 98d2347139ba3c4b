/*
 * Dialog for the Dun01 throttle card. The Aktion page mirrors the card through its events:
 * occupancy and light-barrier lamps follow GBM and LS, and the four throttle controls follow the
 * card's speeds. A 200 ms output timer, running only while the card is active, sends each control
 * that differs from the card. The Einstellung page edits the assignment of light barriers to
 * throttles, loaded from or saved to the card's EEPROM or an ini file named after the card
 * address. Each handler of an operator action returns early when there is no card or the dialog is
 * busy, and the connected handlers run through Guarded under their own names.
 */
#include "config/dialogs/frm_dun01.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <limits>

#include "config/window/card_dialog_factory.h"
#include "bus/dun01.h"
#include "config/dialogs/lamp_row.h"
#include "config/widgets/lumi.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/gui/speedi.h"
#include "core/ini_file.h"
#include "core/main_thread.h"
#include "core/reentry_guard.h"

namespace travon {

namespace {

// Section of the assignment file that holds the keys LS1 to LS8.
constexpr const char* kAssignSection = "LS_FR_ZUORD";
// Period of the output timer in ms: one comparison pass over the four throttles every 200 ms.
constexpr int kOutputInterval = 200;
// How long Load EEPROM lets the card's replies arrive before it shows the assignments.
constexpr int kEepromWait = 1000;
// Default passed to ReadInteger; the loader takes it back as "no number", since no valid
// assignment has this value.
constexpr int kNotANumber = std::numeric_limits<int>::min();
// The assignment file holds eight keys; anything near this size is not one.
constexpr std::uint64_t kAssignmentFileLimit = std::uint64_t{1} << 20;

// LSKey(3) gives "LS3": the key of light barrier 3 in the file and the label on the settings page.
std::string LSKey(int n) { return "LS" + std::to_string(n); }

// Creates a lamp with its on colour, off colour and shape at the given position in parent.
TLumi* Lamp(QWidget* parent, int left, int top, std::int32_t on, std::int32_t off, TShapeType style) {
  auto* lamp = new TLumi(parent);
  lamp->move(left, top);
  lamp->SetLEDFarbeEin(on);
  lamp->SetLEDFarbeAus(off);
  lamp->SetLEDStyle(style);
  return lamp;
}

}  // namespace

TfrmDun01::TfrmDun01() : TCardDialogBase("Dun01", 287, 435) {
  setObjectName("frmDun01");
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 287, 416);
  auto* aktion = new QWidget;
  aktion->setObjectName("TabSheet1");
  auto* einstellung = new QWidget;
  einstellung->setObjectName("TabSheet2");
  PageControl1->addTab(aktion, "Aktion");
  PageControl1->addTab(einstellung, "Einstellung");

  // Page "Aktion": address and switches.
  AddAddressRow(aktion, 8, "Aktiv", 108, 170);
  chbGouped = new QCheckBox("Gruppe", aktion);
  chbGouped->setObjectName("chbGouped");
  chbGouped->setToolTip("Alle Regler gemeinsam als Gruppe");
  chbGouped->setGeometry(108, 34, 80, 17);

  // Light barriers: two columns of four.
  (new QLabel("Sensoren (1..8): ", aktion))->setGeometry(8, 58, 120, 16);
  for (int i = 0; i < 8; ++i) {
    // Light barriers 1 to 4 fill the left column and 5 to 8 the right: i = 5 gives left 8 + 136 =
    // 144 and top 78 + 24 = 102.
    const int left = 8 + (i / 4) * 136;
    const int top = 78 + (i % 4) * 24;
    (new QLabel(QString(" %1 ").arg(i + 1), aktion))->setGeometry(left, top + 2, 20, 16);
    SensorLEDs[i] = Lamp(aktion, left + 22, top + 3, clLime, clYellow, stRectangle);
    auto* box = new QComboBox(aktion);
    box->setObjectName(QString("cboLS%1").arg(i + 1));
    // The three stop modes; cboLSxChange sends the selected text, not its index.
    box->addItems({"AUS", "BSTOP", "FSTOP"});
    box->setCurrentIndex(0);
    box->setGeometry(left + 36, top, 80, 21);
    ModeBoxes[i] = box;
  }

  // Throttles: one panel each with occupancy lamp, label and throttle control.
  const char* panel_names[4] = {"pnlR1", "Panel3", "Panel4", "Panel5"};
  const char* label_names[4] = {"lblR1", "Label4", "Label5", "Label6"};
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QFrame(aktion);
    panel->setObjectName(panel_names[i]);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(4, 180 + i * 34, 272, 32);
    ledGBM[i] = Lamp(panel, 6, 10, clRed, clLime, stRoundRect);
    // The GBM lamps start off until SetModule shows the card's occupancy.
    ledGBM[i]->SetLEDEin(false);
    ledGBM[i]->setToolTip("GBM (Gleis Besetzt Melder)");
    lblFR[i] = new QLabel(QString("FR%1").arg(i + 1), panel);
    lblFR[i]->setObjectName(label_names[i]);
    lblFR[i]->setGeometry(20, 8, 30, 16);
    Speedi[i] = new TSpeedi(panel);
    Speedi[i]->setObjectName(QString("Speedi%1").arg(i + 1));
    Speedi[i]->move(80, 4);
    Speedi[i]->SetButtonStatus(2);
    Speedi[i]->SetSpeed(0);
    Speedi[i]->SetSpeedMin(0);
    // Each throttle runs from 0 to 31; TimerOutputTimer sends this value as the card's speed step.
    Speedi[i]->SetSpeedMax(31);
    Speedi[i]->SetSpeedSym(false);
  }

  // Page "Einstellung": assignment of light barriers to throttles.
  auto* group = new QGroupBox(" Zuordnung LS-FR ", einstellung);
  group->setGeometry(8, 8, 264, 260);
  QFont bold = font();
  bold.setBold(true);
  for (int i = 0; i < 8; ++i) {
    auto* label = new QLabel(QString::fromStdString(LSKey(i + 1) + " "), group);
    label->setFont(bold);
    label->setGeometry(12, 24 + i * 28, 40, 16);
    auto* box = new QComboBox(group);
    box->setObjectName(QString("cboZLS%1").arg(i + 1));
    box->addItems({"1. Fahrregler", "2. Fahrregler", "3. Fahrregler", "4. Fahrregler"});
    // The default assignment pairs the barriers (index i / 2): LS1 and LS2 go to throttle 1, and
    // LS7 and LS8 go to throttle 4.
    box->setCurrentIndex(i / 2);
    box->setGeometry(56, 22 + i * 28, 120, 21);
    AssignBoxes[i] = box;
  }
  btnLSZ_LoadFile = new QPushButton("Load File", einstellung);
  btnLSZ_LoadFile->setGeometry(8, 280, 126, 25);
  btnLSZ_SaveFile = new QPushButton("Save File", einstellung);
  btnLSZ_SaveFile->setGeometry(146, 280, 126, 25);
  btnLSZ_LoadEEPROM = new QPushButton("Load EEPROM", einstellung);
  btnLSZ_LoadEEPROM->setGeometry(8, 312, 126, 25);
  btnLSZ_SaveEEPROM = new QPushButton("SaveEEPROM", einstellung);
  btnLSZ_SaveEEPROM->setGeometry(146, 312, 126, 25);
  AddStatusBar(2);

  // Created stopped; SyncOutputTimer starts it only from chbAktivClick.
  TimerOutput = new QTimer(this);
  TimerOutput->setInterval(kOutputInterval);
  PageControl1->setCurrentIndex(0);

  connect(TimerOutput, &QTimer::timeout, this,
          [this] { Guarded("TimerOutputTimer", [this] { TimerOutputTimer(); }); });
  // Both throttle callbacks capture their own control so the group handlers know which one the
  // operator moved.
  for (TSpeedi* speedi : Speedi) {
    speedi->OnChange = [this, speedi](QObject*) {
      Guarded("SpeediChange", [this, speedi] { SpeediChange(speedi); });
    };
    speedi->OnBtnNrClick = [this, speedi](QObject*, int&) {
      Guarded("SpeediBtnNrClick", [this, speedi] { SpeediBtnNrClick(speedi); });
    };
  }
  // A click on any FR label asks the card for its occupancy state.
  for (QLabel* label : lblFR) OnClick(label, [this] { Guarded("lblFRxClick", [this] { lblFRxClick(); }); });
  for (QComboBox* box : ModeBoxes) {
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box] { Guarded("cboLSxChange", [this, box] { cboLSxChange(box); }); });
  }
  connect(btnLSZ_LoadEEPROM, &QPushButton::clicked, this,
          [this] { Guarded("btnLSZ_LoadEEPROMClick", [this] { btnLSZ_LoadEEPROMClick(); }); });
  connect(btnLSZ_SaveEEPROM, &QPushButton::clicked, this,
          [this] { Guarded("btnLSZ_SaveEEPROMClick", [this] { btnLSZ_SaveEEPROMClick(); }); });
  connect(btnLSZ_LoadFile, &QPushButton::clicked, this,
          [this] { Guarded("btnLSZ_LoadFileClick", [this] { btnLSZ_LoadFileClick(); }); });
  connect(btnLSZ_SaveFile, &QPushButton::clicked, this,
          [this] { Guarded("btnLSZ_SaveFileClick", [this] { btnLSZ_SaveFileClick(); }); });
}

TfrmDun01::~TfrmDun01() { Detach(); }

TDun01* TfrmDun01::Dun() const { return static_cast<TDun01*>(module_); }

void TfrmDun01::Detach() {
  // Output stops before unbinding so no tick reaches a card the dialog no longer shows; the four
  // Dun01 events are cleared here, then the base detaches the rest.
  TimerOutput->stop();
  if (module_ != nullptr) {
    Dun()->OnSpeedChanged = nullptr;
    Dun()->OnGBMChanged = nullptr;
    Dun()->OnLSChanged = nullptr;
    Dun()->OnSettingsChanged = nullptr;
  }
  TCardDialogBase::Detach();
}

void TfrmDun01::SetModule(TBaseModul* card) {
  Detach();
  // dynamic_cast yields null for a card that is not a Dun01, so the dialog is left without a card
  // and returns below.
  TCardDialog::SetModule(dynamic_cast<TDun01*>(card));
  if (module_ == nullptr) return;
  ShowAddress();
  TDun01& dun = *Dun();
  BindEvent(dun.OnChange, "ModulDataChanged", [this] { ModulDataChanged(); });
  BindEvent(dun.OnSpeedChanged, "ModulSpeedChanged", [this] { ModulSpeedChanged(); });
  BindEvent(dun.OnGBMChanged, "ModulGBMChanged", [this] { ModulGBMChanged(); });
  BindEvent(dun.OnLSChanged, "ModulLSChaged", [this] { ModulLSChaged(); });
  BindEvent(dun.OnSettingsChanged, "ModulSettingsChanged", [this] { ModulSettingsChanged(); });
  // The lamps start from what the card already knows; later changes come through its events.
  ModulGBMChanged();
  ModulLSChaged();
}

void TfrmDun01::SyncOutputTimer() {
  if (module_ != nullptr && module_->Active) {
    // Starting only when it is not running keeps a running timer's phase instead of restarting it.
    if (!TimerOutput->isActive()) TimerOutput->start();
  } else {
    TimerOutput->stop();
  }
}

void TfrmDun01::FormActivate() { RefreshSwitches(); }

void TfrmDun01::ShowSensorLEDs(unsigned bits) {
  // Example: bits 0x05 light lamps 1 and 3 and switch off the other six.
  for (int i = 0; i < 8; ++i) SensorLEDs[i]->SetLEDEin(((bits >> i) & 1) != 0);
}

void TfrmDun01::DelayProcessing(int ms) {
  // The extra millisecond makes the wait strictly longer than ms.
  ProcessMessagesUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms) +
                       std::chrono::milliseconds(1));
}

void TfrmDun01::chbAktivClick() {
  if (module_ == nullptr || IsBusy()) return;
  TCardDialogBase::chbAktivClick();
  // After the base has switched the card, the timer follows the card's Active flag.
  SyncOutputTimer();
}

void TfrmDun01::TimerOutputTimer() {
  // A tick with no card or an inactive card stops the timer, so nothing is sent to a card that is
  // off.
  if (module_ == nullptr || !module_->Active) {
    TimerOutput->stop();
    return;
  }
  std::array<int, 4> status{};
  // The directions of all four controls are read before any throttle is sent.
  for (int i = 0; i < 4; ++i) status[i] = Speedi[i]->ButtonStatus();
  // module_ is checked on each pass, so the loop ends if the card goes away while sending; a
  // throttle is sent only when its speed or direction differs from the card's stored values.
  for (int i = 0; i < 4 && module_ != nullptr; ++i) {
    const int speed = Speedi[i]->Speed();
    if (Dun()->GetSpeedStep(i) != speed || Dun()->GetDir(i) != status[i]) Dun()->SetSpeedDir(i, speed, status[i]);
  }
}

void TfrmDun01::ModulDataChanged() {
  // A card switched off elsewhere (card search, address change) takes no more throttle settings.
  // Switched on elsewhere (loading), it gets them only once the operator clicks "Aktiv".
  if (module_ == nullptr || !module_->Active) TimerOutput->stop();
}

void TfrmDun01::ModulSpeedChanged() {
  if (module_ == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    // A throttle that holds the focus, directly or through a child widget, is skipped so the
    // card's values do not overwrite the control being operated.
    QWidget* focus = focusWidget();
    if (focus != nullptr && (focus == Speedi[i] || Speedi[i]->isAncestorOf(focus))) continue;
    Speedi[i]->SetSpeed(Dun()->GetSpeedStep(i));
    Speedi[i]->SetButtonStatus(DirToButtonStatus(Dun()->GetDir(i)));
  }
}

void TfrmDun01::ModulGBMChanged() {
  if (module_ == nullptr) return;
  // Bit i of GBM drives lamp i: GBM 0x06 shows throttles 2 and 3 as occupied.
  for (int i = 0; i < 4; ++i) ledGBM[i]->SetLEDEin(((Dun()->GBM >> i) & 1) != 0);
}

void TfrmDun01::ModulLSChaged() {
  if (module_ != nullptr) ShowSensorLEDs(Dun()->LS);
}

void TfrmDun01::ShowCardAssignments() {
  for (int i = 0; i < 8 && module_ != nullptr; ++i) {
    const int value = Dun()->GetSenZuord(i);
    // Card values 1 to 4 select list items 0 to 3; any other value leaves the list as it is.
    if (value >= 1 && value <= AssignBoxes[i]->count()) AssignBoxes[i]->setCurrentIndex(value - 1);
  }
}

void TfrmDun01::ModulSettingsChanged() { ShowCardAssignments(); }

void TfrmDun01::SpeediChange(TSpeedi* sender) {
  // With Gruppe checked, the speed of the moved throttle is copied to the other three; the output
  // timer then sends each one that changed.
  if (module_ == nullptr || IsBusy() || !chbGouped->isChecked()) return;
  for (TSpeedi* speedi : Speedi)
    if (speedi != sender) speedi->SetSpeed(sender->Speed());
}

void TfrmDun01::SpeediBtnNrClick(TSpeedi* sender) {
  // With Gruppe checked, the direction buttons of the other three throttles follow the clicked
  // one.
  if (module_ == nullptr || IsBusy() || !chbGouped->isChecked()) return;
  for (TSpeedi* speedi : Speedi)
    if (speedi != sender) speedi->SetButtonStatus(sender->ButtonStatus());
}

void TfrmDun01::lblFRxClick() {
  if (module_ != nullptr && !IsBusy()) Dun()->RequestGBM();
}

void TfrmDun01::cboLSxChange(QComboBox* sender) {
  if (module_ == nullptr || IsBusy() || sender->currentIndex() < 0) return;
  // n is the barrier's 1-based number, taken from the list's position in ModeBoxes; a list that is
  // not found gives 9 and is ignored.
  const int n = static_cast<int>(std::find(ModeBoxes.begin(), ModeBoxes.end(), sender) - ModeBoxes.begin()) + 1;
  if (n > 8) return;
  Dun()->SendSensorStop(n - 1, LSModeIndex(sender->currentText().toStdString()));
}

void TfrmDun01::btnLSZ_LoadEEPROMClick() {
  if (module_ == nullptr || IsBusy()) return;
  // The guard refuses a second Load EEPROM while the first is still waiting in DelayProcessing,
  // which keeps processing window messages.
  ReentryGuard guard(loading_eeprom_);
  if (!guard.Entered()) return;
  btnLSZ_LoadEEPROM->setEnabled(false);
  // Asks for all eight assignments, then waits kEepromWait ms for the replies before it shows what
  // the card holds.
  for (int i = 0; i < 8; ++i) Dun()->RequestSensorAssignment(i);
  DelayProcessing(kEepromWait);
  // The card may have been removed during the wait: the dialog is then detached.
  btnLSZ_LoadEEPROM->setEnabled(true);
  ShowCardAssignments();
}

void TfrmDun01::btnLSZ_SaveEEPROMClick() {
  if (module_ == nullptr || IsBusy()) return;
  for (int i = 0; i < 8; ++i) {
    const int k = AssignBoxes[i]->currentIndex();
    // A list without a selection (index -1) is skipped; every other list sends its index.
    if (k >= 0) Dun()->SetSenZuord(i, k);
  }
}

std::string TfrmDun01::AssignmentFileName() const {
  // A folder set by SetAssignmentFolder takes precedence; without a card the name uses address 0.
  const std::string folder = assignment_folder_.empty() ? BesideProgramFolder() : assignment_folder_;
  const int address = module_ != nullptr ? module_->Address : 0;
  return FindFileNoCase(folder + "/Dun01_" + Hex2(address) + ".ini");
}

void TfrmDun01::btnLSZ_LoadFileClick() {
  if (module_ == nullptr || IsBusy()) return;
  const std::string file_name = AssignmentFileName();
  std::string bytes, error;
  // The file is first read whole, within the 1 MiB limit, to check that it exists and can be read
  // before TMemIniFile parses it; a read error is also reported through ShowError.
  if (!FileExistsNoCase(file_name) || !ReadWholeFile(file_name, bytes, &error, kAssignmentFileLimit)) {
    if (!error.empty()) ShowError("TfrmDun01.btnLSZ_LoadFileClick: " + error, mkError);
    ShowMsg("Can not Open File: " + file_name);
    return;
  }
  try {
    const TMemIniFile ini(file_name);
    std::string refused;
    for (int n = 1; n <= 8; ++n) {
      // A missing key leaves its list unchanged.
      if (!ini.ValueExists(kAssignSection, LSKey(n))) continue;
      const std::string text = Trim(ini.ReadString(kAssignSection, LSKey(n), ""));
      const int value = ini.ReadInteger(kAssignSection, LSKey(n), kNotANumber);
      const bool number = value != kNotANumber;
      if (value == 0) continue;  // written for a list without selection
      // Example: LS2=5 and LS3=x are collected into refused and reported in one message, while
      // LS4=3 selects "3. Fahrregler".
      if (!number || value < 1 || value > 4) {
        refused += (refused.empty() ? "" : ", ") + LSKey(n) + "=" + text;
        continue;
      }
      AssignBoxes[static_cast<std::size_t>(n - 1)]->setCurrentIndex(value - 1);
    }
    if (!refused.empty()) ShowMsg("Ungültige Zuordnung in " + file_name + ": " + refused + " (erlaubt 1 bis 4)");
  } catch (const std::exception& e) {
    ShowMsg(e.what());
  }
}

void TfrmDun01::btnLSZ_SaveFileClick() {
  if (module_ == nullptr || IsBusy()) return;
  const std::string file_name = AssignmentFileName();
  TMemIniFile ini(file_name);
  for (int n = 1; n <= 8; ++n)
    ini.WriteInteger(kAssignSection, LSKey(n), AssignBoxes[static_cast<std::size_t>(n - 1)]->currentIndex() + 1);
  std::string error;
  // A failed UpdateFile is shown with the file name and its error text.
  if (!ini.UpdateFile(&error)) ShowMsg("Datei kann nicht geschrieben werden: " + file_name + " (" + error + ")");
}

// Creates the dialog without a card; SetModule then binds it to one.
std::unique_ptr<TCardDialog> NewTfrmDun01() { return std::make_unique<TfrmDun01>(); }

}  // namespace travon
