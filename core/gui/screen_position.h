#pragma once
// Window positions that the program gives on the screen (a window's design position, the
// arrangement of the timetable windows) count from the top-left corner of the screen's
// available area, the screen without the desktop's panels: a panel at the top or at the left
// then hides no title bar, and where the panels are at the bottom or right nothing moves.

#include <QPoint>
#include <QRect>

class QWidget;

namespace travon {

// The place on the desktop of `position`, given from the available area's top-left corner.
QPoint OnAvailableArea(QPoint position, const QRect& available);

// The available area of the screen `window` is on; the primary screen's when it is on none.
QRect AvailableAreaOf(const QWidget& window);

}  // namespace travon
