#include "control/gui/quarnel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "control/gui/elided_label.h"
#include "control/gui/layout_picture.h"
#include "control/gui/window_fit.h"
#include "control/logic/log_line.h"
#include "core/date_time_format.h"
#include "core/dialogs.h"
#include "core/file_lookup.h"
#include "core/file_replacement.h"
#include "core/format_settings.h"
#include "core/german_formats.h"
#include "core/ini_file.h"
#include "core/main_thread.h"
#include "core/path_utils.h"
#include "core/reentry_guard.h"
#include "core/track_network.h"
#include "dispatcher/dispatcher.h"

namespace travon {

namespace {

constexpr const char* kCaption = "TravonMain.exe:   1.2.2.1 (01.01.2018 17:55:00) ";
constexpr std::array<int, 5> kPanelWidths{80, 100, 200, 200, 50};
// The panel with the ports: a long port name is shown elided in the middle, whole as its tool tip.
constexpr std::size_t kPortsPanel = 1;
// How often the panels that show bus traffic take a new text: a person reads no faster, and
// each new text costs a repaint of the panel.
constexpr std::chrono::milliseconds kPanelPace{100};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The folder of a file name, without final "/"; "." for a bare name.
std::string FolderOf(const std::string& file_name) {
  const auto slash = file_name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return RemovePathDelim(file_name.substr(0, slash));
}

// Calls back on each event of one type of the objects it watches.
class EventWatch : public QObject {
 public:
  EventWatch(QEvent::Type type, QObject* parent, std::function<void()> seen)
      : QObject(parent), type_(type), seen_(std::move(seen)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_) seen_();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEvent::Type type_;
  std::function<void()> seen_;
};

// Raised by a load step that failed with its own report through the error channel.
class LoadStepFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

TfrmQuarnel::TfrmQuarnel(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmQuarnel");
  setWindowTitle(kCaption);
  try {
    TFormatSettings german;
    GetGermanFormatSettings(german);
    ApplyFormatSettings(german);
  } catch (...) {
    // the process keeps its formats
  }
  error_hook_ = std::make_unique<ScopedErrorHook>(
      this, [this](const std::string& msg, std::uint8_t kind) { LogHook(msg, kind); });
  first_activated_ = false;
  OpenDialog1Folder = RemovePathDelim(BesideProgramFolder());
  OpenDialog2Folder = OpenDialog1Folder;
  BuildWindow();
  PanelShowDown->hide();
  ShowCoords = true;
  Memo1->clear();
  blank_bitmap_ = CreateBlankBitmap();
  Image1->SetPicture(blank_bitmap_);
  OnRecord = nullptr;
  gleis_netz_ = std::make_unique<TGleisNetz>();
  dispatcher_ = std::make_unique<TBDispatcher>(this);
  dispatcher_->GleisNetz = gleis_netz_.get();
}

TfrmQuarnel::~TfrmQuarnel() {
  try {
    UnloadModell();
    SetInterfacesActive(false);
    // Every interface is off: the bus threads hand nothing over any more; only posted jobs run.
    const auto until = std::chrono::steady_clock::now() + DestroyPause;
    WaitRunningJobs([] { return false; }, until);
    FreeDispatcherWindows();
    dispatcher_.reset();
    gleis_netz_.reset();
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnel.FormDestroy: ") + e.what(), mkError);
  } catch (...) {
  }
  // The previous error hook comes back in every case.
  error_hook_.reset();
}

TModulsList& TfrmQuarnel::ModulsList() { return *dispatcher_->ModulsList; }

void TfrmQuarnel::BuildWindow() {
  BuildMenus();
  BuildToolBar();

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  Splitter1->setChildrenCollapsible(false);

  ScrollBox1 = new QScrollArea(Splitter1);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  ScrollContent = new QWidget;
  ScrollContent->setObjectName("ScrollContent");
  Image1 = new LayoutImage(ScrollContent);
  Image1->move(0, 0);
  Image1->OnMouseMove = [this](int x, int y) { ShowCoordinates(x, y); };
  Image1->OnMouseDown = [this] { ShowCoords = !ShowCoords; };
  ScrollBox1->setWidget(ScrollContent);

  PanelShowDown = new QLabel("Einen Moment Bitte. Die Anwendung wird herunter gefahren.", ScrollBox1);
  PanelShowDown->setObjectName("PanelShowDown");
  QFont notice_font = PanelShowDown->font();
  notice_font.setPixelSize(16);
  notice_font.setBold(true);
  PanelShowDown->setFont(notice_font);
  PanelShowDown->setStyleSheet("QLabel { color: blue; background: white; border: 1px solid gray; }");
  PanelShowDown->setAlignment(Qt::AlignCenter);
  PanelShowDown->setWordWrap(true);

  auto* log_pane = new QWidget(Splitter1);
  auto* log_layout = new QHBoxLayout(log_pane);
  log_layout->setContentsMargins(0, 0, 0, 0);
  log_layout->setSpacing(0);
  Memo1 = new QPlainTextEdit(log_pane);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setToolTip("Kontrollfenster, Fehlermeldungen");
  btnMemoClear = new QToolButton(log_pane);
  btnMemoClear->setObjectName("btnMemoClear");
  btnMemoClear->setText("X");
  btnMemoClear->setFixedSize(16, 16);
  connect(btnMemoClear, &QToolButton::clicked, this, [this] { Memo1->clear(); });
  log_layout->addWidget(Memo1);
  log_layout->addWidget(btnMemoClear, 0, Qt::AlignTop);
  Splitter1->addWidget(ScrollBox1);
  Splitter1->addWidget(log_pane);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({400, 100});
  if (QWidget* handle = Splitter1->handle(1)) handle->setAutoFillBackground(true);
  setCentralWidget(Splitter1);

  BuildStatusBar();
  ConnectTimetableCommands();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

void TfrmQuarnel::BuildMenus() {
  mnuDatei = menuBar()->addMenu("Datei");
  mnuOeffnen1 = mnuDatei->addAction("&Oeffnen");
  mnuOeffnen1->setObjectName("mnuOeffnen1");
  connect(mnuOeffnen1, &QAction::triggered, this, [this] { LoadModell(std::string()); });
  Beenden1 = mnuDatei->addAction("&Beenden");
  Beenden1->setObjectName("Beenden1");
  connect(Beenden1, &QAction::triggered, this, [this] { close(); });

  mnuFahrplan = menuBar()->addMenu("Fahrplan");
  mnuFahrplanNeu1 = mnuFahrplan->addAction("Neuer Fahrplan");
  mnuFahrplanNeu1->setObjectName("mnuFahrplanNeu1");
  mnuFahrplanLaden1 = mnuFahrplan->addAction("Laden");
  mnuFahrplanLaden1->setObjectName("mnuFahrplanLaden1");

  mnuEinstellungen1 = menuBar()->addMenu("&Einstellungen");
  mnuEinstellungen1->setObjectName("mnuEinstellungen1");
  mnuInterfacesActive1 = mnuEinstellungen1->addAction("Interfaces Active");
  mnuInterfacesActive1->setObjectName("mnuInterfacesActive1");
  mnuInterfacesActive1->setCheckable(true);
  // The check mark follows the interfaces' state, not the click.
  connect(mnuInterfacesActive1, &QAction::triggered, this, [this] { ToggleInterfaces(); });
  mnuEinstellungen1->addSeparator();
  mnuShowDispatcher1 = mnuEinstellungen1->addAction("Dispatcher");
  mnuShowDispatcher1->setObjectName("mnuShowDispatcher1");
  connect(mnuShowDispatcher1, &QAction::triggered, this, [this] { ShowDispatcherWindow(); });
}

void TfrmQuarnel::BuildToolBar() {
  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  edKoord = new QLineEdit(ToolBar1);
  edKoord->setObjectName("edKoord");
  edKoord->setReadOnly(true);
  edKoord->setFixedWidth(90);
  ToolBar1->addWidget(edKoord);
  ComboBox1 = new QComboBox(ToolBar1);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setFixedWidth(308);
  ToolBar1->addWidget(ComboBox1);
  auto add_button = [this](QToolButton*& button, const char* name, const char* text, const char* hint) {
    button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(QString::fromUtf8(hint));
    ToolBar1->addWidget(button);
  };
  add_button(ToolButtonOPEN, "ToolButtonOPEN", "Laden", "Mehere Fahrpläne laden");
  add_button(ToolButtonRUN, "ToolButtonRUN", "Start", "Alle Fahrpläne starten");
  add_button(ToolButtonSTOP, "ToolButtonSTOP", "Stop", "Alle Fahrpläne STOP");
  add_button(ToolButtonPAUSE, "ToolButtonPAUSE", "Pause", "Alle Fahrpläne Pause");
  add_button(ToolButtonCASCADE, "ToolButtonCASCADE", "Anordnen", "Fahrpläne anordnen");
}

void TfrmQuarnel::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
    auto* panel = i == kPortsPanel ? new ElidedLabel(bar) : new QLabel(bar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // One line of text, whatever the text: a new text repaints the panel and lays nothing out
    // again. A reply's line feed would make a second, empty line; it falls below the panel.
    panel->setFixedSize(kPanelWidths[i], panel->fontMetrics().height() + 2 * panel->frameWidth());
    panel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bar->addWidget(panel);
    StatusPanels[i] = panel;
  }
  panel_pace_ = new QTimer(this);
  panel_pace_->setSingleShot(true);
  panel_pace_->setInterval(kPanelPace);
  connect(panel_pace_, &QTimer::timeout, this, [this] { ShowPendingPanels(); });
  // Releasing a mouse button over panel 0 switches the interfaces.
  StatusPanels[0]->installEventFilter(this);
}

QString TfrmQuarnel::PanelText(int index) const {
  if (index < 0 || index >= static_cast<int>(StatusPanels.size())) return QString();
  const QLabel* panel = StatusPanels[static_cast<std::size_t>(index)];
  if (const auto* elided = dynamic_cast<const ElidedLabel*>(panel)) return elided->WholeText();
  return panel->text();
}

void TfrmQuarnel::SetPanel(int index, const QString& text) {
  QLabel* panel = StatusPanels[static_cast<std::size_t>(index)];
  if (auto* elided = dynamic_cast<ElidedLabel*>(panel))
    elided->SetWholeText(text);
  else if (panel->text() != text)
    panel->setText(text);
}

void TfrmQuarnel::SetPanelSoon(int index, const QString& text) {
  pending_panels_[static_cast<std::size_t>(index)] = text;
  // The polling tick shows it when it runs (one wake-up for both); else a timer of its own.
  if (!Timer1->isActive() && !panel_pace_->isActive()) panel_pace_->start();
}

void TfrmQuarnel::StopTimer1() {
  Timer1->stop();
  // Texts that waited for its tick get the panels' own timer.
  if (std::any_of(pending_panels_.begin(), pending_panels_.end(), [](const auto& text) { return text.has_value(); }))
    panel_pace_->start();
}

void TfrmQuarnel::ShowPendingPanels() {
  for (std::size_t i = 0; i < pending_panels_.size(); ++i) {
    if (!pending_panels_[i]) continue;
    SetPanel(static_cast<int>(i), *pending_panels_[i]);
    pending_panels_[i].reset();
  }
}

bool TfrmQuarnel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StatusPanels[0] && event->type() == QEvent::MouseButtonRelease) {
    ToggleInterfaces();
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (const LiveControl* control = FindLive(watched); control && control->kind == LiveKind::Label) {
      lblGADblClick(watched);
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    if (const LiveControl* control = FindLive(watched); control && control->kind == LiveKind::Label)
      lblGAClick(watched);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmQuarnel::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Not when the window system shows it again (restored after being minimised).
  if (!event->spontaneous()) {
    fit_to_picture_ = false;
    FitWindow(QSize(FitArea().width(), frameGeometry().height()));
  }
  if (windowHandle() != nullptr && frame_watch_ == nullptr) {
    // The frame may become known without a move of the window (it stays where it was asked to
    // be); it is known at the latest when the window is drawn on the screen.
    frame_watch_ = new EventWatch(QEvent::Expose, this, [this] {
      QMetaObject::invokeMethod(this, [this] { KeepFit(FitCheck::kFrame); }, Qt::QueuedConnection);
    });
    windowHandle()->installEventFilter(frame_watch_);
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) { WatchAvailableArea(screen); });
    WatchAvailableArea(windowHandle()->screen());
  }
  if (!first_activated_) {
    first_activated_ = true;
    // Queued: the first load also happens where the window is never activated.
    QTimer::singleShot(0, this, [this] { FirstActivate(); });
  }
}

