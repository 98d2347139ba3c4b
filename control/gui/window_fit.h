#pragma once
// Where the control program's main window goes on the desktop. The desktop is the screen's
// available area (without the desktop's panels): the window fits it at its left edge, its frame
// included.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace travon {

struct WindowPlacement {
  QRect frame;   // the outer rectangle, the frame included
  QRect client;  // the window's own area inside the frame
};

// The outer size wanted, at most the available area, at the area's left edge; the top is kept
// as far as the window then still lies inside the area.
WindowPlacement FitToDesktop(QSize wanted_frame, int frame_top, const QRect& available, const QMargins& frame_margins);

// After a model is loaded: the window's own area (without its frame) that shows the picture
// whole. `around` is what the window has around the picture's view besides the picture: menu,
// tool bar, log pane, status bar and the view's frame, as measured on the window.
QSize PictureWindowSize(QSize picture, QSize around);

// The frame's outer size for a window's own area of `client`.
QSize WithFrame(QSize client, const QMargins& frame_margins);

// The room the main window gives its picture at the least: so much wider and higher than the
// picture, its frame included.
inline constexpr QSize kRoomAroundPicture{30, 200};

// The main window's outer size for its picture: at least kRoomAroundPicture around it, at least
// as wide as `bars_width` (what the menu bar and the tool bar need to show every item), and as
// large as it takes to show the picture whole (see PictureWindowSize) where that is larger.
QSize MainWindowFrame(QSize picture, QSize around, int bars_width, const QMargins& frame_margins);

}  // namespace travon
