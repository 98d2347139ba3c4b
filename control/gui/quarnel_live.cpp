// The live controls of the layout picture: built from the model's control sections, their
// handlers, the polling tick of Timer1 and the coordinate display.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <cmath>
#include <set>

#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/gui/layout_picture.h"
#include "control/gui/live_widgets.h"
#include "control/gui/quarnel.h"
#include "control/logic/poll_rules.h"
#include "core/conversions.h"
#include "core/file_lookup.h"
#include "core/geometry.h"
#include "core/gui/speedi.h"
#include "core/main_thread.h"
#include "core/paint/colors.h"
#include "core/paint/text_measure.h"
#include "dispatcher/dispatcher.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

// Colours in the integer form that TColorToQColor converts. Polled labels switch between kYellow
// and kRed, and polled combo boxes switch between kWindowColor and kYellow.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kYellow = 0x00FFFF;
constexpr std::int32_t kNavy = 0x800000;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kWindowColor = static_cast<std::int32_t>(0xFF000005);  // the system's window colour
constexpr std::int32_t kButtonFace = static_cast<std::int32_t>(0xFF00000F);   // the system's button face

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Sets the Window, Base and Button roles together, so the colour shows whichever of them the
// widget paints with. Only static texts use this, and they also turn on autoFillBackground.
void SetBackground(QWidget* widget, std::int32_t color) {
  QPalette palette = widget->palette();
  const QColor qcolor = TColorToQColor(color);
  palette.setColor(QPalette::Window, qcolor);
  palette.setColor(QPalette::Base, qcolor);
  palette.setColor(QPalette::Button, qcolor);
  widget->setPalette(palette);
}

// Names of the window's own controls, which a live control may not take.
const std::set<std::string>& WindowControlNames() {
  // Built once, on the first call. The names are upper case because BuildLiveControls upper-cases
  // every candidate name before comparing it with this set.
  static const std::set<std::string> names = {
      "FRMQUARNEL",   "MAINMENU1",       "MNUOEFFNEN1",    "BEENDEN1",          "MNUFAHRPLANNEU1",
      "MNUFAHRPLANLADEN1", "MNUEINSTELLUNGEN1", "MNUINTERFACESACTIVE1", "MNUSHOWDISPATCHER1",
      "TOOLBAR1",     "EDKOORD",         "COMBOBOX1",      "TOOLBUTTONOPEN",    "TOOLBUTTONRUN",
      "TOOLBUTTONSTOP", "TOOLBUTTONPAUSE", "TOOLBUTTONCASCADE", "SCROLLBOX1",    "IMAGE1",
      "PANELSHOWDOWN", "SPLITTER1",      "MEMO1",          "BTNMEMOCLEAR",      "STATUSBAR1",
      "TIMER1",       "OPENDIALOG1",     "OPENDIALOG2"};
  return names;
}

}  // namespace

// Guarded pointers: each one turns null once its widget is deleted, so a caller must check it
// before use.
std::vector<QPointer<QWidget>> TfrmQuarnel::LayoutControls() const {
  std::vector<QPointer<QWidget>> controls;
  for (const LiveControl& control : layout_controls_) controls.push_back(control.widget);
  return controls;
}

// Guarded pointers to the labels and combo boxes that Timer1Timer polls; a pointer is null once
// FreeLiveControls has had its widget deleted.
std::vector<QPointer<QWidget>> TfrmQuarnel::PolledControls() const {
  std::vector<QPointer<QWidget>> controls;
  for (const PolledControl& control : polled_controls_) controls.push_back(control.widget);
  return controls;
}

