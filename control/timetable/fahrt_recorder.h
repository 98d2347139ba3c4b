#pragma once
// TfrmFahrtRecorder, the timetable window: one timetable script shown as an editable grid,
// loaded from and saved to a text file, run one line per tick of Timer1 by the interpreter
// (RUN, STOP, PAUSE, single step), with the local variables, a message pane, the wait counter,
// and the recording of the operator's actions on the layout as new script lines.
//
// The window needs little of the main window (TimetableLinks): the dispatcher with its
// interfaces, the program-wide global variables, the record hook the live controls call, and
// the calls that keep the main window's timetable list up to date.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/script/timetable_script.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace travon {

class TBDispatcher;
class TfrmFahrtRecorder;

struct TimetableLinks {
  TBDispatcher* Dispatcher = nullptr;
  // The program-wide "#" variables shared by every timetable window.
  ScriptVariables* GlobalVars = nullptr;
  // The main window's record hook (OnRecord): set while a timetable window records.
  std::function<void(const std::string&)>* RecordHook = nullptr;
  // The caption changed (load, save): the main window renames the window's list entry.
  std::function<void(TfrmFahrtRecorder*)> RenameTimetable;
  // The window closes: the main window takes it off its list.
  std::function<void(TfrmFahrtRecorder*)> RemoveTimetable;
};

// The record handler a timetable window puts into the record hook; StopRecording recognises
// every timetable window's handler by this type.
struct TimetableRecordHandler {
  QPointer<TfrmFahrtRecorder> window;
  void operator()(const std::string& text) const;
};

class TfrmFahrtRecorder : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "Travon Fahrtrecorder V1.0";
  static constexpr const char* kFileFilter = "TextFiles(*.txt *.TXT);;All Files(*)";
  // Lines the message pane keeps; older ones are dropped.
  static constexpr int kMessageLines = 2000;

  explicit TfrmFahrtRecorder(QWidget* owner = nullptr);
  ~TfrmFahrtRecorder() override;

  void SetLinks(TimetableLinks links);

  // The number the main window gives (its count of timetable windows with this one); windows
  // with a number are freed when closed and show it in their caption.
  int WindowNumber = 0;
  // The file last saved ('' until the first save; loading does not set it).
  std::string FileName;
  bool Activated() const { return activated_; }

  TimetableScript& Script() { return script_; }

  // Reads a timetable file (stored or free form) into the script; the caption takes its name.
  // A file that cannot be read is reported (log line and message box) and changes nothing.
  void LoadScript(const std::string& file_name);
  // Writes the script to the file, replacing it atomically; false (reported) on failure.
  bool SaveScriptFile(const std::string& file_name);
  // The save of the tool button: dialog, overwrite question, ".BAK" copy, write.
  void ToolButtonSAVEClick();
  void ToolButtonOPENClick();
  void SetScript(const std::vector<std::string>& lines);
  void ShowScriptRow(int index, const std::string& stored);
  void ClearMarks();
  void RenumberRows();
  // A recorded action (one or more lines, each label TAB statement), inserted before the
  // current line while RECORD is down.
  void RecordLine(const std::string& text);
  // Clears the main window's record hook when any timetable window records.
  void StopRecording();

  void ToolButtonRUNClick();
  void ToolButtonSTOPClick();
  void ToolButtonPAUSEClick();
  void ToolButtonRECORDClick();
  void ToolButtonSTEPClick();
  void btnCounterStopClick();
  // The main window's run, stop and pause of every timetable.
  void PressRun();
  void PressStop();
  void PressPause();

  // Grid row operations of the pop-up menu at a data row (from 0).
  void InsertRowAt(int row);
  void DeleteRowAt(int row);
  void ClearAll();

  // The controls, named as in the window's design.
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButtonOPEN = nullptr;
  QToolButton* ToolButtonSAVE = nullptr;
  QToolButton* ToolButtonRECORD = nullptr;
  QToolButton* ToolButtonSTOP = nullptr;
  QToolButton* ToolButtonRUN = nullptr;
  QToolButton* ToolButtonPAUSE = nullptr;
  QToolButton* ToolButtonSTEP = nullptr;
  QPushButton* btnCounterStop = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QPlainTextEdit* MemoVars = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button1 = nullptr;
  std::vector<QLabel*> StatusPanels;
  QMenu* PopupMenu1 = nullptr;
  QAction* popZeileEinfuegen1 = nullptr;
  QAction* popZeileLoeschen1 = nullptr;
  QAction* popAllesLoeschen = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Counter1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Host;

  void BuildWindow();
  void FirstActivation();
  void Tick();
  void ShowCaption(const std::string& name);
  void ShowVariables();
  void ShowAllRows();
  void MarkRow(int row, bool mark);
  void CellEdited(int row, int col);
  void CounterShown();
  std::string ScriptCellText(int row, int col) const;

  std::unique_ptr<Host> host_;
  TimetableScript script_;
  TimetableLinks links_;
  bool activated_ = false;
  bool filling_grid_ = false;  // the program writes grid cells: no edit handling
  std::uint64_t shown_vars_revision_ = ~std::uint64_t{0};
  QButtonGroup* run_buttons_ = nullptr;
};

}  // namespace travon
