/*
 * Dialog for the Vex02 card. The Aktion page switches and pulses sixteen outputs through two lamp
 * rows. The Einstellung page lists the sixteen ports in a grid with their ON, INV, BL and MF bits
 * and two timings shown in ms, and the editors above the grid change every selected row. Each grid
 * item refers to a PortRow owned by rows_; FillPortGrid rebuilds the rows on each SetModule, and
 * the card's change event redraws them. VST1Click loads the editors inside BeginBusy and EndBusy,
 * so edTVChange ignores the value changes that this causes.
 */
#include "config/dialogs/frm_vex02.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "config/window/card_dialog_factory.h"
#include "bus/bus_master.h"
#include "bus/vex02.h"
#include "core/error_channel.h"
#include "core/gui/tree_helpers.h"

namespace travon {

namespace {

// Grid columns in display order; colCount is the number of columns.
enum Column { colPort, colON, colINV, colTV1, colTV2, colBL, colMF, colCount };

// The card stores timings in steps of 50 ms: step 4 is shown as 200 ms, and 255 steps give the
// maximum of 12750 ms.
constexpr int kMsPerStep = 50;

// "1" when bit i of word is set: Bit(0x0004, 2) gives "1".
QString Bit(std::uint16_t word, int i) { return (word >> i) & 1 ? "1" : "0"; }

// A flag editor that shows "?" until a row is selected; btnFlagsClick then switches its text
// between 0 and 1.
QPushButton* FlagButton(QWidget* parent, const char* name, int left) {
  auto* button = new QPushButton("?", parent);
  button->setObjectName(name);
  button->setGeometry(left, 4, 30, 22);
  return button;
}

QSpinBox* TimingField(QWidget* parent, const char* name, int left) {
  auto* field = new QSpinBox(parent);
  field->setObjectName(name);
  field->setGeometry(left, 4, 70, 22);
  // The range and step match the card: 0 to 255 steps, moved 50 ms at a time.
  field->setRange(0, 255 * kMsPerStep);
  field->setSingleStep(kMsPerStep);
  field->setGroupSeparatorShown(false);
  // The value changes only through the arrows, 50 ms a step.
  if (auto* edit = field->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return field;
}

}  // namespace

TfrmVex02::TfrmVex02() : TCardDialogBase("Vex02", 291, 472) {
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 291, 453);
  auto* aktion = new QWidget;
  auto* einstellung = new QWidget;
  PageControl1->addTab(aktion, "Aktion");
  PageControl1->addTab(einstellung, "Einstellung");

  AddAddressRow(aktion, 8, "Aktiv ", 120, 190);
  (new QLabel("Direkt", aktion))->setGeometry(8, 40, 60, 16);
  LampRow direkt = AddLampRow(aktion, 8, 58, 16, clLime);
  LumiKette1 = direkt.lamps;
  BtnKette1 = direkt.buttons;
  (new QLabel("Impuls", aktion))->setGeometry(8, 116, 60, 16);
  LampRow impuls = AddLampRow(aktion, 8, 134, 16, clYellow);
  LumiKette2 = impuls.lamps;
  BtnKette2 = impuls.buttons;

  btnON = FlagButton(einstellung, "btnON", 4);
  btnINV = FlagButton(einstellung, "btnINV", 36);
  edTV1 = TimingField(einstellung, "edTV1", 68);
  edTv2 = TimingField(einstellung, "edTv2", 140);
  btnBL = FlagButton(einstellung, "btnBL", 214);
  btnMF = FlagButton(einstellung, "btnMF", 246);

