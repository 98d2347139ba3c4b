/*
 * Shows one timetable as a grid of script lines with a current-line mark, a pane of local
 * variables, a message pane, a tool bar of run buttons and a wait-counter button, all around one
 * TimetableScript. The nested Host turns the interpreter's notices into grid marks, status text
 * and timer changes, while grid edits, inserts and deletes go the other way into the script.
 * Timer1 calls Step once per tick, and Counter1 calls CounterTick once a second; CounterShown
 * starts and stops Counter1 from the interpreter's counter state. filling_grid_ is raised around
 * the window's own grid writes so that cellChanged does not feed them back into the script. While
 * the record hook holds this window and RECORD is checked, incoming lines are inserted at the
 * program counter.
 */
#include "control/timetable/fahrt_recorder.h"

#include <QAction>
#include <QBrush>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/conversions.h"
#include "core/dialogs.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/file_replacement.h"
#include "core/gui/grid_helpers.h"
#include "core/gui/owned_window.h"
#include "core/gui/qt_dialogs.h"
#include "core/gui/screen_position.h"
#include "core/text_codec.h"
#include "dispatcher/dispatcher.h"

namespace travon {

namespace {

constexpr int kInitialRows = 49;  // 50 grid rows with the header
constexpr int kMarkCol = 0;
constexpr int kNumberCol = 1;
// Grid column c from here on holds script field c - 2, so column 3 edits field 1, the statement;
// CellEdited relies on this offset.
constexpr int kFirstScriptCol = 2;  // label, statement, comment follow

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Keeps the last path element only, e.g. "dir/plan.txt" gives "plan.txt"; used for the caption and
// for the signal-timer file check.
std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The backup of a timetable file: same folder and base name, extension ".BAK".
std::string BackupName(const std::string& path) {
  // E.g. "/a/plan.txt" gives "/a/plan.BAK", and "plan.txt" without a folder gives "plan.BAK".
  return (std::filesystem::path(path).parent_path() / std::filesystem::path(path).stem()).string() + ".BAK";
}

bool SameFile(const std::string& a, const std::string& b) {
  // The non-throwing overload turns a missing file into false instead of an exception, so a backup
  // that does not exist yet counts as a different file.
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// --- The interpreter's view of the window ---

class TfrmFahrtRecorder::Host : public ScriptHost {
 public:
  explicit Host(TfrmFahrtRecorder& window) : w_(window) {}
  void CurrentLineChanged(int old_pc, int new_pc) override {
    w_.MarkRow(old_pc, false);
    w_.MarkRow(new_pc, true);
    if (QTableWidgetItem* item = w_.StringGrid1->item(new_pc, kMarkCol)) w_.StringGrid1->scrollToItem(item);
    w_.StatusPanels[0]->setText(QString::number(new_pc + 1));
  }
  // ShowAllRows also goes through ClearMarks, which empties the interpreter's return stack.
  void ScriptReset() override { w_.ShowAllRows(); }
  void LinesAppended(int first) override {
    const auto& lines = w_.script_.Script();
    // ShowScriptRow grows the grid as needed, so appended lines beyond the last grid row still get
    // rows.
    for (int i = first; i < static_cast<int>(lines.size()); ++i) w_.ShowScriptRow(i, lines[static_cast<std::size_t>(i)]);
  }
  void ShowMessage(const std::string& text) override { w_.Memo1->appendPlainText(Q(text)); }
  void TickIntervalChanged(int ms) override {
    // The new interval takes effect at once; a timetable that is not running stays stopped.
    w_.Timer1->setInterval(ms);
  }
  // Mirrors the counter into the button text and state and starts or stops Counter1.
  void CounterChanged() override { w_.CounterShown(); }

 private:
  TfrmFahrtRecorder& w_;
};

void TimetableRecordHandler::operator()(const std::string& text) const {
  // RecordLine itself drops the text unless the RECORD button is checked.
  if (window != nullptr) window->RecordLine(text);
}

// --- Creation ---

TfrmFahrtRecorder::TfrmFahrtRecorder(QWidget* owner)
    : QWidget(owner, kOwnedWindowFlags), host_(std::make_unique<Host>(*this)) {
  // Must come first: it creates the grid, the status panels and the timers that the host and the
  // following lines use.
  BuildWindow();
  script_.SetHost(host_.get());
  // Fills row 0 from the interpreter's first line, then numbers every row and marks row 0 to match
  // the program counter 0.
  ShowScriptRow(0, script_.Script().front());
  RenumberRows();
  MarkRow(0, true);
  // The mark column is as wide as the design gives it, or as its ">>" needs in this font.
  const QAbstractItemView* grid_view = StringGrid1;
  StringGrid1->setColumnWidth(kMarkCol, std::max(StringGrid1->columnWidth(kMarkCol), grid_view->sizeHintForColumn(kMarkCol)));
  StatusPanels[0]->setText("1");
  ShowVariables();
  for (const std::string& line : ExampleScript()) Memo1->appendPlainText(Q(line));
}

TfrmFahrtRecorder::~TfrmFahrtRecorder() {
  // The record hook holds a guarded reference to this window: nothing here reaches back into
  // the main window, which may already be gone.
  Timer1->stop();
  Counter1->stop();
  // The interpreter holds a raw pointer to host_; clearing it leaves no pointer to the host once
  // host_ is freed.
  script_.SetHost(nullptr);
}

void TfrmFahrtRecorder::SetLinks(TimetableLinks links) {
  links_ = std::move(links);
  // A null GlobalVars makes the interpreter fall back to its own private list of "#" variables.
  script_.SetDispatcher(links_.Dispatcher);
  script_.SetGlobalVars(links_.GlobalVars);
}

void TfrmFahrtRecorder::BuildWindow() {
  setObjectName("frmFahrtRecorder");
  setWindowTitle(kCaption);
  resize(800, 397);
  // The frame's top-left corner, below the main window's tool bar; on the screen of the main
  // window, counted from its available area like the main window's own place.
  move(OnAvailableArea({0, 61}, AvailableAreaOf(parentWidget() != nullptr ? *parentWidget() : *this)));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(ToolBar1);
  const auto tool_button = [this](const char* name, const char* text, QStyle::StandardPixmap icon, const char* hint) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(text);
    // SP_CustomBase stands for no icon, used by REC, which shows its text only.
    if (icon != QStyle::SP_CustomBase) button->setIcon(style()->standardIcon(icon));
    button->setToolTip(hint);
    ToolBar1->addWidget(button);
    return button;
  };
  ToolButtonOPEN = tool_button("ToolButtonOPEN", "Öffnen", QStyle::SP_DialogOpenButton, "Fahrtablauf öffnen");
  ToolButtonSAVE = tool_button("ToolButtonSAVE", "Speichern", QStyle::SP_DialogSaveButton, "Fahrtablauf speichern");
  ToolBar1->addSeparator();
  ToolButtonRECORD = tool_button("ToolButtonRECORD", "REC", QStyle::SP_CustomBase, "Diverse Aktionen aufzeichnen");
  ToolButtonSTOP = tool_button("ToolButtonSTOP", "STOP", QStyle::SP_MediaStop, "Stop Ablauf. Returnstack wird gelöscht.");
  ToolButtonRUN = tool_button("ToolButtonRUN", "RUN", QStyle::SP_MediaPlay, "Start Ablauf");
  ToolButtonPAUSE = tool_button("ToolButtonPAUSE", "PAUSE", QStyle::SP_MediaPause, "Pause Ablauf. Returnstack bleibt erhalten.");
  // Exclusive group: exactly one of RECORD, STOP, RUN and PAUSE is checked, so checking another
  // one unchecks RECORD and RecordLine then ignores incoming text.
  run_buttons_ = new QButtonGroup(this);
  run_buttons_->setExclusive(true);
  for (QToolButton* b : {ToolButtonRECORD, ToolButtonSTOP, ToolButtonRUN, ToolButtonPAUSE}) {
    b->setCheckable(true);
    run_buttons_->addButton(b);
  }
  ToolButtonSTOP->setChecked(true);
  ToolBar1->addSeparator();
  ToolButtonSTEP = tool_button("ToolButtonSTEP", "Schritt", QStyle::SP_MediaSkipForward, "Einzelschritt");
  ToolBar1->addSeparator();
  // Shows the wait counter's seconds; stays disabled until CounterShown finds the counter enabled.
  btnCounterStop = new QPushButton("0", ToolBar1);
  btnCounterStop->setObjectName("btnCounterStop");
  btnCounterStop->setFixedSize(75, 22);
  btnCounterStop->setToolTip("Zustand Warteschleife");
  btnCounterStop->setEnabled(false);
  ToolBar1->addWidget(btnCounterStop);

  auto* vertical = new QSplitter(Qt::Vertical, this);
  layout->addWidget(vertical, 1);
  auto* horizontal = new QSplitter(Qt::Horizontal, vertical);

  // Five columns: the ">>" mark, the 1-based line number, then label, statement and comment.
  StringGrid1 = new QTableWidget(kInitialRows, 5, horizontal);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setToolTip("Ablaufplan. Weitere Funktionen mit rechter Maustaste.");
  StringGrid1->setHorizontalHeaderLabels({"", "ZlNr", "Marke", "Anweisung", "Bemerkung"});
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->verticalHeader()->setMinimumSectionSize(16);
  for (const auto& [col, width] : {std::pair{0, 21}, {1, 40}, {2, 74}, {3, 240}, {4, 231}})
    StringGrid1->setColumnWidth(col, width);
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  // A single click is not an edit trigger, so it only moves the program counter through
  // cellClicked.
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);

