#pragma once
// Where the control program's main window goes on the desktop. The sizes are outer sizes, the
// window's frame included, and the desktop is the screen's available area (without the desktop's
// panels): the window fits it at its left edge.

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

// After a model is loaded: the picture + 30 wide and + 200 high.
QSize PictureWindowSize(QSize picture);

}  // namespace travon