// The sections are handled in order, and the first invalid or duplicate name throws. Controls
// built for earlier sections stay in layout_controls_ and live_index_ when that happens.
void TfrmQuarnel::BuildLiveControls(const std::vector<ControlSection>& sections) {
  std::set<std::string> used_names = WindowControlNames();
  for (const ControlSection& section : sections) {
    // Static texts get no object name (see the end of BuildLiveControl), so they can never clash
    // and are not checked.
    if (section.kind != LiveKind::StaticText) {
      // A label's name comes from LabelName, built from its track-section number and the section
      // name, so that generated name is the one checked and stored.
      const std::string name = section.kind == LiveKind::Label ? LabelName(section.ga_nr, section.name) : section.name;
      if (!IsControlName(name))
        throw std::runtime_error("\"" + section.name + "\" ist kein gültiger Name für ein Steuerelement");
      // insert reports false for a name already present. Upper-casing makes "Btn1" clash with
      // "BTN1" and with the window's own "TIMER1".
      if (!used_names.insert(UpperCaseAscii(name)).second)
        throw std::runtime_error("ein Steuerelement namens \"" + name + "\" gibt es schon");
    }
    QWidget* widget = BuildLiveControl(section);
    LiveControl control;
    control.widget = widget;
    control.kind = section.kind;
    control.hint = section.hint;
    // A prefix of 0 (picture or static text) skips the hint check, so those controls always stay
    // usable.
    const int prefix = HintPrefixLength(section.kind);
    if (prefix > 0) {
      const std::string problem = HintProblem(section.hint, prefix);
      if (!problem.empty()) {
        // An unusable control is still shown. UsableLive returns null for it, so none of its
        // handlers sends or records anything.
        control.hint_usable = false;
        ShowError("TfrmQuarnel.LoadModell: " + section.name + ": " + problem + "; das Steuerelement sendet nichts",
                  mkError);
      }
    }
    // The index is taken before push_back, so it equals the new element's position. FindLive
    // depends on this mapping.
    live_index_[widget] = layout_controls_.size();
    layout_controls_.push_back(control);

    // Only labels and combo boxes read state back from a card, on every Timer1 tick.
    if (section.kind == LiveKind::Label || section.kind == LiveKind::ComboBox) {
      PolledControl polled;
      polled.widget = widget;
      polled.is_label = section.kind == LiveKind::Label;
      // The number is read back from the object name that BuildLiveControl set, not taken from
      // section.ga_nr.
      polled.ga_nr = GANrFromName(widget->objectName().toStdString(), 999888);
      // HintQuery splits the hint into the interface number and the query text that the tick
      // sends.
      const PollQuery query = HintQuery(section.hint);
      polled.ifc = query.ifc;
      polled.query = query.query;
      if (control.hint_usable) {
        const std::string problem = PollQueryProblem(section.hint);
        if (!problem.empty()) {
          ShowError("TfrmQuarnel.LoadModell: " + section.name + ": " + problem + "; die Anzeige wird nicht abgefragt",
                    mkError);
          // An empty query means the tick never asks the card. Such a label always returns to
          // yellow, and such a combo box is skipped.
          polled.query.clear();
        }
      } else {
        polled.query.clear();
      }
      // These start values match what BuildLiveControl gave the widget. The tick's text comparison
      // and SetPolledColor therefore skip the first unchanged update.
      polled.text = polled.is_label ? Q(section.caption) : QString();
      polled.color = polled.is_label ? kYellow : kWindowColor;
      polled_controls_.push_back(std::move(polled));
    }
  }
  // The scroll box's area covers the picture and every control.
  QRect area = Image1->geometry();
  for (const LiveControl& control : layout_controls_)
    if (control.widget) area = area.united(control.widget->geometry());
  ScrollContent->resize(area.right() + 1, area.bottom() + 1);
}

