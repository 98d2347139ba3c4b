#pragma once
// TfrmQuarnel, the main window of the control program: it owns the track network and the
// dispatcher, loads a model and unloads it again, switches the bus interfaces, shows the
// layout picture with its live controls and keeps them polled, and runs start-up and shutdown.
//
// Seams for the other windows of the program:
// - the timetable list (NewTimetable, RenameTimetable, RemoveTimetable, the "Fahrplan" menu,
//   ComboBox1 and the tool buttons) lives in quarnel_timetables.cpp;
// - the dispatcher and track-user windows are created by CreateDispatcherWindows and shown by
//   mnuShowDispatcher1Click, in quarnel_dispatcher.cpp;
// - a recording timetable window sets OnRecord; every live control hands it its script line.

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/logic/control_sections.h"
#include "control/logic/live_commands.h"
#include "control/script/script_variables.h"
#include "core/error_channel.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScreen;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace travon {

class LayoutImage;
class TBDispatcher;
class TGleisNetz;
class TModulsList;
class TSpeedi;
class TfrmFahrtRecorder;  // the timetable window
class TfrmDispatcher;
class TfrmGAUser;
struct LiveCommand;

class TfrmQuarnel : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmQuarnel(QWidget* parent = nullptr);
  ~TfrmQuarnel() override;

  // The program-wide model objects; they live as long as the window.
  TGleisNetz& GleisNetz() { return *gleis_netz_; }
  TBDispatcher& Dispatcher() { return *dispatcher_; }
  TModulsList& ModulsList();
  // Folder (without final "/") and base name of the loaded model's main INI file.
  const std::string& ModelPath() const { return model_path_; }
  const std::string& ModelName() const { return model_name_; }

  // Unloads the current model and loads the one of this main INI file; an empty or missing
  // name asks for the file. A step that fails is reported in the log pane and in a message box
  // and leaves no model loaded; the result is false then (true also when the dialog is cancelled).
  bool LoadModell(const std::string& file_name);
  void UnloadModell();
  // Connects (true) or disconnects (false) every interface; the result is AnyInterfaceActive.
  bool SetInterfacesActive(bool value);
  bool AnyInterfaceActive();

  void BeginBusy() { ++busy_count_; }
  void EndBusy() {
    if (busy_count_ > 0) --busy_count_;
  }
  bool IsBusy() const { return busy_count_ > 0; }

  // The window's error hook: one line in the log pane per report.
  void LogHook(const std::string& msg, std::uint8_t kind);
  // Every bus master's received text, shown in status panel 2.
  void BusStatusText(const std::string& data);
  // Reply callback of the raw requests of the live controls: status panel 3.
  void ReceiveData(const std::string& cmd, const std::string& reply);

  // Timetable windows (quarnel_timetables.cpp).
  TfrmFahrtRecorder* NewTimetable();
  void RenameTimetable(TfrmFahrtRecorder* window);
  void RemoveTimetable(TfrmFahrtRecorder* window);
  void mnuFahrplanNeu1Click();
  void ToolButtonOPENClick();  // also "Laden" of the "Fahrplan" menu
  void ComboBox1Select(int index);
  void ToolButtonRUNClick();
  void ToolButtonSTOPClick();
  void ToolButtonPAUSEClick();
  void ToolButtonCASCADEClick();
  // Dispatcher and track-user windows (quarnel_dispatcher.cpp): created once at start.
  void CreateDispatcherWindows();

  // Live-control handlers; Sender is the control.
  void btnWAClick(QObject* sender);
  void btnLAClick(QObject* sender);
  void SpeediBtnNrClick(QObject* sender, int& btn_nr);
  void SpeediSpeedChange(QObject* sender);
  void Speedi1DblClick(QObject* sender);
  void lblGAClick(QObject* sender);
  void lblGADblClick(QObject* sender);
  void cboLSEventChange(QObject* sender);
  void cboLSEventDblClick(QObject* sender);
  // The polling tick of Timer1.
  void Timer1Timer();

  // Set by a recording timetable window; every live control hands it its script line.
  std::function<void(const std::string& line)> OnRecord;
  // The global script variables (names beginning with "#") shared by every timetable window.
  ScriptVariables GlobalVars;
  // The open timetable windows in creation order (not owned; each frees itself when closed).
  std::vector<TfrmFahrtRecorder*> Timetables;
  // The live controls of the loaded model, in creation order.
  std::vector<QPointer<QWidget>> LayoutControls() const;
  // The occupancy labels and light-barrier selectors the polling updates, in creation order.
  std::vector<QPointer<QWidget>> PolledControls() const;
  bool ShowCoords = true;

  // The pauses of the shutdown (2000 ms after switching off, 100 ms when the window goes);
  // tests shorten them.
  std::chrono::milliseconds ShutdownPause{2000};
  std::chrono::milliseconds DestroyPause{100};

  // The window's controls, named as in its design.
  QMenu* mnuDatei = nullptr;
  QAction* mnuOeffnen1 = nullptr;
  QAction* Beenden1 = nullptr;
  QMenu* mnuFahrplan = nullptr;
  QAction* mnuFahrplanNeu1 = nullptr;
  QAction* mnuFahrplanLaden1 = nullptr;
  QMenu* mnuEinstellungen1 = nullptr;
  QAction* mnuInterfacesActive1 = nullptr;
  QAction* mnuShowDispatcher1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QLineEdit* edKoord = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QToolButton* ToolButtonOPEN = nullptr;
  QToolButton* ToolButtonRUN = nullptr;
  QToolButton* ToolButtonSTOP = nullptr;
  QToolButton* ToolButtonPAUSE = nullptr;
  QToolButton* ToolButtonCASCADE = nullptr;
  QSplitter* Splitter1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* ScrollContent = nullptr;  // the scroll box's area: the picture and the live controls
  LayoutImage* Image1 = nullptr;
  QLabel* PanelShowDown = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QToolButton* btnMemoClear = nullptr;
  std::array<QLabel*, 5> StatusPanels{};
  QTimer* Timer1 = nullptr;
  // OpenDialog1: the folder it starts in and its filter; OpenDialog2 (timetables) likewise.
  std::string OpenDialog1Folder;
  static constexpr const char* kOpenDialog1Filter = "Layoutfiles (*.ini *.INI);;Alle Files (*)";
  std::string OpenDialog2Folder;

  // Status panel text (0..4), the whole text also where the panel shows it elided.
  QString PanelText(int index) const;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The shutdown has finished its pauses and the window closes; the program then ends.
  void ShutDown();

 private:
  // One live control with what the load found out about its hint.
  struct LiveControl {
    QPointer<QWidget> widget;
    LiveKind kind = LiveKind::SpeedButton;
    std::string hint;
    bool hint_usable = true;  // its fields are hexadecimal digits: the control may send
  };
  // One polled control with its query, worked out when the control was built.
  struct PolledControl {
    QPointer<QWidget> widget;
    bool is_label = false;
    int ga_nr = 0;
    int ifc = -1;
    std::string query;  // empty: the card would refuse it, so nothing is asked
    QString text;
    std::int32_t color = -1;
  };

  void BuildWindow();
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void FirstActivate();
  // The load steps from the file name on; throws with the step's error.
  void LoadSteps(std::string file_name, bool& cancelled);
  // The unload steps; the log pane is emptied only when clear_log is set.
  void UnloadSteps(bool clear_log);
  // Connects the "Fahrplan" menu, ComboBox1 and the timetable tool buttons (quarnel_timetables.cpp).
  void ConnectTimetableCommands();
  // Stops and closes every timetable window (quarnel_timetables.cpp).
  void CloseTimetables();
  void ShowDispatcherWindow();
  // After a load the dispatcher windows show the new model's users and reservations; before the
  // dispatcher is freed the windows go (quarnel_dispatcher.cpp).
  void DispatcherWindowsFollowModel();
  void FreeDispatcherWindows();
  void SetPanel(int index, const QString& text);
  // Sets the panel's text at the screen's pace: the last text within kPanelPace is shown, once.
  void SetPanelSoon(int index, const QString& text);
  void ShowPendingPanels();
  // Switches the polling tick off; texts waiting for the panels are still shown.
  void StopTimer1();
  void ToggleInterfaces();
  // Live controls (quarnel_live.cpp).
  void BuildLiveControls(const std::vector<ControlSection>& sections);
  QWidget* BuildLiveControl(const ControlSection& section);
  void FreeLiveControls();
  const LiveControl* FindLive(QObject* sender) const;
  // The live control of a handler's sender, or none while the window is busy or when the
  // control's hint cannot be used.
  const LiveControl* UsableLive(QObject* sender) const;
  // Shows the control's hint, sends the command and records its line; nothing without a command.
  void Perform(const LiveControl& control, const std::optional<LiveCommand>& command);
  // Sends a command to its interface when that exists and is active.
  void Send(const LiveCommand& command);
  void Record(const std::string& line);
  void RecordWait(const std::function<std::optional<std::string>(const std::string& label)>& block);
  void SetPolledColor(PolledControl& control, std::int32_t color);
  void UpdateSplitterColor();
  void ShowCoordinates(int x, int y);

  std::unique_ptr<ScopedErrorHook> error_hook_;
  std::unique_ptr<TGleisNetz> gleis_netz_;
  std::unique_ptr<TBDispatcher> dispatcher_;
  QPointer<TfrmDispatcher> dispatcher_window_;  // children of this window, created at start
  QPointer<TfrmGAUser> ga_user_window_;
  bool first_activated_ = false;
  int busy_count_ = 0;
  std::string model_name_;
  std::string model_path_;
  QImage blank_bitmap_;
  std::vector<LiveControl> layout_controls_;
  std::unordered_map<const QObject*, std::size_t> live_index_;
  std::vector<PolledControl> polled_controls_;
  WaitLabels wait_labels_;
  bool closing_ = false;
  int splitter_recording_ = -1;  // the splitter's last colour state (-1: not set yet)

  // Gives the window this outer size, at most the desktop's available area, at its left edge.
  // Before the window manager has framed the window its frame is not known yet; the fit is made
  // once more whenever the frame turns out other than the fit took it to be, whenever the window
  // system reports late a size asked for before the fit, and when the available area changes
  // while the window has the fit's size (KeepFit).
  void FitWindow(QSize wanted_frame);
  // What KeepFit looks at: the frame (on every move, resize and exposure), also the size the
  // window system reports, or also the available area (it has changed).
  enum class FitCheck { kFrame, kReportedSize, kArea };
  void KeepFit(FitCheck check);
  void WatchAvailableArea(QScreen* screen);
  // The available area of the window's screen.
  QRect FitArea() const;
  // Fits the window to its picture (MainWindowFrame), as far as the desktop's available area
  // allows.
  void FitToPicture();
  // The window's own width that shows every item of the menu bar and of the tool bar.
  int BarsWidth() const;
  // The window's own size less the room its picture's view offers (without scroll bars).
  QSize AroundPicture();
  QSize fit_frame_;
  bool fit_to_picture_ = false;  // the last fit was to the picture: a refit measures again
  QMargins fit_margins_;  // the frame the last fit counted with
  QRect fit_area_;  // the available area the last fit counted with
  QSize fit_asked_;  // the size the last fit gave the window
  std::vector<QSize> asked_before_;  // sizes asked for before it, not yet answered by the window system
  QMetaObject::Connection area_watch_;
  bool fitted_ = false;
  QObject* frame_watch_ = nullptr;  // a child of this window

  // Bus texts waiting for the panels (2 and 3 change with every transaction).
  std::array<std::optional<QString>, 5> pending_panels_{};
  QTimer* panel_pace_ = nullptr;
};

}  // namespace travon
