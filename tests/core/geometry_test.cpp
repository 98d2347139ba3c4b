/*
 * Checks the geometry helpers against hand-worked values: angle reduction and conversion,
 * direction angles, point arithmetic and tolerances, rotation, scaling with zero factors,
 * half-to-even rounding with range errors, grid snapping, and the rect and text helpers.
 * Table-driven tests run every row through one expectation and stream the input into the failure
 * message, so a failing row names itself. The rows hold the edge cases callers depend on: zero
 * vectors, zero or negative steps, exact halves and values at the int limits.
 */
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace travon {
namespace {

// NormAngle360 subtracts 360 only while the angle is above 360. So 360 stays 360, 720 becomes 360
// rather than 0, and 1080.25 goes to 720.25, then 360.25, then 0.25. Negative angles are never
// raised.
TEST(GeometryAngles, NormAngle360ReducesOnlyAbove360) {
  const struct {
    double in, out;
  } cases[] = {{360, 360}, {720, 360}, {725, 5}, {-90, -90}, {0, 0}, {359.5, 359.5}, {1080.25, 0.25}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NormAngle360(c.in), c.out) << c.in;
  // A huge angle returns instead of looping.
  EXPECT_LT(NormAngle360(1e300), 360.0 + 1e-9);
}

TEST(GeometryAngles, DegreesAndRadians) {
  EXPECT_DOUBLE_EQ(DegToRadian(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(RadianToDeg(std::numbers::pi / 2), 90);
}

// Angles are degrees counterclockwise from the positive x axis, from 0 up to below 360, so (5, -5)
// gives 315 rather than -45. A zero or near-zero vector gives 0.
TEST(GeometryAngles, Angle2DDirections) {
  const struct {
    double x, y, angle;
  } cases[] = {{0, 5, 90}, {0, -5, 270}, {-5, 0, 180}, {5, 0, 0}, {5, -5, 315}, {-5, 5, 135},
               {5, 5, 45}, {-5, -5, 225}, {0, 0, 0}, {1e-12, 0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(Angle2D(Point2D(0, 0), Point2D(c.x, c.y)), c.angle, 1e-9) << c.x << "," << c.y;
  // The angle is taken from the first point to the second, not from the origin: (10, 10) to (10,
  // 15) points straight up.
  EXPECT_NEAR(Angle2D(Point2D(10, 10), Point2D(10, 15)), 90, 1e-9);
}

TEST(GeometryPoints, ArithmeticAndDistances) {
  const TPoint2D a = AddPoint2D(Point2D(1, 2), Point2D(3, 4));
  EXPECT_DOUBLE_EQ(a.X, 4);
  EXPECT_DOUBLE_EQ(a.Y, 6);
  const TPoint2D d = Delta2D(Point2D(1, 2), Point2D(4, 6));
  EXPECT_DOUBLE_EQ(d.X, 3);
  EXPECT_DOUBLE_EQ(d.Y, 4);
  EXPECT_DOUBLE_EQ(Length2D(d), 5);
  // The second point is the center and the third holds the factors: (5, 9) lies (2, 2) from (3,
  // 7), which scales by (2, 3) to (4, 6) and gives (7, 13).
  const TPoint2D s = ScaleAboutPoint2D(Point2D(5, 9), Point2D(3, 7), Point2D(2, 3));
  EXPECT_DOUBLE_EQ(s.X, 7);
  EXPECT_DOUBLE_EQ(s.Y, 13);
  const TPoint2D n = Normalize2D(Point2D(3, 4));
  EXPECT_DOUBLE_EQ(n.X, 0.6);
  EXPECT_DOUBLE_EQ(n.Y, 0.8);
  const TPoint2D tiny = Normalize2D(Point2D(1e-11, -1e-11));  // origin within the tolerance: unchanged
  EXPECT_DOUBLE_EQ(tiny.X, 1e-11);
  EXPECT_DOUBLE_EQ(Distance2D(0, 0, 3, 4), 5);
  EXPECT_EQ(Distance2D(2, 2, 2, 2), 0.0);
  EXPECT_DOUBLE_EQ(PointDistance(Point(0, 0), Point(3, 4)), 5);
}

// IsNearZero is strict below 1e-10. The SameValueEps rows fit the first argument being the
// tolerance: 1.0 and 1.4 differ by 0.4, under 0.5, while 1.0 and 1.5 differ by exactly 0.5 and do
// not count as the same, so that comparison is strict too.
TEST(GeometryPoints, Tolerance) {
  EXPECT_TRUE(IsNearZero(9e-11));
  EXPECT_FALSE(IsNearZero(1e-10));
  EXPECT_TRUE(SameValueEps(0.5, 1.0, 1.4));
  EXPECT_FALSE(SameValueEps(0.5, 1.0, 1.5));
  EXPECT_TRUE(SamePoint2D(Point2D(1, 2), Point2D(1 + 1e-12, 2 - 1e-12)));
  EXPECT_FALSE(SamePoint2D(Point2D(1, 2), Point2D(1, 2.001)));
  EXPECT_TRUE(SamePoint2DEps(Point2D(1, 2), Point2D(1, 2.001), 0.01));
}

// Rotation is counterclockwise in degrees, so (10, 0) turned 90 about the origin lands on (0, 10).
// A point equal to the center stays exactly where it is.
TEST(GeometryPoints, Rotation) {
  const TPoint2D r = RotatePoint2D(Point2D(10, 0), Point2D(0, 0), 90);
  EXPECT_NEAR(r.X, 0, 1e-9);
  EXPECT_NEAR(r.Y, 10, 1e-9);
  const TPoint2D c = RotatePoint2D(Point2D(4, 4), Point2D(4, 4), 45);
  EXPECT_DOUBLE_EQ(c.X, 4);
  EXPECT_DOUBLE_EQ(c.Y, 4);
  // The integer RotatePoint must hit exact grid points, so the trigonometric residue near 0 and 1
  // has to be rounded away. 0 and 360 degrees both return the input.
  EXPECT_EQ(RotatePoint(Point(10, 0), Point(0, 0), 90), Point(0, 10));
  EXPECT_EQ(RotatePoint(Point(10, 0), Point(0, 0), 180), Point(-10, 0));
  EXPECT_EQ(RotatePoint(Point(7, 3), Point(1, 1), 0), Point(7, 3));
  EXPECT_EQ(RotatePoint(Point(7, 3), Point(1, 1), 360), Point(7, 3));
}

// A zero Y factor takes the X factor: (5, 9) about (3, 7) by 2 gives (7, 11). A zero X factor
// leaves the point as it is, whatever the Y factor.
TEST(GeometryPoints, ScalePointZeroFactorRules) {
  EXPECT_EQ(ScalePoint(Point(5, 9), Point(3, 7), 2, 0), Point(7, 11));
  EXPECT_EQ(ScalePoint(Point(5, 9), Point(3, 7), 0, 5), Point(5, 9));
  EXPECT_EQ(ScalePoint(Point(5, 9), Point(3, 7), 2, 3), Point(7, 13));
}

// Exact halves round to the even neighbour in both directions, so 2.5 and -2.5 go to 2 and -2
// while -3.5 goes to -4. Anything outside the int range, and NaN, throws ERangeError instead of
// wrapping.
TEST(GeometryPoints, RoundingHalfToEvenAndRange) {
  const struct {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2147483647.0, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
  // Each coordinate rounds on its own: 1.5 to 2 and -0.5 to 0.
  EXPECT_EQ(Point2DToPoint(Point2D(1.5, -0.5)), Point(2, 0));
  EXPECT_THROW(RoundToInt(2147483648.0), ERangeError);
  EXPECT_THROW(RoundToInt(-1e12), ERangeError);
  EXPECT_THROW(RoundToInt(std::numeric_limits<double>::quiet_NaN()), ERangeError);
  EXPECT_EQ(PointAdd(Point(1, -2), Point(3, 4)), Point(4, 2));
}

// SnapDown and CellOf truncate toward zero, so -5 snaps to 0 and -24 lies in cell -1, not -2.
// SnapRound rounds the quotient half to even: 24/16 = 1.5 goes to 2 (32), but 40/16 = 2.5 also
// goes to 2 (32). CellToPixel only multiplies, so it still scales by 0 or -16. For a step below 1,
// the snaps return the point unchanged and CellOf returns (-1, -1).
TEST(GeometryGrid, SnapAndCells) {
  struct Case {
    TPoint p;
    int step;
    TPoint down, round, cell, pixel;
  };
  const Case cases[] = {
      {{-5, 17}, 16, {0, 16}, {0, 16}, {0, 1}, {-80, 272}},
      {{24, 40}, 16, {16, 32}, {32, 32}, {1, 2}, {384, 640}},
      {{31, 47}, 16, {16, 32}, {32, 48}, {1, 2}, {496, 752}},
      {{-24, -40}, 16, {-16, -32}, {-32, -32}, {-1, -2}, {-384, -640}},
      {{7, 9}, 1, {7, 9}, {7, 9}, {7, 9}, {7, 9}},
      // A step or cell size below 1 never divides.
      {{7, 9}, 0, {7, 9}, {7, 9}, {-1, -1}, {0, 0}},
      {{7, 9}, -16, {7, 9}, {7, 9}, {-1, -1}, {-112, -144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PointToStr(c.p, ";") + " step " + std::to_string(c.step));
    EXPECT_EQ(SnapDown(c.p, c.step), c.down);
    EXPECT_EQ(SnapRound(c.p, c.step), c.round);
    EXPECT_EQ(CellOf(c.p, c.step), c.cell);
    EXPECT_EQ(CellToPixel(c.p, c.step), c.pixel);
  }
  // 2000000000 * 16 is beyond the int range and must be reported rather than wrapped.
  EXPECT_THROW(CellToPixel(Point(2000000000, 0), 16), ERangeError);
}

// NormalizeRect orders each axis on its own: a rect with both corners swapped comes out the same
// as one with only its second coordinates swapped.
TEST(GeometryGrid, RectsAndText) {
  EXPECT_EQ(NormalizeRect(TRect{10, 20, 1, 2}), (TRect{1, 2, 10, 20}));
  EXPECT_EQ(NormalizeRect(TRect{1, 20, 10, 2}), (TRect{1, 2, 10, 20}));
  EXPECT_EQ(RectCopy(TRect{1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
  // The separator is inserted verbatim, blanks included.
  EXPECT_EQ(PointToStr(Point(3, -4), ";"), "3;-4");
  EXPECT_EQ(PointToStr(Point(0, 12), " : "), "0 : 12");
}

}  // namespace
}  // namespace travon