bool TfrmQuarnel::event(QEvent* event) {
  const bool result = QMainWindow::event(event);
  if (event->type() == QEvent::Resize && event->spontaneous())
    KeepFit(FitCheck::kReportedSize);
  else if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
    KeepFit(FitCheck::kFrame);
  return result;
}

void TfrmQuarnel::WatchAvailableArea(QScreen* screen) {
  disconnect(area_watch_);
  if (screen != nullptr)
    area_watch_ = connect(screen, &QScreen::availableGeometryChanged, this, [this] { KeepFit(FitCheck::kArea); });
}

QRect TfrmQuarnel::FitArea() const { return screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768); }

void TfrmQuarnel::KeepFit(FitCheck check) {
  if (!fitted_ || !isVisible() || windowState() != Qt::WindowNoState || windowHandle() == nullptr) return;
  // The window manager has framed the window since the last fit, or has finished framing it: while
  // it decorates the window the frame may be seen half made. The frame now counts in the fit.
  const QMargins margins = windowHandle()->frameMargins();
  bool refit = !margins.isNull() && margins != fit_margins_;
  if (check == FitCheck::kReportedSize) {
    // Once the window system reports the fit's own size it has answered every earlier request. A
    // size asked for before the fit is a late answer to that request (a window manager that frames
    // the window after the first load's fit reports the size asked for at the show): the fit is
    // asked for once more, once for each such request.
    if (size() == fit_asked_) asked_before_.clear();
    if (const auto earlier = std::find(asked_before_.begin(), asked_before_.end(), size());
        earlier != asked_before_.end()) {
      asked_before_.erase(earlier);
      refit = true;
    }
  }
  // The available area has changed (a panel has taken its strip) while the window has the fit's
  // size: it fits the new area.
  if (check == FitCheck::kArea && FitArea() != fit_area_ && size() == fit_asked_) refit = true;
  if (!refit) return;
  if (fit_to_picture_)
    FitToPicture();
  else
    FitWindow(fit_frame_);
}