  VST1 = new QTreeWidget(einstellung);
  VST1->setObjectName("VST1");
  VST1->setGeometry(4, 30, 277, 350);
  VST1->setColumnCount(colCount);
  VST1->setHeaderLabels({"Port", "ON", "INV", "TV1", "TV2", "BL", "MF"});
  VST1->setRootIsDecorated(false);
  VST1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VST1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VST1->setAllColumnsShowFocus(true);
  // Grid lines between the cells. A style sheet that styles the items takes over their whole
  // drawing, the selection included: selected rows get the palette's highlight colours back.
  VST1->setStyleSheet(
      "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
      "QTreeView::item:selected { background-color: palette(highlight); color: palette(highlighted-text); }");
  // Narrow flag columns and wider timing columns; the last column does not stretch, so all widths
  // stay fixed.
  for (int column : {colPort, colON, colINV, colBL, colMF}) VST1->setColumnWidth(column, column == colPort ? 32 : 30);
  for (int column : {colTV1, colTV2}) VST1->setColumnWidth(column, 50);
  VST1->header()->setStretchLastSection(false);

  btnLoadAVRDump = new QPushButton("Laden AVR", einstellung);
  btnLoadAVRDump->setGeometry(4, 388, 88, 25);
  btnSaveDumpToEE = new QPushButton("Speichern AVR", einstellung);
  btnSaveDumpToEE->setGeometry(96, 388, 92, 25);
  btnResetFirmWare = new QPushButton("Restore AVR", einstellung);
  btnResetFirmWare->setGeometry(192, 388, 88, 25);
  AddStatusBar(2);
  PageControl1->setCurrentIndex(0);

