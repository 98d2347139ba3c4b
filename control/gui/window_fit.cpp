/*
 * Window geometry reduced to plain rectangle arithmetic. FitToDesktop clamps a wanted outer size
 * into the available area at its left edge and derives the client rectangle by removing the frame
 * margins. MainWindowFrame computes that wanted size from the picture, the parts around it and the
 * width of the bars.
 */
#include "control/gui/window_fit.h"

#include <algorithm>

namespace travon {

WindowPlacement FitToDesktop(QSize wanted_frame, int frame_top, const QRect& available, const QMargins& frame_margins) {
  const int frame_width = std::clamp(wanted_frame.width(), 1, std::max(1, available.width()));
  const int frame_height = std::clamp(wanted_frame.height(), 1, std::max(1, available.height()));
  // The top is clamped so the frame ends by the area's bottom. With area top 0, bottom 999 and
  // height 600, any top from 0 to 400 is kept; a full-height frame always sits at the area's top.
  const int top = std::clamp(frame_top, available.top(), std::max(available.top(), available.bottom() + 1 - frame_height));
  WindowPlacement placement;
  placement.frame = QRect(available.left(), top, frame_width, frame_height);
  const QRect inner = placement.frame.marginsRemoved(frame_margins);
  placement.client = QRect(inner.topLeft(), QSize(std::max(1, inner.width()), std::max(1, inner.height())));
  return placement;
}

QSize PictureWindowSize(QSize picture, QSize around) { return picture + around; }

QSize WithFrame(QSize client, const QMargins& frame_margins) {
  return client.grownBy(frame_margins);
}

QSize MainWindowFrame(QSize picture, QSize around, int bars_width, const QMargins& frame_margins) {
  const QSize client = PictureWindowSize(picture, around).expandedTo(QSize(bars_width, 0));
  return WithFrame(client, frame_margins).expandedTo(picture + kRoomAroundPicture);
}

}  // namespace travon