void TfrmQuarnel::FitWindow(QSize wanted_frame) {
  const QRect desktop = FitArea();
  const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QSize before = fitted_ ? fit_asked_ : size();
  fit_frame_ = wanted_frame;
  fit_margins_ = margins;
  fit_area_ = desktop;
  fitted_ = true;
  setGeometry(FitToDesktop(wanted_frame, frameGeometry().top(), desktop, margins).client);
  fit_asked_ = size();
  if (before != fit_asked_ && std::find(asked_before_.begin(), asked_before_.end(), before) == asked_before_.end())
    asked_before_.push_back(before);
}

void TfrmQuarnel::FirstActivate() {
  SetPanel(0, "Getrennt");
  // After a failed load the window keeps its size; a cancelled one fits it to the blank picture.
  if (!LoadModell(std::string())) return;
  FitToPicture();
}

QSize TfrmQuarnel::AroundPicture() {
  // Laid out at the window's present size first: the splitter gives its log pane the height it
  // has and the picture's view the rest.
  if (QLayout* main_layout = layout()) main_layout->activate();
  return size() - ScrollBox1->contentsRect().size();
}

int TfrmQuarnel::BarsWidth() const {
  // The width of each with all its items in one row, however narrow the window is now.
  return std::max(menuBar()->sizeHint().width(), ToolBar1->sizeHint().width());
}