  MemoVars = new QPlainTextEdit(horizontal);
  MemoVars->setObjectName("MemoVars");
  MemoVars->setReadOnly(true);
  MemoVars->setToolTip("Liste lokaler Variablen");
  horizontal->setStretchFactor(0, 1);
  horizontal->setSizes({640, 160});

  auto* bottom = new QWidget(vertical);
  auto* bottom_layout = new QHBoxLayout(bottom);
  bottom_layout->setContentsMargins(0, 0, 0, 0);
  bottom_layout->setSpacing(0);
  Memo1 = new QPlainTextEdit(bottom);
  Memo1->setObjectName("Memo1");
  Memo1->setToolTip("Fehler, Hinweise, etc.");
  // Keeps at most kMessageLines lines; older ones drop off the top.
  Memo1->setMaximumBlockCount(kMessageLines);
  bottom_layout->addWidget(Memo1, 1);
  auto* corner = new QVBoxLayout;
  corner->addStretch(1);
  Button1 = new QPushButton("X", bottom);
  Button1->setObjectName("Button1");
  Button1->setFixedSize(16, 16);
  corner->addWidget(Button1);
  bottom_layout->addLayout(corner);
  vertical->setStretchFactor(0, 1);
  vertical->setSizes({260, 90});

  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  status->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(status);
    panel->setFixedWidth(50);
    status->addWidget(panel);
    StatusPanels.push_back(panel);
  }
  layout->addWidget(status);

