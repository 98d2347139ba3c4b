// The dispatcher window and the track-user window of the control program: created once at
// start, after the main window; "Dispatcher" in the settings menu shows the dispatcher window.
// TODO(dispatcher windows): filled in with those windows.

#include "control/gui/quarnel.h"

namespace travon {

void TfrmQuarnel::CreateDispatcherWindows() {}

void TfrmQuarnel::ShowDispatcherWindow() {}

}  // namespace travon