void TfrmQuarnel::FitToPicture() {
  fit_to_picture_ = true;
  // Measured again after the first fit: in a narrow window the menu bar may take a second row.
  for (int pass = 0; pass < 2; ++pass) {
    const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    FitWindow(MainWindowFrame(Image1->Picture().size(), AroundPicture(), BarsWidth(), margins));
  }
}

void TfrmQuarnel::ToggleInterfaces() {
  if (closing_) return;
  mnuInterfacesActive1->setChecked(SetInterfacesActive(!AnyInterfaceActive()));
}

bool TfrmQuarnel::LoadModell(const std::string& file_name) {
  UnloadModell();
  BeginBusy();
  bool cancelled = false;
  std::string failure;
  try {
    LoadSteps(file_name, cancelled);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unbekannter Fehler";
  }
  EndBusy();
  if (!failure.empty()) {
    // A half-loaded model is unloaded; the report stays in the log pane.
    BeginBusy();
    try {
      UnloadSteps(false);
    } catch (const std::exception& e) {
      ShowError(std::string("TfrmQuarnel.UnloadModell: ") + e.what(), mkError);
    }
    EndBusy();
    model_name_.clear();
    model_path_.clear();
    ShowError("TfrmQuarnel.LoadModell: " + failure, mkError);
  }
  DispatcherWindowsFollowModel();
  if (failure.empty()) return true;
  // Besides its line in the log pane, a failed load is shown to the operator.
  ShowMsg("Das Modell konnte nicht geladen werden: " + failure);
  return false;
}

