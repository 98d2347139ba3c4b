#pragma once
// Which of the desktop's window systems the programs use. On a Wayland desktop a program may not
// place its own windows (the compositor does), so a window's place, the fit of the main window and
// the arrangement of the timetable windows would not hold there. Where the desktop also runs an X
// server for X programs (XWayland), the programs go through it and place their windows as on an
// X11 desktop.

namespace travon {

// Before the QApplication is made. When the user has not chosen Qt's platform (QT_QPA_PLATFORM
// unset or empty) and an X display is named (DISPLAY), the program takes the X server, and
// Wayland only when the X server cannot be reached. A platform the user has chosen stays.
void PreferXDisplay();

}  // namespace travon