QWidget* TfrmQuarnel::BuildLiveControl(const ControlSection& section) {
  // Section coordinates are relative to the picture vertically: only the top is shifted by the
  // picture's y, while left is used as given.
  const int top = section.top + Image1->y();
  const int left = section.left;
  const QString hint = Q(section.hint);
  QWidget* widget = nullptr;
  switch (section.kind) {
    case LiveKind::SpeedButton: {
      auto* button = new QToolButton(ScrollContent);
      // A button with an empty caption shows "o", so it is never blank.
      button->setText(section.caption.empty() ? QString("o") : Q(section.caption));
      button->setToolTip(hint);
      button->setGeometry(left, top, section.width, section.height);
      // The lambda passes the button itself as the sender. With this as the context object, the
      // connection ends when either side is destroyed.
      connect(button, &QToolButton::clicked, this, [this, button] { btnWAClick(button); });
      widget = button;
      break;
    }
    case LiveKind::Button: {
      auto* button = new QPushButton(Q(section.caption), ScrollContent);
      button->setToolTip(hint);
      button->setGeometry(left, top, section.width, section.height);
      connect(button, &QPushButton::clicked, this, [this, button] { btnLAClick(button); });
      widget = button;
      break;
    }
    case LiveKind::Speedi: {
      auto* speedi = new TSpeedi(ScrollContent);
      speedi->setToolTip(hint);
      speedi->move(left, top);
      // Every throttle starts at speed 14. No command is sent until the user changes something.
      speedi->SetSpeed(14);
      speedi->OnBtnNrClick = [this](QObject* sender, int& nr) { SpeediBtnNrClick(sender, nr); };
      speedi->OnChange = [this](QObject* sender) { SpeediSpeedChange(sender); };
      speedi->OnDblClick = [this](QObject* sender) { Speedi1DblClick(sender); };
      widget = speedi;
      break;
    }
    case LiveKind::ComboBox: {
      // The item order must stay AUS, BSTOP, FSTOP: SensorStopCommand maps indexes 0 to 2 onto
      // codes and names in the same order.
      auto* combo = new LiveComboBox(ScrollContent);
      combo->SetBackgroundColor(kWindowColor);
      combo->addItems({"AUS", "BSTOP", "FSTOP"});
      combo->setCurrentIndex(0);
      combo->setToolTip(hint);
      combo->setGeometry(left, top, section.width, section.height);
      // activated fires only on a user's choice, not on setCurrentIndex, so selecting item 0 above
      // sends nothing.
      connect(combo, &QComboBox::activated, this, [this, combo] { cboLSEventChange(combo); });
      combo->OnDblClick = [this](QObject* sender) { cboLSEventDblClick(sender); };
      widget = combo;
      break;
    }
    case LiveKind::Label: {
      auto* label = new LiveLabel(Q(section.caption), ScrollContent);
      label->setAlignment(Qt::AlignCenter);
      label->SetBackgroundColor(kYellow);
      label->setToolTip(hint);
      label->setGeometry(left, top, section.width, section.height);
      // The label's mouse events pass through the window's eventFilter; FreeLiveControls removes
      // that filter again.
      label->installEventFilter(this);
      widget = label;
      break;
    }
    case LiveKind::StaticBmp: {
      auto* picture = new QLabel(ScrollContent);
      // The 48 by 24 size remains when no image loads; otherwise the picture is resized to the
      // pixmap.
      picture->setGeometry(left, top, 48, 24);
      picture->setObjectName(Q(section.name));
      std::string file = section.bmp_file_name;
      // Any name not starting with "/" is taken relative to the model folder. An empty name yields
      // the folder followed by "/".
      if (file.empty() || file[0] != '/') file = model_path_ + "/" + file;  // relative to the model folder
      file = FindFileNoCase(file);
      // Read through the bounded reader and decoded from memory, as the layout bitmap.
      std::string bytes, error;
      QPixmap pixmap;
      // The chain stops at the first step that fails. fromRawData does not copy, which works
      // because bytes outlives loadFromData.
      if (FileExistsNoCase(file) && ReadWholeFile(file, bytes, &error, kBitmapReadLimit) &&
          pixmap.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
        picture->setPixmap(pixmap);
        picture->resize(pixmap.size());
      } else {
        // The reader's error text is appended only when it set one. The empty picture is still
        // added as a control.
        ShowError("TfrmQuarnel.LoadModell: " + section.name + ": das Bild \"" + file + "\" ist nicht zu laden" +
                      (error.empty() ? "" : ": " + error),
                  mkError);
      }
      widget = picture;
      break;
    }
    case LiveKind::StaticText: {
      auto* text = new QLabel(Q(section.caption), ScrollContent);
      const QFont font = SansSerifFont(12, true, true);
      text->setFont(font);
      QPalette palette = text->palette();
      palette.setColor(QPalette::WindowText, TColorToQColor(kNavy));
      text->setPalette(palette);
      text->setAutoFillBackground(true);
      SetBackground(text, kWhite);
      text->setAlignment(Qt::AlignCenter);
      // The box is 1.2 times the measured caption width, rounded, and twice the font size high. A
      // caption measuring 100 pixels gives 120 by 24.
      const int width = RoundToInt(FontTextWidth(font, section.caption) * 1.2);
      text->setGeometry(left, top, width, 2 * 12);
      widget = text;
      break;
    }
  }
  // Names are set after the switch. Pictures get theirs a second time here, and static texts stay
  // unnamed.
  if (section.kind == LiveKind::Label)
    widget->setObjectName(Q(LabelName(section.ga_nr, section.name)));
  else if (section.kind != LiveKind::StaticText)
    widget->setObjectName(Q(section.name));
  // Widgets created under an already visible parent stay hidden until shown.
  widget->show();
  return widget;
}

// The index is cleared and the list swapped out first, so FindLive finds nothing for events still
// queued while the widgets wait for deletion.
void TfrmQuarnel::FreeLiveControls() {
  live_index_.clear();
  std::vector<LiveControl> controls;
  controls.swap(layout_controls_);
  for (LiveControl& control : controls) {
    if (!control.widget) continue;
    // Freed once the handler that may be running has returned; hidden until then.
    control.widget->hide();
    control.widget->removeEventFilter(this);
    // deleteLater frees the widget once control returns to the event loop. This is why a handler
    // of this same control can call here without its sender vanishing underneath it.
    control.widget->deleteLater();
  }
}