void TfrmQuarnel::LoadSteps(std::string file_name, bool& cancelled) {
  if (file_name.empty() || !FileExistsNoCase(file_name)) {
    std::optional<std::string> chosen =
        Dialogs().OpenFileName("Modell öffnen", OpenDialog1Folder, kOpenDialog1Filter);
    if (!chosen || chosen->empty()) {
      cancelled = true;
      return;
    }
    file_name = *chosen;
  }
  // A save that another program did not finish is finished or undone before anything is read.
  RecoverModelFolder(file_name);
  file_name = FindFileNoCase(file_name);
  model_path_ = FolderOf(file_name);
  model_name_ = ExtractFileBaseName(file_name);
  OpenDialog1Folder = model_path_;
  OpenDialog2Folder = model_path_;
  dispatcher_->SetModelPath(model_path_);
  dispatcher_->SetModelName(model_name_);

  const TMemIniFile ini(file_name);
  gleis_netz_->LoadFromFile(ChangeFileExtNoCase(file_name, ".*"));
  dispatcher_->GAUsers->LoadFromFile(file_name);
  dispatcher_->Bestand->InitFromGAs(gleis_netz_->GAs);
  dispatcher_->SignalTimer->LoadFromIni(file_name);
  if (!ModulsList().LoadFromFile(file_name))
    throw LoadStepFailed("die Interfaces und Module aus \"" + file_name + "\" sind nicht geladen");
  for (int i = 0; i < ModulsList().InterfaceCount(); ++i) {
    TRS485IFC* ifc = ModulsList().GetInterface(i);
    if (ifc == nullptr) continue;
    ifc->BusMaster->OnReceive = [this](const std::string& data) { BusStatusText(data); };
    for (int j = 0; j < ifc->Count(); ++j) ifc->Items(j)->SetActive(true);
  }

  QImage picture = blank_bitmap_;
  std::string picture_error;
  LoadLayoutPicture(picture, ChangeFileExtNoCase(file_name, ".bmp"), *gleis_netz_, &picture_error);
  // The model goes on with the blank picture, as without a bitmap.
  if (!picture_error.empty()) ShowError("TfrmQuarnel.LoadLayoutPicture: " + picture_error, mkError);
  Image1->SetPicture(picture, 100);
  BuildLiveControls(ReadControlSections(ini));
  Timer1->start();
}

