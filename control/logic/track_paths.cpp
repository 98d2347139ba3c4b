/*
 * Turns a track path's "Poly" text into whole-pixel points, one for each ";"-separated piece that
 * reads as a point; pieces that do not read are dropped one by one, not the whole text.
 */
#include "control/logic/track_paths.h"

#include "core/conversions.h"
#include "core/format_settings.h"

namespace travon {

std::vector<TPoint> TrackPathPoints(const std::string& poly) {
  std::vector<TPoint> points;
  if (poly.size() < 10) return points;
  const std::string decimal(1, FormatSettings().DecimalSeparator);
  std::size_t start = 0;
  // The <= lets the piece after the last ";" be read; a trailing ";" gives an empty piece, which
  // is skipped.
  while (start <= poly.size()) {
    std::size_t end = poly.find(';', start);
    if (end == std::string::npos) end = poly.size();
    // Example: "10.5,20" becomes "10" decimal "5;20" with the process's separator, the form handed
    // to StrToPoint2D.
    const std::string text = ReplaceAll(ReplaceAll(poly.substr(start, end - start), ",", ";"), ".", decimal);
    TPoint2D point;
    if (!text.empty() && StrToPoint2D(text, point)) {
      try {
        points.push_back(Point(RoundToInt(point.X), RoundToInt(point.Y)));
      } catch (const ERangeError&) {
        // a coordinate no picture has: skipped like a text that does not read
      }
    }
    start = end + 1;
  }
  return points;
}

}  // namespace travon