  PopupMenu1 = new QMenu(this);
  popZeileEinfuegen1 = PopupMenu1->addAction("Zeile Einfügen");
  PopupMenu1->addSeparator();
  popZeileLoeschen1 = PopupMenu1->addAction("Zeile Löschen");
  popAllesLoeschen = PopupMenu1->addAction("Alles Löschen");

  Timer1 = new QTimer(this);
  // Starts at the default; TIMERTIME and a loaded signal-timer file change it later.
  Timer1->setInterval(TimetableScript::kDefaultTickInterval);
  Counter1 = new QTimer(this);
  Counter1->setInterval(1000);

  // Every handler catches what it raises: nothing may cross the event loop.
  const auto guarded = [](const char* where, const std::function<void()>& work) {
    try {
      work();
    } catch (const std::exception& e) {
      ShowError(std::string("TfrmFahrtRecorder.") + where + ": " + e.what(), mkError);
    }
  };
  connect(ToolButtonOPEN, &QToolButton::clicked, this, [=, this] { guarded("ToolButtonOPENClick", [this] { ToolButtonOPENClick(); }); });
  connect(ToolButtonSAVE, &QToolButton::clicked, this, [=, this] { guarded("ToolButtonSAVEClick", [this] { ToolButtonSAVEClick(); }); });
  connect(ToolButtonRUN, &QToolButton::clicked, this, [this] { ToolButtonRUNClick(); });
  connect(ToolButtonSTOP, &QToolButton::clicked, this, [this] { ToolButtonSTOPClick(); });
  connect(ToolButtonPAUSE, &QToolButton::clicked, this, [this] { ToolButtonPAUSEClick(); });
  connect(ToolButtonRECORD, &QToolButton::clicked, this, [this] { ToolButtonRECORDClick(); });
  connect(ToolButtonSTEP, &QToolButton::clicked, this, [=, this] { guarded("ToolButtonSTEPClick", [this] { ToolButtonSTEPClick(); }); });
  connect(btnCounterStop, &QPushButton::clicked, this, [this] { btnCounterStopClick(); });
  connect(Button1, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
  connect(Timer1, &QTimer::timeout, this, [=, this] { guarded("Timer1Timer", [this] { Tick(); }); });
  connect(Counter1, &QTimer::timeout, this, [this] { script_.CounterTick(); });
  // Clicking any row, even a spare one below the script, moves the program counter there; SetPC
  // appends empty lines up to it and the host moves the mark.
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { script_.SetPC(row); });
  // cellChanged also fires for the window's own writes; CellEdited filters those out through
  // filling_grid_.
  connect(StringGrid1, &QTableWidget::cellChanged, this, [=, this](int row, int col) {
    guarded("StringGrid1SetEditText", [=, this] { CellEdited(row, col); });
  });
  connect(StringGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos)); });
  connect(popZeileEinfuegen1, &QAction::triggered, this, [=, this] {
    // currentRow is -1 without a current cell, which InsertRowAt and DeleteRowAt ignore.
    guarded("popZeileEinfuegen1Click", [this] { InsertRowAt(StringGrid1->currentRow()); });
  });
  connect(popZeileLoeschen1, &QAction::triggered, this, [=, this] {
    guarded("popZeileLoeschen1Click", [this] { DeleteRowAt(StringGrid1->currentRow()); });
  });
  connect(popAllesLoeschen, &QAction::triggered, this, [=, this] { guarded("popAllesLoeschenClick", [this] { ClearAll(); }); });
}