  BindButtons(BtnKette1, "BtnKette1BtnNrClick", [this](int nr) { BtnKette1BtnNrClick(nr); });
  BindButtons(BtnKette2, "BtnKette2BtnNrClick", [this](int nr) { BtnKette2BtnNrClick(nr); });
  connect(btnLoadAVRDump, &QPushButton::clicked, this,
          [this] { Guarded("btnLoadAVRDumpClick", [this] { btnLoadAVRDumpClick(); }); });
  connect(btnSaveDumpToEE, &QPushButton::clicked, this,
          [this] { Guarded("btnSaveDumpToEEClick", [this] { btnSaveDumpToEEClick(); }); });
  connect(btnResetFirmWare, &QPushButton::clicked, this,
          [this] { Guarded("btnResetFirmWareClick", [this] { btnResetFirmWareClick(); }); });
  connect(VST1, &QTreeWidget::itemSelectionChanged, this, [this] { Guarded("VST1Click", [this] { VST1Click(); }); });
  for (QSpinBox* field : {edTV1, edTv2}) {
    connect(field, &QSpinBox::valueChanged, this,
            [this, field] { Guarded("edTVChange", [this, field] { edTVChange(field); }); });
  }
  for (QPushButton* button : {btnON, btnINV, btnBL, btnMF}) {
    connect(button, &QPushButton::clicked, this,
            [this, button] { Guarded("btnFlagsClick", [this, button] { btnFlagsClick(button); }); });
  }
}

TfrmVex02::~TfrmVex02() { Detach(); }

TVex02* TfrmVex02::Vex() const { return static_cast<TVex02*>(module_); }

void TfrmVex02::Detach() {
  // The rows' card references go with the card.
  for (auto& row : rows_) row->card = nullptr;
  TCardDialogBase::Detach();
}

void TfrmVex02::SetModule(TBaseModul* card) {
  Detach();
  TCardDialog::SetModule(dynamic_cast<TVex02*>(card));
  if (module_ != nullptr) {
    BindEvent(module_->OnChange, "ModulDataChanged", [this] { ModulDataChanged(); });
    ShowAddress();
  }
  // The grid is rebuilt even without a card; it then shows only the port numbers.
  FillPortGrid();
}

void TfrmVex02::FillPortGrid() {
  BeginBusy();
  VST1->setUpdatesEnabled(false);
  try {
    // The tree is cleared before rows_ so no item is left referring to a freed row; painting is
    // off and busy mode is held meanwhile.
    VST1->clear();
    rows_.clear();
    for (int port = 0; port < 16; ++port) {
      // Each row records its port and the card, which is null when the dialog has no card.
      rows_.push_back(std::make_unique<PortRow>(PortRow{port, Vex()}));
      RepaintRow(VstAddNode(VST1, rows_.back().get()));
    }
  } catch (const std::exception& e) {
    ShowError(std::string(":") + e.what(), mkError);
  }
  VST1->setUpdatesEnabled(true);
  EndBusy();
}

QString TfrmVex02::CellText(int port, int column) const {
  if (port < 0 || port > 15) {
    DebugOutLines("index " + std::to_string(port) + "!");
    return {};
  }
  // Without a card only the Port column has text.
  if (module_ == nullptr) return column == colPort ? QString::number(port) : QString();
  const TVex02& card = *Vex();
  switch (column) {
    case colPort: return QString::number(port);
    case colON: return Bit(card.Ports, port);
    case colINV: return Bit(card.Invertiert, port);
    // Timings are converted from steps to ms for display.
    case colTV1: return QString::number(card.TVTrigger1[static_cast<std::size_t>(port)] * kMsPerStep);
    case colTV2: return QString::number(card.TVTrigger2[static_cast<std::size_t>(port)] * kMsPerStep);
    case colBL: return Bit(card.Typ1, port);
    case colMF: return Bit(card.Typ2, port);
    default: return {};
  }
}

void TfrmVex02::RepaintRow(QTreeWidgetItem* node) {
  // Items without a row object are left untouched.
  const auto* row = static_cast<PortRow*>(VstNodeObject(node));
  if (row == nullptr) return;
  for (int column = 0; column < colCount; ++column) node->setText(column, CellText(row->port, column));
}

void TfrmVex02::RepaintGrid() {
  for (int i = 0; i < VST1->topLevelItemCount(); ++i) RepaintRow(VST1->topLevelItem(i));
}

std::vector<TfrmVex02::PortRow*> TfrmVex02::SelectedRows() const {
  TvstHelper helper;
  VstForEachSelected(VST1, &TvstHelper::CollectSelected, &helper);
  std::vector<PortRow*> rows;
  // The rows come in the order in which the helper collected the selected items.
  for (QTreeWidgetItem* node : helper.Nodes) rows.push_back(static_cast<PortRow*>(VstNodeObject(node)));
  return rows;
}

void TfrmVex02::FormActivate() {
  if (module_ == nullptr) return;
  RefreshSwitches();
  const int ifc_nr = module_->BusMaster != nullptr ? module_->BusMaster->IFCNr : 0;
  // The IFC number is masked to its low byte; without a bus master it shows as 0.
  setWindowTitle(QString::fromStdString("Vex02 [$" + Hex2(ifc_nr & 0xFF) + "/$" + Hex2(module_->Address) + "] "));
}

void TfrmVex02::chbAktivClick() {
  if (module_ == nullptr || IsBusy()) return;
  TCardDialogBase::chbAktivClick();
  if (module_ == nullptr) return;
  // The dump is requested only once per dialog, the first time the card is switched active here.
  if (!dump_requested_ && module_->Active) {
    dump_requested_ = true;
    Vex()->LoadAVRDump();
  }
}

void TfrmVex02::ModulDataChanged() {
  if (module_ == nullptr) return;
  // Busy mode spans the refresh of the lamps and the grid.
  BeginBusy();
  if (LumiKette1->LEDValue() != Vex()->Ports) LumiKette1->SetLEDValue(Vex()->Ports);
  RepaintGrid();
  EndBusy();
}

void TfrmVex02::BtnKette1BtnNrClick(int btn_nr) {
  if (module_ == nullptr) return;
  LumiKette1->ToggleLED(btn_nr);
  // The lamp's state after the toggle decides whether port btn_nr is switched on or off.
  if (module_->Active) Vex()->SetPort(btn_nr, ((LumiKette1->LEDValue() >> btn_nr) & 1) != 0, false);
}

void TfrmVex02::BtnKette2BtnNrClick(int btn_nr) {
  if (module_ == nullptr) return;
  LumiKette2->ToggleLED(btn_nr);
  if (module_->Active) Vex()->TriggerPort(btn_nr);
}

void TfrmVex02::btnLoadAVRDumpClick() {
  if (module_ != nullptr) Vex()->LoadAVRDump();
}

void TfrmVex02::btnSaveDumpToEEClick() {
  if (module_ != nullptr) Vex()->SaveDumpToEE();
}

void TfrmVex02::btnResetFirmWareClick() {
  if (module_ != nullptr) Vex()->ResetFirmWare();
}

void TfrmVex02::VST1Click() {
  if (module_ == nullptr) return;
  const std::vector<PortRow*> rows = SelectedRows();
  if (rows.empty()) return;
  // Busy mode keeps the setValue calls below from reaching edTVChange as edits.
  BeginBusy();
  // With several rows selected, the editors show the last collected row.
  const int i = rows.back()->port;
  const TVex02& card = *Vex();
  btnON->setText(Bit(card.Ports, i));
  btnINV->setText(Bit(card.Invertiert, i));
  btnBL->setText(Bit(card.Typ1, i));
  btnMF->setText(Bit(card.Typ2, i));
  edTV1->setValue(card.TVTrigger1[static_cast<std::size_t>(i)] * kMsPerStep);
  edTv2->setValue(card.TVTrigger2[static_cast<std::size_t>(i)] * kMsPerStep);
  EndBusy();
}

void TfrmVex02::edTVChange(QSpinBox* sender) {
  if (module_ == nullptr || IsBusy() || (sender != edTV1 && sender != edTv2)) return;
  const int value = sender->value();
  // Refuses values outside 0 to 12750 ms, the card's range of 0 to 255 steps.
  if (value < 0 || value > 255 * kMsPerStep) {
    ShowMsg("Ungültige Zeit " + std::to_string(value) + " msec: erlaubt sind 0 bis 12750.");
    return;
  }
  BeginBusy();
  // The new timing goes to every selected port; integer division turns ms into steps, so 120 ms
  // becomes step 2.
  for (PortRow* row : SelectedRows()) {
    if (sender == edTV1)
      Vex()->SetTVTrigger1(row->port, value / kMsPerStep);
    else
      Vex()->SetTVTrigger2(row->port, value / kMsPerStep);
  }
  RepaintGrid();
  EndBusy();
}

void TfrmVex02::btnFlagsClick(QPushButton* sender) {
  if (module_ == nullptr) return;
  const std::vector<PortRow*> rows = SelectedRows();
  if (rows.empty()) return;
  // A button that does not show "1" (so "0" or "?") sets the bit; one that shows "1" clears it.
  const bool set = sender->text() != "1";
  sender->setText(set ? "1" : "0");
  TVex02& card = *Vex();
  std::uint16_t word = sender == btnON    ? card.Ports
                       : sender == btnINV ? card.Invertiert
                       : sender == btnBL  ? card.Typ1
                                          : card.Typ2;
  // Example: Ports 0x0001, with ports 2 and 5 selected and btnON showing 0, becomes 0x0025.
  for (const PortRow* row : rows) {
    const auto bit = static_cast<std::uint16_t>(1u << row->port);
    word = set ? static_cast<std::uint16_t>(word | bit) : static_cast<std::uint16_t>(word & ~bit);
  }
  // The whole word goes through the setter that matches the button.
  if (sender == btnON)
    card.SetPorts(word);
  else if (sender == btnINV)
    card.SetInvertiert(word);
  else if (sender == btnBL)
    card.SetTyp1(word);
  else
    card.SetTyp2(word);
  // The grid is redrawn right away from the card's words.
  RepaintGrid();
}

std::unique_ptr<TCardDialog> NewTfrmVex02() { return std::make_unique<TfrmVex02>(); }

}  // namespace travon
