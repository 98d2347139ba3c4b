#pragma once
// Plane geometry: angles, double-precision points with a tolerance, integer pixel points and
// rectangles, grid snapping and cells. Pure functions, no Qt.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace travon {

// Tolerance of every near-zero and equal-point test: a value counts as zero below it.
inline constexpr double CadEps = 1e-10;

struct TPoint2D {
  double X = 0;
  double Y = 0;
};

// Integer pixel point and rectangle.
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Raised when a Double rounds to a value outside the 32-bit range (or is not a number).
class ERangeError : public std::range_error {
 public:
  using std::range_error::range_error;
};

// Nearest integer, halves to the even neighbour; ERangeError outside the 32-bit range.
std::int32_t RoundToInt(double value);

// Angles in degrees unless the name says radians.
double NormAngle360(double angle);
double DegToRadian(double degrees);
double RadianToDeg(double radians);

// Double-precision points.
TPoint2D Point2D(double x, double y);
TPoint2D AddPoint2D(const TPoint2D& a, const TPoint2D& b);
TPoint2D Delta2D(const TPoint2D& a, const TPoint2D& b);  // b - a
TPoint2D ScalePoint2D(const TPoint2D& p, double factor);
TPoint2D ScaleAboutPoint2D(const TPoint2D& p, const TPoint2D& centre, const TPoint2D& factors);
double Length2D(const TPoint2D& p);
TPoint2D Normalize2D(const TPoint2D& p);
double Distance2D(double x1, double y1, double x2, double y2);
bool IsZeroEps(double tolerance, double x);
bool IsNearZero(double x);
bool SameValueEps(double tolerance, double a, double b);
bool SamePoint2DEps(const TPoint2D& a, const TPoint2D& b, double tolerance);
bool SamePoint2D(const TPoint2D& a, const TPoint2D& b);
// Direction angle of b - a in [0, 360), measured from +X towards +Y.
double Angle2D(const TPoint2D& a, const TPoint2D& b);
// p turned about the centre; with Y growing downwards a positive angle turns clockwise.
TPoint2D RotatePoint2D(const TPoint2D& p, const TPoint2D& centre, double angle);
// Parses "X;Y" (point or regional decimal separator); false leaves the point unchanged.
bool StrToPoint2D(const std::string& text, TPoint2D& point);

// Integer points.
TPoint Point(std::int32_t x, std::int32_t y);
TPoint Point2DToPoint(const TPoint2D& p);
TPoint2D PointToPoint2D(const TPoint& p);
TPoint PointAdd(const TPoint& a, const TPoint& b);
double PointDistance(const TPoint& a, const TPoint& b);
TPoint RotatePoint(const TPoint& p, const TPoint& centre, double angle);
TPoint ScalePoint(const TPoint& p, const TPoint& centre, double fx, double fy);
TRect NormalizeRect(const TRect& r);
TRect RectCopy(const TRect& r);
// Snapping to a grid of the given step; a step below 1 leaves the point unchanged.
TPoint SnapDown(const TPoint& p, std::int32_t step);
TPoint SnapRound(const TPoint& p, std::int32_t step);
// Cell of a pixel; (-1, -1) when the cell size is below 1.
TPoint CellOf(const TPoint& pixel, std::int32_t size);
TPoint CellToPixel(const TPoint& cell, std::int32_t size);
std::string PointToStr(const TPoint& p, const std::string& separator);

}  // namespace travon