// --- Activation and closing ---

void TfrmFahrtRecorder::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // At the first show rather than the first activation, so a window that is never activated
  // (opened by "Laden", offscreen) knows its external commands too.
  if (!activated_) FirstActivation();
}

void TfrmFahrtRecorder::FirstActivation() {
  // Resets the wait counter, then prefixes the window number once: "Plan" in window 3 becomes "(3)
  // Plan", and a caption already starting with "(" is left alone.
  activated_ = true;
  btnCounterStopClick();
  const QString caption = windowTitle();
  if (WindowNumber > 0 && !caption.isEmpty() && !caption.startsWith('('))
    setWindowTitle(QString("(%1) %2").arg(WindowNumber).arg(caption));
  script_.BuildExternalMap();
  // The list of external commands replaces the example script shown since construction.
  Memo1->clear();
  Memo1->appendPlainText("Verfügbare externe Methoden: ");
  for (const std::string& line : script_.ExternalMapLines()) Memo1->appendPlainText(Q(line));
}

void TfrmFahrtRecorder::closeEvent(QCloseEvent* event) {
  // Releases the record hook before closing so recorded text no longer reaches this window.
  StopRecording();
  Timer1->stop();
  Counter1->stop();
  // Only numbered windows are deleted and leave the timetable list; window 0 is just hidden and
  // keeps its script.
  if (WindowNumber > 0) {
    // Freed later from the event loop, never under a handler of its own that is still running.
    setAttribute(Qt::WA_DeleteOnClose, true);
    if (links_.RemoveTimetable) links_.RemoveTimetable(this);
  }
  event->accept();
}

// --- Files ---

void TfrmFahrtRecorder::ShowCaption(const std::string& name) {
  // Window 2 with "A.TXT" gives "(2) A.TXT"; window 0 shows the name alone.
  const std::string caption = WindowNumber > 0 ? "(" + std::to_string(WindowNumber) + ") " + name : name;
  setWindowTitle(Q(caption));
  if (WindowNumber > 0 && links_.RenameTimetable) links_.RenameTimetable(this);
}

