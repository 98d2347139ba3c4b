#pragma once
// Dialog of the switch card Vex02: outputs switched and pulsed like the Vex01 dialog, and a
// settings grid with one row per output for the card's flag words and timing values.

#include <array>
#include <memory>

#include "config/dialogs/card_dialog_base.h"
#include "config/dialogs/lamp_row.h"

class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace travon {

class TVex02;

class TfrmVex02 : public TCardDialogBase {
  Q_OBJECT

 public:
  TfrmVex02();
  ~TfrmVex02() override;
  const char* FormClassName() const override { return "TfrmVex02"; }

  void SetModule(TBaseModul* card) override;
  // Unbinds the card events this dialog bound as well.
  void Detach() override;
  void FormActivate() override;
  void FillPortGrid();

  // The first switch-on also asks the card for its settings dump.
  void chbAktivClick() override;
  void ModulDataChanged();
  void BtnKette1BtnNrClick(int btn_nr);
  void BtnKette2BtnNrClick(int btn_nr);
  void btnLoadAVRDumpClick();
  void btnSaveDumpToEEClick();
  void btnResetFirmWareClick();
  // Shows the flags and timings of the last selected row on the buttons and timing fields.
  void VST1Click();
  // A timing field changed: its value (ms, div 50) goes to every selected output.
  void edTVChange(QSpinBox* sender);
  // A flag button sets or clears its bit in every selected output.
  void btnFlagsClick(QPushButton* sender);

  // The text of a grid cell for output `port` (none for a number outside 0..15).
  QString CellText(int port, int column) const;
  // Brings every row's texts in line with the card.
  void RepaintGrid();
  bool DumpRequested() const { return dump_requested_; }

  QTabWidget* PageControl1 = nullptr;
  TLumiKette* LumiKette1 = nullptr;
  TBtnKette* BtnKette1 = nullptr;
  TLumiKette* LumiKette2 = nullptr;
  TBtnKette* BtnKette2 = nullptr;
  QPushButton* btnON = nullptr;
  QPushButton* btnINV = nullptr;
  QPushButton* btnBL = nullptr;
  QPushButton* btnMF = nullptr;
  QSpinBox* edTV1 = nullptr;  // the timing fields with their up-down arrows (UpDown1, UpDown2)
  QSpinBox* edTv2 = nullptr;
  QTreeWidget* VST1 = nullptr;
  QPushButton* btnLoadAVRDump = nullptr;
  QPushButton* btnSaveDumpToEE = nullptr;
  QPushButton* btnResetFirmWare = nullptr;


 private:
  // Node data of a grid row.
  struct PortRow {
    int port = 0;
    TVex02* card = nullptr;
  };

  TVex02* Vex() const;
  std::vector<PortRow*> SelectedRows() const;
  void RepaintRow(QTreeWidgetItem* node);

  std::vector<std::unique_ptr<PortRow>> rows_;
  bool dump_requested_ = false;
};

}  // namespace travon
