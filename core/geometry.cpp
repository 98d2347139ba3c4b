/*
 * Implements the plane geometry. Double points are combined and compared with CadEps as the zero
 * test. Integer points are worked on as doubles and brought back through RoundToInt, so an integer
 * result outside the 32-bit range throws ERangeError instead of wrapping. Rotation works in polar
 * form: Angle2D gives the heading of the point from the centre, the turn is added to it, and the
 * point is placed again at its old distance.
 */
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace travon {

namespace {

// Narrows a 64-bit product or rounded value to 32 bits, throwing instead of wrapping.
std::int32_t CheckedInt(long long value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw ERangeError("Range check error");
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t RoundToInt(double value) {
  // Round half to even, independent of the current floating-point rounding mode.
  if (!std::isfinite(value) || std::abs(value) > 4.0e9) throw ERangeError("Range check error");
  // The 4.0e9 bound above keeps the later cast to long long defined; CheckedInt then rejects what
  // lies beyond 32 bits.
  double whole = std::floor(value);
  const double frac = value - whole;
  // Example: 2.5 gives whole 2 and frac 0.5, which is even, so 2; 3.5 gives 4; -2.5 floors to -3
  // with frac 0.5, which is odd, so -2.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return CheckedInt(static_cast<long long>(whole));
}

// Only angles above 360 change: 370 gives 10 and 720 gives 360; negative angles pass unchanged.
double NormAngle360(double angle) {
  if (angle > 360.0) {
    // Same result as taking 360 away while above 360, without looping on large angles.
    const double rest = std::fmod(angle, 360.0);
    return rest == 0.0 ? 360.0 : rest;
  }
  return angle;
}

double DegToRadian(double degrees) { return degrees * std::numbers::pi / 180.0; }
double RadianToDeg(double radians) { return radians * 180.0 / std::numbers::pi; }

TPoint2D Point2D(double x, double y) { return TPoint2D{x, y}; }
TPoint2D AddPoint2D(const TPoint2D& a, const TPoint2D& b) { return {a.X + b.X, a.Y + b.Y}; }
TPoint2D Delta2D(const TPoint2D& a, const TPoint2D& b) { return {b.X - a.X, b.Y - a.Y}; }
TPoint2D ScalePoint2D(const TPoint2D& p, double factor) { return {p.X * factor, p.Y * factor}; }

TPoint2D ScaleAboutPoint2D(const TPoint2D& p, const TPoint2D& centre, const TPoint2D& factors) {
  return {centre.X + (p.X - centre.X) * factors.X, centre.Y + (p.Y - centre.Y) * factors.Y};
}

double Length2D(const TPoint2D& p) { return std::sqrt(p.X * p.X + p.Y * p.Y); }

TPoint2D Normalize2D(const TPoint2D& p) {
  if (SamePoint2D(p, TPoint2D{})) return p;
  return ScalePoint2D(p, 1.0 / Length2D(p));
}

double Distance2D(double x1, double y1, double x2, double y2) {
  const double sum = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
  // A NaN sum also fails the test and gives 0.
  return sum > 0 ? std::sqrt(sum) : 0.0;
}

bool IsZeroEps(double tolerance, double x) { return std::abs(x) < tolerance; }
bool IsNearZero(double x) { return IsZeroEps(CadEps, x); }
bool SameValueEps(double tolerance, double a, double b) { return IsZeroEps(tolerance, b - a); }

bool SamePoint2DEps(const TPoint2D& a, const TPoint2D& b, double tolerance) {
  return SameValueEps(tolerance, a.X, b.X) && SameValueEps(tolerance, a.Y, b.Y);
}

bool SamePoint2D(const TPoint2D& a, const TPoint2D& b) { return SamePoint2DEps(a, b, CadEps); }

// Normalizing first makes the near-zero tests compare the components of a unit vector. atan only
// covers (-90, 90), so negative X adds 180: for example (-1, -1) gives 45 + 180 = 225.
double Angle2D(const TPoint2D& a, const TPoint2D& b) {
  const TPoint2D d = Normalize2D(Delta2D(a, b));
  if (SamePoint2D(d, TPoint2D{})) return 0.0;
  if (IsNearZero(d.X) && std::abs(d.Y) > 0) return d.Y >= 0 ? 90.0 : 270.0;
  if (IsNearZero(d.Y) && std::abs(d.X) > 0) return d.X >= 0 ? 0.0 : 180.0;
  const double angle = RadianToDeg(std::atan(d.Y / d.X));
  if (d.X < 0) return angle + 180.0;
  if (d.Y < 0) return angle + 360.0;
  return angle;
}

TPoint2D RotatePoint2D(const TPoint2D& p, const TPoint2D& centre, double angle) {
  // A point on the centre has no heading, so it stays where it is.
  if (std::abs(p.X - centre.X) < CadEps && std::abs(p.Y - centre.Y) < CadEps) return p;
  // Example: a point at 350 degrees turned by 20 gives 370, which is brought back to 10.
  const double heading = DegToRadian(NormAngle360(Angle2D(centre, p) + NormAngle360(angle)));
  const double r = Distance2D(centre.X, centre.Y, p.X, p.Y);
  return {centre.X + r * std::cos(heading), centre.Y + r * std::sin(heading)};
}

TPoint Point(std::int32_t x, std::int32_t y) { return TPoint{x, y}; }
TPoint Point2DToPoint(const TPoint2D& p) { return {RoundToInt(p.X), RoundToInt(p.Y)}; }
TPoint2D PointToPoint2D(const TPoint& p) { return {static_cast<double>(p.X), static_cast<double>(p.Y)}; }

// The sum goes through doubles, so a result outside the 32-bit range throws ERangeError.
TPoint PointAdd(const TPoint& a, const TPoint& b) {
  return Point2DToPoint(AddPoint2D(PointToPoint2D(a), PointToPoint2D(b)));
}

double PointDistance(const TPoint& a, const TPoint& b) { return Distance2D(a.X, a.Y, b.X, b.Y); }

TPoint RotatePoint(const TPoint& p, const TPoint& centre, double angle) {
  // A turn below CadEps skips the rounding through doubles.
  if (std::abs(angle) < CadEps) return p;
  return Point2DToPoint(RotatePoint2D(PointToPoint2D(p), PointToPoint2D(centre), angle));
}

TPoint ScalePoint(const TPoint& p, const TPoint& centre, double fx, double fy) {
  if (std::abs(fx) < CadEps) return p;
  // A zero Y factor means a uniform scale by fx.
  if (std::abs(fy) < CadEps) fy = fx;
  return Point2DToPoint(ScaleAboutPoint2D(PointToPoint2D(p), PointToPoint2D(centre), TPoint2D{fx, fy}));
}

TRect NormalizeRect(const TRect& r) {
  return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
}

TRect RectCopy(const TRect& r) { return r; }

TPoint SnapDown(const TPoint& p, std::int32_t step) {
  if (step < 1) return p;
  // Integer division truncates toward zero, so negative values move up: (-7, 7) with step 5 gives
  // (-5, 5).
  return {step * (p.X / step), step * (p.Y / step)};
}

TPoint SnapRound(const TPoint& p, std::int32_t step) {
  if (step < 1) return p;
  const auto snap = [step](std::int32_t v) {
    // Example with step 10: 14 gives 1.4, then 1, then 10; 25 gives 2.5, which rounds to even 2,
    // so 20.
    return CheckedInt(static_cast<long long>(step) * RoundToInt(static_cast<double>(v) / step));
  };
  return {snap(p.X), snap(p.Y)};
}

TPoint CellOf(const TPoint& pixel, std::int32_t size) {
  if (size < 1) return {-1, -1};
  // Truncation puts the pixels from -9 to 9 all in cell 0 for size 10.
  return {pixel.X / size, pixel.Y / size};
}

TPoint CellToPixel(const TPoint& cell, std::int32_t size) {
  // No size check here; CheckedInt throws when the product leaves the 32-bit range.
  return {CheckedInt(static_cast<long long>(cell.X) * size), CheckedInt(static_cast<long long>(cell.Y) * size)};
}

std::string PointToStr(const TPoint& p, const std::string& separator) {
  return std::to_string(p.X) + separator + std::to_string(p.Y);
}

}  // namespace travon