void TfrmFahrtRecorder::ToolButtonOPENClick() {
  const DialogsConcern concerns(*this);
  const auto name = Dialogs().OpenFileName("Fahrtablauf öffnen", FileName, kFileFilter);
  // A cancelled dialog gives no name and nothing is loaded.
  if (name) LoadScript(*name);
}

void TfrmFahrtRecorder::LoadScript(const std::string& file_name) {
  // The counter is reset even when the file then cannot be read.
  script_.ResetCounter();
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(FindFileNoCase(file_name), bytes, &error)) {
    ShowError("TfrmFahrtRecorder.LoadScript: " + error, mkError);
    ShowMsg("Die Fahrplandatei \"" + file_name + "\" kann nicht gelesen werden.");
    return;  // the caption and the script stay as they were
  }
  const std::string name = FileNameOnly(file_name);
  ShowCaption(name);
  const std::vector<std::string> lines = SplitLines(DecodeFileText(bytes));
  // An empty file renames the caption but keeps the current script.
  if (lines.empty()) return;
  // Stops Timer1 before the script is replaced.
  SetScript(lines);
  // For the signal timer's own file the signal timer reloads its settings, and its Timer value
  // becomes this window's tick interval.
  if (links_.Dispatcher != nullptr && links_.Dispatcher->SignalTimer->IsSTFile(name)) {
    links_.Dispatcher->SignalTimer->LoadFromIni(std::string());
    Timer1->setInterval(links_.Dispatcher->SignalTimer->Timer);
  }
}

bool TfrmFahrtRecorder::SaveScriptFile(const std::string& file_name) {
  std::string error;
  // Writes the stored lines as they are, label, statement and comment separated by TABs.
  if (WriteTextFileLines(file_name, script_.Script(), &error)) return true;
  ShowError("TfrmFahrtRecorder.SaveScriptFile: " + error, mkError);
  return false;
}

void TfrmFahrtRecorder::ToolButtonSAVEClick() {
  // The save dialog and the question are this window's, whichever window is active in between.
  const DialogsConcern concerns(*this);
  // The only question is the window's own, asked below; the dialog asks none.
  const auto chosen = Dialogs().SaveFileName("Fahrtablauf speichern", FileName, kFileFilter,
                                             {.extension = "", .confirm_overwrite = false});
  // Cancel and an empty name both leave everything unchanged.
  if (!chosen || chosen->empty()) return;
  // Resolved case-insensitively, so an existing file in other letter case is overwritten rather
  // than a second file created beside it.
  const std::string target = FindFileNoCase(*chosen);
  const bool exists = FileExistsNoCase(*chosen);
  // Saving under the current FileName overwrites without asking; any other existing name needs a
  // Yes.
  if (*chosen != FileName && exists &&
      Dialogs().Ask("Frage", "Speichern Datei. Überschreiben wirklich ?", MsgButtons::YesNo) != MsgResult::Yes)
    return;
  if (exists) {
    // The previous version goes to the ".BAK" file; a failed copy does not stop the save, and a
    // ".BAK" file saved under its own name is not copied onto itself. The copy gets the
    // timetable's mode and group.
    const std::string backup = ChangeFileExtNoCase(BackupName(target), ".BAK");
    std::string bytes;
    if (!SameFile(backup, target) && ReadWholeFile(target, bytes)) ReplaceFile(backup, bytes, nullptr, target);
  }
  // On a failed write FileName and the caption stay as they were.
  if (!SaveScriptFile(target)) return;
  // FileName keeps the name as chosen, not the case-resolved target.
  FileName = *chosen;
  ShowCaption(FileNameOnly(*chosen));
}

// --- The script in the grid ---

void TfrmFahrtRecorder::SetScript(const std::vector<std::string>& lines) {
  Timer1->stop();
  script_.SetScript(lines);  // the interpreter calls ScriptReset, which shows every row
}

