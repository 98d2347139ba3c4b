#pragma once
// Dialog of the throttle card Dun01: four throttles, the occupancy and light-barrier lamps, the
// stop mode of each light barrier, and the assignment of light barriers to throttles, kept in the
// card's EEPROM and in the assignment file "Dun01_" AA ".ini" beside the program.

#include <array>
#include <string>

#include "config/dialogs/card_dialog_base.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace travon {

class TDun01;
class TLumi;
class TSpeedi;

class TfrmDun01 : public TCardDialogBase {
  Q_OBJECT

 public:
  TfrmDun01();
  ~TfrmDun01() override;
  const char* FormClassName() const override { return "TfrmDun01"; }

  void SetModule(TBaseModul* card) override;
  // Unbinds the card events this dialog bound as well.
  void Detach() override;
  void FormActivate() override;

  // Lamp i of SensorLEDs is on when bit i is set.
  void ShowSensorLEDs(unsigned bits);
  // Processes window messages until more than `ms` milliseconds have passed (at least once).
  void DelayProcessing(int ms);

  // The output timer follows the card's real state. This click is the only place that starts it.
  void chbAktivClick() override;
  // Sends every throttle whose control differs from the card's stored state.
  void TimerOutputTimer();
  void ModulDataChanged();
  void ModulSpeedChanged();
  void ModulGBMChanged();
  void ModulLSChaged();
  void ModulSettingsChanged();
  void SpeediChange(TSpeedi* sender);
  void SpeediBtnNrClick(TSpeedi* sender);
  void lblFRxClick();
  void cboLSxChange(QComboBox* sender);
  void btnLSZ_LoadEEPROMClick();
  void btnLSZ_SaveEEPROMClick();
  void btnLSZ_LoadFileClick();
  void btnLSZ_SaveFileClick();

  // The assignment file of the card: beside the program unless a folder was set.
  std::string AssignmentFileName() const;
  void SetAssignmentFolder(const std::string& folder) { assignment_folder_ = folder; }

  QTabWidget* PageControl1 = nullptr;
  QCheckBox* chbGouped = nullptr;
  std::array<TLumi*, 8> SensorLEDs{};
  std::array<QComboBox*, 8> ModeBoxes{};
  std::array<QComboBox*, 8> AssignBoxes{};
  std::array<TLumi*, 4> ledGBM{};
  std::array<QLabel*, 4> lblFR{};
  std::array<TSpeedi*, 4> Speedi{};
  QPushButton* btnLSZ_LoadFile = nullptr;
  QPushButton* btnLSZ_SaveFile = nullptr;
  QPushButton* btnLSZ_LoadEEPROM = nullptr;
  QPushButton* btnLSZ_SaveEEPROM = nullptr;
  QTimer* TimerOutput = nullptr;


 private:
  TDun01* Dun() const;
  // TimerOutput runs exactly while the card is active.
  void SyncOutputTimer();
  // Selects item value - 1 of every assignment list whose card assignment is 1..4.
  void ShowCardAssignments();

  std::string assignment_folder_;
  bool loading_eeprom_ = false;  // "Load EEPROM" waits for the replies
};

}  // namespace travon
