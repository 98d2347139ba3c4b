#pragma once
// Line drawing on a QPainter with the system's end-pixel rule: a line from P to Q does not set Q,
// so joined lines drawn with an inverting pen do not cancel at their joints.

#include "core/geometry.h"

class QPainter;

namespace travon {

// Draws from (x1, y1) towards (x2, y2) with the painter's current pen. Thin solid pens set exactly
// the pixels of the line without its end; other pens draw through QPainter::drawLine.
void DrawLine(QPainter& canvas, int x1, int y1, int x2, int y2);
void DrawLine(QPainter& canvas, const TPoint& p1, const TPoint& p2);

}  // namespace travon
