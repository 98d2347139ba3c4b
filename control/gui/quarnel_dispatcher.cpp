// The dispatcher window and the track-user window of the control program: created once at
// start, after the main window, hidden; "Dispatcher" in the settings menu shows the dispatcher
// window, and the dispatcher window shows the track-user window in developer mode.

#include "control/dispatcher_gui/dispatcher_window.h"
#include "control/dispatcher_gui/ga_user_window.h"
#include "control/gui/quarnel.h"

namespace travon {

void TfrmQuarnel::CreateDispatcherWindows() {
  if (dispatcher_window_) return;
  ga_user_window_ = new TfrmGAUser(*dispatcher_, this);
  ga_user_window_->setObjectName("frmGAUser");
  dispatcher_window_ = new TfrmDispatcher(*dispatcher_, ga_user_window_, this);
  dispatcher_window_->setObjectName("frmDispatcher");
}

void TfrmQuarnel::ShowDispatcherWindow() {
  if (!dispatcher_window_) return;
  dispatcher_window_->show();
  dispatcher_window_->raise();
  dispatcher_window_->activateWindow();
}

void TfrmQuarnel::DispatcherWindowsFollowModel() {
  if (dispatcher_window_) dispatcher_window_->ModelChanged();
}

void TfrmQuarnel::FreeDispatcherWindows() {
  delete dispatcher_window_;
  delete ga_user_window_;
}

}  // namespace travon
