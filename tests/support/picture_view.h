#pragma once
// Whether a scroll area shows a picture whole: neither scroll bar is shown and its viewport is at
// least the picture's size.

#include <QScrollArea>
#include <QScrollBar>
#include <QSize>

#include <string>

namespace travon::testing {

// Empty when `view` shows all of a picture of `picture`'s size, else what is wrong.
inline std::string WholePictureProblem(const QScrollArea& view, QSize picture) {
  std::string problem;
  if (view.horizontalScrollBar()->isVisible()) problem += "a horizontal scroll bar; ";
  if (view.verticalScrollBar()->isVisible()) problem += "a vertical scroll bar; ";
  const QSize room = view.viewport()->size();
  if (room.width() < picture.width() || room.height() < picture.height())
    problem += "a viewport of " + std::to_string(room.width()) + " x " + std::to_string(room.height()) + " for " +
               std::to_string(picture.width()) + " x " + std::to_string(picture.height());
  return problem;
}

}  // namespace travon::testing
