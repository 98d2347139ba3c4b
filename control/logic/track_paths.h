#pragma once
// The pixel points of a track path's "Poly" text, as the layout picture draws them. No Qt.

#include <string>
#include <vector>

#include "core/geometry.h"

namespace travon {

// A text of fewer than 10 characters gives no points. Otherwise the text is split at ";" into
// point texts "x,y" with "." as decimal separator; each is read with the process's decimal
// separator and rounded to whole pixels (halves to even). Point texts that do not read, or
// whose values do not fit a pixel coordinate, are skipped.
std::vector<TPoint> TrackPathPoints(const std::string& poly);

}  // namespace travon
