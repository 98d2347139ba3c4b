#pragma once
// Window flags of a window that another window of the program owns (a timetable window of the
// control program's main window, a card dialog of the configuration window, ...).
//
// Such a window stays in front of its owner. On X11 the window manager learns the owner from
// WM_TRANSIENT_FOR, which Qt writes only for the transient window types: a Qt::Window with a
// parent is an unrelated window to the window manager and a click on the owner buries it. So the
// window is of the dialog type, and keeps the title bar buttons of a window of its own.

#include <Qt>

namespace travon {

inline constexpr Qt::WindowFlags kOwnedWindowFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

}  // namespace travon