// The returned pointer points into layout_controls_. It is invalidated by the next push_back in
// BuildLiveControls or by the swap in FreeLiveControls.
const TfrmQuarnel::LiveControl* TfrmQuarnel::FindLive(QObject* sender) const {
  const auto found = live_index_.find(sender);
  if (found == live_index_.end()) return nullptr;
  return &layout_controls_[found->second];
}

void TfrmQuarnel::Send(const LiveCommand& command) {
  // A missing or inactive interface drops the command without any message.
  TRS485IFC* ifc = ModulsList().GetInterface(command.ifc);
  if (ifc == nullptr || !ifc->GetActive()) return;
  // Raw frames are queued, and their reply goes to ReceiveData. Text commands go through
  // TextCommand, and their answer is discarded.
  if (command.raw) {
    ifc->AddCommand(command.text, [this](const std::string& cmd, const std::string& reply) { ReceiveData(cmd, reply); });
  } else {
    std::string answer;
    ifc->TextCommand(command.text, answer);
  }
}

void TfrmQuarnel::Record(const std::string& line) {
  if (!OnRecord) return;
  const auto record = OnRecord;  // the window may stop recording inside the call
  record(line);
}

void TfrmQuarnel::RecordWait(const std::function<std::optional<std::string>(const std::string& label)>& block) {
  // A label is taken even when the block returns nothing, so the per-second counter still
  // advances.
  const std::string label = wait_labels_.Next(TickCountMs());
  if (const std::optional<std::string> text = block(label)) Record(*text);
}

const TfrmQuarnel::LiveControl* TfrmQuarnel::UsableLive(QObject* sender) const {
  // While IsBusy holds, every live handler does nothing.
  if (IsBusy()) return nullptr;
  const LiveControl* control = FindLive(sender);
  return control != nullptr && control->hint_usable ? control : nullptr;
}

void TfrmQuarnel::Perform(const LiveControl& control, const std::optional<LiveCommand>& command) {
  if (!command) return;
  // Panel 4 shows the hint of the control that last sent.
  SetPanel(4, Q(control.hint));
  Send(*command);
  Record(command->record);
}

void TfrmQuarnel::btnWAClick(QObject* sender) {
  // The type check rejects senders of the wrong kind before the lookup.
  if (qobject_cast<QToolButton*>(sender) == nullptr) return;
  if (const LiveControl* control = UsableLive(sender)) Perform(*control, TriggerCommand(control->hint));
}

void TfrmQuarnel::btnLAClick(QObject* sender) {
  if (qobject_cast<QPushButton*>(sender) == nullptr) return;
  if (const LiveControl* control = UsableLive(sender)) Perform(*control, ToggleCommand(control->hint));
}

// A click on a number button resends the current speed and direction, just like a speed change.
void TfrmQuarnel::SpeediBtnNrClick(QObject* sender, int&) { SpeediSpeedChange(sender); }

void TfrmQuarnel::SpeediSpeedChange(QObject* sender) {
  auto* speedi = qobject_cast<TSpeedi*>(sender);
  if (speedi == nullptr) return;
  if (const LiveControl* control = UsableLive(sender))
    Perform(*control, ThrottleCommand(control->hint, speedi->ButtonStatus(), speedi->Speed()));
}

void TfrmQuarnel::Speedi1DblClick(QObject* sender) {
  // Double-clicks only record a wait loop; without an OnRecord target they do nothing.
  const LiveControl* control = OnRecord ? UsableLive(sender) : nullptr;
  if (control == nullptr) return;
  SetPanel(4, Q(control->hint));
  // The lambda captures this copy by reference, and the copy lives until RecordWait returns.
  const std::string hint = control->hint;
  RecordWait([&hint](const std::string& label) { return ThrottleWaitBlock(hint, label); });
}

void TfrmQuarnel::lblGAClick(QObject*) {}

void TfrmQuarnel::lblGADblClick(QObject* sender) {
  if (qobject_cast<QLabel*>(sender) == nullptr) return;
  const LiveControl* control = OnRecord ? UsableLive(sender) : nullptr;
  if (control == nullptr) return;
  SetPanel(4, Q(control->hint));
  const std::string hint = control->hint;
  RecordWait([&hint](const std::string& label) { return LabelWaitBlock(hint, label); });
}