void TfrmFahrtRecorder::ShowAllRows() {
  const auto& lines = script_.Script();
  filling_grid_ = true;
  StringGrid1->clearContents();
  // One spare row below the script and at least two rows in all: three lines give four rows, an
  // empty script gives two.
  StringGrid1->setRowCount(std::max<int>(static_cast<int>(lines.size()), 1) + 1);  // and a spare row
  filling_grid_ = false;
  // Must follow the resize so the mark and number columns of every row are emptied.
  ClearMarks();
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) ShowScriptRow(i, lines[static_cast<std::size_t>(i)]);
  RenumberRows();
}

void TfrmFahrtRecorder::ShowScriptRow(int index, const std::string& stored) {
  if (index < 0) return;
  filling_grid_ = true;
  if (StringGrid1->rowCount() < index + 1) StringGrid1->setRowCount(index + 1);
  // Relies on SplitStored giving all three fields, read by index below.
  const std::vector<std::string> fields = TimetableScript::SplitStored(stored);
  SetGridCell(StringGrid1, kMarkCol, index, std::string());
  SetGridCell(StringGrid1, kNumberCol, index, std::to_string(index + 1));
  for (int f = 0; f < 3; ++f) SetGridCell(StringGrid1, kFirstScriptCol + f, index, fields[static_cast<std::size_t>(f)]);
  for (int col : {kMarkCol, kNumberCol}) {
    if (QTableWidgetItem* item = StringGrid1->item(index, col)) {
      // The mark and number cells are made read-only and drawn with the button colour, so only the
      // script columns can be edited.
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      item->setBackground(palette().button());
    }
  }
  filling_grid_ = false;
}

void TfrmFahrtRecorder::ClearMarks() {
  // Every structural grid change comes through here, so it also drops the interpreter's return
  // stack.
  script_.ClearReturnStack();
  filling_grid_ = true;
  for (int row = 0; row < StringGrid1->rowCount(); ++row) {
    SetGridCell(StringGrid1, kMarkCol, row, std::string());
    SetGridCell(StringGrid1, kNumberCol, row, std::string());
  }
  filling_grid_ = false;
}

void TfrmFahrtRecorder::RenumberRows() {
  filling_grid_ = true;
  for (int row = 0; row < StringGrid1->rowCount(); ++row) {
    // Also clears every ">>", so callers re-mark the current row afterwards.
    SetGridCell(StringGrid1, kMarkCol, row, std::string());
    SetGridCell(StringGrid1, kNumberCol, row, std::to_string(row + 1));
  }
  filling_grid_ = false;
}

void TfrmFahrtRecorder::MarkRow(int row, bool mark) {
  // Out-of-range rows, such as -1 for "no previous line", are ignored.
  if (row < 0 || row >= StringGrid1->rowCount()) return;
  filling_grid_ = true;
  SetGridCell(StringGrid1, kMarkCol, row, mark ? ">>" : "");
  filling_grid_ = false;
}

std::string TfrmFahrtRecorder::ScriptCellText(int row, int col) const { return GridCell(StringGrid1, col, row); }

void TfrmFahrtRecorder::CellEdited(int row, int col) {
  // Skips the window's own writes and edits in the mark and number columns.
  if (filling_grid_ || col < kFirstScriptCol) return;
  // SetScriptCell appends empty lines up to row, so typing into the spare row extends the script.
  script_.SetScriptCell(col - kFirstScriptCol, row, ScriptCellText(row, col));
  // E.g. three lines, an edit in row 3 makes four, and the grid grows to five rows.
  if (StringGrid1->rowCount() < script_.LineCount() + 1) {  // keep a spare row below the script
    filling_grid_ = true;
    StringGrid1->setRowCount(script_.LineCount() + 1);
    filling_grid_ = false;
    RenumberRows();
    MarkRow(script_.PC(), true);
  }
}

void TfrmFahrtRecorder::InsertRowAt(int row) {
  if (row < 0) return;
  ClearMarks();
  filling_grid_ = true;
  GridInsertRow(StringGrid1, row, std::string(), nullptr);
  filling_grid_ = false;
  // Below the last script line the grid's spare rows have no script line to move.
  if (row <= script_.LineCount()) script_.InsertLine(row, "\t\t");
  RenumberRows();
}

