// The main window's list of timetable windows: the "Fahrplan" menu, ComboBox1 and the tool
// buttons that start, stop, pause and arrange every timetable window.

#include <QAction>
#include <QComboBox>
#include <QRect>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <functional>

#include "control/gui/quarnel.h"
#include "control/timetable/fahrt_recorder.h"
#include "core/dialogs.h"
#include "core/error_channel.h"
#include "core/gui/screen_position.h"

namespace travon {

namespace {

QVariant WindowData(TfrmFahrtRecorder* window) { return QVariant::fromValue(static_cast<void*>(window)); }

int ComboIndexOf(const QComboBox* combo, TfrmFahrtRecorder* window) { return combo->findData(WindowData(window)); }

// Runs a handler; what it raises is reported, never let through to the event loop.
void Guarded(const char* where, const std::function<void()>& work) {
  RunReportingErrors(std::string("TfrmQuarnel.") + where, work);
}

}  // namespace

void TfrmQuarnel::ConnectTimetableCommands() {
  connect(mnuFahrplanNeu1, &QAction::triggered, this, [this] { Guarded("mnuFahrplanNeu1Click", [this] { mnuFahrplanNeu1Click(); }); });
  connect(mnuFahrplanLaden1, &QAction::triggered, this, [this] { Guarded("mnuFahrplanLaden1Click", [this] { ToolButtonOPENClick(); }); });
  connect(ToolButtonOPEN, &QToolButton::clicked, this, [this] { Guarded("ToolButtonOPENClick", [this] { ToolButtonOPENClick(); }); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Select(index); });
  connect(ToolButtonRUN, &QToolButton::clicked, this, [this] { ToolButtonRUNClick(); });
  connect(ToolButtonSTOP, &QToolButton::clicked, this, [this] { ToolButtonSTOPClick(); });
  connect(ToolButtonPAUSE, &QToolButton::clicked, this, [this] { ToolButtonPAUSEClick(); });
  connect(ToolButtonCASCADE, &QToolButton::clicked, this, [this] { ToolButtonCASCADEClick(); });
}

TfrmFahrtRecorder* TfrmQuarnel::NewTimetable() {
  auto* window = new TfrmFahrtRecorder(this);  // owned by the main window, freed when closed
  Timetables.push_back(window);
  window->WindowNumber = static_cast<int>(Timetables.size());
  window->SetLinks({dispatcher_.get(), &GlobalVars, &OnRecord, [this](TfrmFahrtRecorder* w) { RenameTimetable(w); },
                    [this](TfrmFahrtRecorder* w) { RemoveTimetable(w); }});
  ComboBox1->addItem(QString("Fahrplan %1").arg(window->WindowNumber), WindowData(window));
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
  return window;
}

void TfrmQuarnel::RenameTimetable(TfrmFahrtRecorder* window) {
  const int index = ComboIndexOf(ComboBox1, window);
  if (index >= 0) ComboBox1->setItemText(index, window->windowTitle());
}

void TfrmQuarnel::RemoveTimetable(TfrmFahrtRecorder* window) {
  const int selected = ComboBox1->currentIndex();
  const int index = ComboIndexOf(ComboBox1, window);
  if (index >= 0) ComboBox1->removeItem(index);
  std::erase(Timetables, window);
  ComboBox1->setCurrentIndex(std::min(selected, ComboBox1->count() - 1));
}

void TfrmQuarnel::mnuFahrplanNeu1Click() { NewTimetable()->show(); }

void TfrmQuarnel::ToolButtonOPENClick() {
  OpenDialog2Folder = model_path_;
  const auto files = Dialogs().OpenFileNames("Fahrpläne laden", OpenDialog2Folder, TfrmFahrtRecorder::kFileFilter);
  if (!files) return;
  for (const std::string& file : *files) {
    TfrmFahrtRecorder* window = NewTimetable();
    window->LoadScript(file);
    window->show();
  }
}

void TfrmQuarnel::ComboBox1Select(int index) {
  if (index < 0) return;
  auto* window = static_cast<TfrmFahrtRecorder*>(ComboBox1->itemData(index).value<void*>());
  if (std::find(Timetables.begin(), Timetables.end(), window) == Timetables.end()) return;
  window->showNormal();
  window->raise();
}

void TfrmQuarnel::ToolButtonRUNClick() {
  for (TfrmFahrtRecorder* window : std::vector<TfrmFahrtRecorder*>(Timetables)) window->PressRun();
}

void TfrmQuarnel::ToolButtonSTOPClick() {
  for (TfrmFahrtRecorder* window : std::vector<TfrmFahrtRecorder*>(Timetables)) window->PressStop();
}

void TfrmQuarnel::ToolButtonPAUSEClick() {
  for (TfrmFahrtRecorder* window : std::vector<TfrmFahrtRecorder*>(Timetables)) window->PressPause();
}

void TfrmQuarnel::ToolButtonCASCADEClick() {
  // Each window comes to the front in list order, so the last one ends on top of the others.
  const QRect available = AvailableAreaOf(*this);
  for (std::size_t i = 0; i < Timetables.size(); ++i) {
    const int step = static_cast<int>(i);
    Timetables[i]->move(OnAvailableArea({40 + 40 * step, 1 + 60 * step}, available));
    Timetables[i]->raise();
  }
}

// Step of every unload: every timetable window is stopped and closed; Timetables is empty after.
void TfrmQuarnel::CloseTimetables() {
  for (TfrmFahrtRecorder* window : std::vector<TfrmFahrtRecorder*>(Timetables)) {
    window->PressStop();
    window->close();  // takes it off the list; it is freed from the event loop
  }
  Timetables.clear();
}

}  // namespace travon
