// The main window's list of timetable windows: the "Fahrplan" menu, ComboBox1 and the tool
// buttons that start, stop, pause and arrange every timetable window.
// TODO(timetables): filled in with the timetable window.

#include "control/gui/quarnel.h"

namespace travon {

void TfrmQuarnel::ConnectTimetableCommands() {}

TfrmFahrtRecorder* TfrmQuarnel::NewTimetable() { return nullptr; }

void TfrmQuarnel::RenameTimetable(TfrmFahrtRecorder*) {}

void TfrmQuarnel::RemoveTimetable(TfrmFahrtRecorder*) {}

// Step of every unload: every timetable window is stopped and closed; Timetables is empty after.
void TfrmQuarnel::CloseTimetables() { Timetables.clear(); }

}  // namespace travon