void TfrmFahrtRecorder::DeleteRowAt(int row) {
  if (row < 0) return;
  ClearMarks();
  filling_grid_ = true;
  GridDeleteRow(StringGrid1, row);
  filling_grid_ = false;
  // The grid row goes even when DeleteLine refuses, as for the last remaining line or a spare row.
  script_.DeleteLine(row);
  RenumberRows();
}

// An empty list leaves the script with one empty line.
void TfrmFahrtRecorder::ClearAll() { SetScript({}); }

void TfrmFahrtRecorder::ShowVariables() {
  // Redraws only when the revision changed, so most ticks do not rewrite the pane.
  if (script_.LocalVars().Revision() == shown_vars_revision_) return;
  shown_vars_revision_ = script_.LocalVars().Revision();
  QStringList lines;
  for (const std::string& line : script_.LocalVars().Lines()) lines << Q(line);
  MemoVars->setPlainText(lines.join('\n'));
}

// --- Running ---

void TfrmFahrtRecorder::Tick() {
  script_.Step();
  ShowVariables();
}

void TfrmFahrtRecorder::ToolButtonSTEPClick() { Tick(); }

void TfrmFahrtRecorder::ToolButtonRUNClick() {
  // Runs on from the current program counter; the return stack and the wait counter are kept.
  Timer1->start();
  StopRecording();
}

void TfrmFahrtRecorder::ToolButtonSTOPClick() {
  Timer1->stop();
  StopRecording();
  btnCounterStopClick();
  // Unlike PAUSE, STOP also drops the return stack, so a later RUN no longer returns from
  // subroutines.
  script_.ClearReturnStack();
}

void TfrmFahrtRecorder::ToolButtonPAUSEClick() {
  Timer1->stop();
  StopRecording();
  btnCounterStopClick();
}

void TfrmFahrtRecorder::ToolButtonRECORDClick() {
  Timer1->stop();
  btnCounterStopClick();
  script_.ClearReturnStack();
  // Takes over the shared hook, replacing whatever handler it held before.
  if (links_.RecordHook != nullptr) *links_.RecordHook = TimetableRecordHandler{this};
}

void TfrmFahrtRecorder::PressRun() {
  // setChecked emits no clicked signal, so the click handler is called by hand after checking the
  // button.
  ToolButtonRUN->setChecked(true);
  ToolButtonRUNClick();
}

void TfrmFahrtRecorder::PressStop() {
  ToolButtonSTOP->setChecked(true);
  ToolButtonSTOPClick();
}

void TfrmFahrtRecorder::PressPause() {
  ToolButtonPAUSE->setChecked(true);
  ToolButtonPAUSEClick();
}

void TfrmFahrtRecorder::btnCounterStopClick() { script_.ResetCounter(); }

void TfrmFahrtRecorder::CounterShown() {
  btnCounterStop->setText(QString::number(script_.CounterSeconds()));
  btnCounterStop->setEnabled(script_.CounterEnabled());
  // A running Counter1 is left alone so a repeated notice does not restart its one-second phase.
  if (script_.CounterRunning() && !Counter1->isActive()) {
    Counter1->start();
  } else if (!script_.CounterRunning()) {
    Counter1->stop();
  }
}

// --- Recording ---

void TfrmFahrtRecorder::RecordLine(const std::string& text) {
  // Ignored unless RECORD is checked or when the text is blank.
  if (!ToolButtonRECORD->isChecked() || Trim(text).empty()) return;
  for (const std::string& line : SplitLines(text)) {
    // Each line goes in at the clamped program counter and the counter then moves one past it, so
    // several lines keep their order.
    const int at = script_.GetPC();
    script_.InsertLine(at, line);
    filling_grid_ = true;
    GridInsertRow(StringGrid1, at, std::string(), nullptr);
    filling_grid_ = false;
    ShowScriptRow(at, line);
    script_.SetPC(script_.GetPC() + 1);
  }
  RenumberRows();
  MarkRow(script_.PC(), true);
}

void TfrmFahrtRecorder::StopRecording() {
  // Clears the hook whenever it holds a TimetableRecordHandler, whichever window it names; any
  // other kind of handler stays in place.
  if (links_.RecordHook != nullptr && links_.RecordHook->target<TimetableRecordHandler>() != nullptr)
    *links_.RecordHook = nullptr;
}

}  // namespace travon