void TfrmQuarnel::cboLSEventChange(QObject* sender) {
  auto* combo = qobject_cast<QComboBox*>(sender);
  if (combo == nullptr) return;
  if (const LiveControl* control = UsableLive(sender))
    Perform(*control, SensorStopCommand(control->hint, combo->currentIndex()));
}

void TfrmQuarnel::cboLSEventDblClick(QObject* sender) {
  auto* combo = qobject_cast<QComboBox*>(sender);
  // An index below 0 means no item is selected.
  if (combo == nullptr || combo->currentIndex() < 0) return;
  const LiveControl* control = OnRecord ? UsableLive(sender) : nullptr;
  if (control == nullptr) return;
  const std::string hint = control->hint;
  RecordWait([&hint](const std::string& label) { return SensorWaitBlock(hint, label); });
}

// The cached colour avoids repainting on every tick. The static_cast relies on is_label matching
// the widget kind set in BuildLiveControls, and callers check that widget is not null.
void TfrmQuarnel::SetPolledColor(PolledControl& control, std::int32_t color) {
  if (control.color == color) return;
  control.color = color;
  if (control.is_label)
    static_cast<LiveLabel*>(control.widget.data())->SetBackgroundColor(color);
  else
    static_cast<LiveComboBox*>(control.widget.data())->SetBackgroundColor(color);
}

// splitter_recording_ caches the last state, so the palette changes only when recording starts or
// stops. The handle turns red while recording.
void TfrmQuarnel::UpdateSplitterColor() {
  const int recording = OnRecord ? 1 : 0;
  if (recording == splitter_recording_) return;
  splitter_recording_ = recording;
  if (QWidget* handle = Splitter1->handle(1)) {
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, TColorToQColor(recording ? kRed : kButtonFace));
    handle->setPalette(palette);
    handle->update();
  }
}

void TfrmQuarnel::Timer1Timer() {
  // Pending panel texts and the splitter colour are refreshed on every tick, before any interface
  // is checked.
  ShowPendingPanels();
  UpdateSplitterColor();
  const bool any_active = AnyInterfaceActive();
  // An interface whose adapter was unplugged has switched itself off: panel 0 and the menu
  // entry show it.
  if (any_active != mnuInterfacesActive1->isChecked()) {
    SetPanel(0, any_active ? "Verbunden" : "Getrennt");
    mnuInterfacesActive1->setChecked(any_active);
  }
  // The dispatcher's holdings give each label's current user; the label text follows it.
  const TGLAUBestand& bestand = *dispatcher_->Bestand;
  std::string answer;
  // The interface of the previous control, looked up again only when the number changes.
  int ifc_index = -2;
  TRS485IFC* ifc = nullptr;
  auto active_interface = [&](int index) {
    if (index != ifc_index) {
      ifc_index = index;
      ifc = ModulsList().GetInterface(index);
    }
    return ifc != nullptr && ifc->GetActive() ? ifc : nullptr;
  };
  // Label texts are refreshed even with every interface off; only the colour needs an active
  // interface.
  for (PolledControl& control : polled_controls_) {
    if (!control.is_label || !control.widget) continue;
    const QString text = Q(LabelText(control.ga_nr, bestand.UserOf(control.ga_nr)));
    if (text != control.text) {
      control.text = text;
      static_cast<QLabel*>(control.widget.data())->setText(text);
    }
    if (!any_active) continue;
    TRS485IFC* target = active_interface(control.ifc);
    if (target == nullptr) continue;
    bool set = false;
    if (!control.query.empty()) {
      target->TextCommand(control.query, answer);
      // A label turns red when its query answers "set" and yellow otherwise, including when its
      // query is empty.
      set = AnswerIsSet(answer);
    }
    SetPolledColor(control, set ? kRed : kYellow);
  }
  // Combo boxes are polled only while some interface is active, and only when they have a query.
  if (!any_active) return;
  for (PolledControl& control : polled_controls_) {
    if (control.is_label || !control.widget || control.query.empty()) continue;
    TRS485IFC* target = active_interface(control.ifc);
    if (target == nullptr) continue;
    target->TextCommand(control.query, answer);
    // The pairing is the reverse of a label's: a set state shows yellow, otherwise the window
    // colour.
    SetPolledColor(control, AnswerIsSet(answer) ? kYellow : kWindowColor);
  }
}

void TfrmQuarnel::ShowCoordinates(int x, int y) {
  // Nothing is written while ShowCoords is off. Each number is padded to four places, so 5 and 120
  // show as "   5,  120".
  if (!ShowCoords) return;
  edKoord->setText(QString::asprintf("%4d, %4d", x, y));
}

}  // namespace travon