void TfrmQuarnel::UnloadModell() {
  BeginBusy();
  try {
    UnloadSteps(true);
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmQuarnel.UnloadModell: ") + e.what(), mkError);
  } catch (...) {
    ShowError("TfrmQuarnel.UnloadModell: unbekannter Fehler", mkError);
  }
  EndBusy();
}

void TfrmQuarnel::UnloadSteps(bool clear_log) {
  if (clear_log) Memo1->clear();
  StopTimer1();
  polled_controls_.clear();
  CloseTimetables();
  SetInterfacesActive(false);
  FreeLiveControls();
  Image1->SetPicture(blank_bitmap_);
  ScrollContent->resize(Image1->size());
  ModulsList().Clear();
}

bool TfrmQuarnel::SetInterfacesActive(bool value) {
  SetPanel(0, QString());
  SetPanel(1, QString());
  std::string ports;
  try {
    for (int i = 0; i < ModulsList().InterfaceCount(); ++i) {
      TRS485IFC* ifc = ModulsList().GetInterface(i);
      if (ifc == nullptr) continue;
      try {
        ifc->SetActive(value);
      } catch (...) {
        // a port that does not open is reported by the bus master
      }
      ports += ifc->GetCom() + ";";
      SetPanel(1, Q(ports));
    }
  } catch (...) {
    // status panel 0 shows the real state below
  }
  const bool active = AnyInterfaceActive();
  SetPanel(0, active ? "Verbunden" : "Getrennt");
  mnuInterfacesActive1->setChecked(active);
  return active;
}

bool TfrmQuarnel::AnyInterfaceActive() {
  for (int i = 0; i < ModulsList().InterfaceCount(); ++i) {
    TRS485IFC* ifc = ModulsList().GetInterface(i);
    if (ifc != nullptr && ifc->GetActive()) return true;
  }
  return false;
}

void TfrmQuarnel::LogHook(const std::string& msg, std::uint8_t kind) {
  Memo1->appendPlainText(Q(LogLine(msg, kind, LocalTime(std::chrono::system_clock::now()))));
}

void TfrmQuarnel::BusStatusText(const std::string& data) {
  std::string text = data;
  std::erase(text, '\r');
  SetPanelSoon(2, Q(text));
}

void TfrmQuarnel::ReceiveData(const std::string& cmd, const std::string& reply) {
  SetPanelSoon(3, Q(cmd + " --> " + reply));
}

void TfrmQuarnel::closeEvent(QCloseEvent* event) {
  if (closing_ || IsBusy()) {
    // A second close while the first one pauses (the first one ends the program), or a close
    // while a model loads (its file dialog is open): the window stays.
    event->ignore();
    return;
  }
  closing_ = true;
  // As wide as the text, or wrapped to the scroll box when that is narrower.
  const int width = std::min(PanelShowDown->sizeHint().width() + 40, std::max(60, ScrollBox1->width() - 10));
  PanelShowDown->resize(width, PanelShowDown->heightForWidth(width) + 40);
  PanelShowDown->move(std::max(0, (ScrollBox1->width() - PanelShowDown->width()) / 2),
                      std::max(0, (ScrollBox1->height() - PanelShowDown->height()) / 2));
  PanelShowDown->show();
  PanelShowDown->raise();
  StopTimer1();
  SetInterfacesActive(false);
  menuBar()->setEnabled(false);
  ToolBar1->setEnabled(false);
  ScrollContent->setEnabled(false);
  // The notice stays on screen and the window keeps painting through the pause.
  ProcessMessagesFor(ShutdownPause);
  event->accept();
  emit ShutDown();
}

}  // namespace travon
