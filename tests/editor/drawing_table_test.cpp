// The track symbols checked against a table of the lines each one must show (end bars, the gaps
// of the crossings, the arrowhead of the continuation), and the controls' texts checked at the
// place where they must stand.
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "core/paint/colors.h"
#include "core/paint/text_measure.h"
#include "editor/render/control_draw.h"
#include "editor/render/control_pictures.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/win_canvas.h"

namespace travon {
namespace {

const QRgb kBackground = qRgb(0, 255, 0);
const QRgb kBlack = qRgb(0, 0, 0);

QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

struct Pt {
  double X, Y;
};
struct Segment {
  Pt A, B;
};

// The points of a cell of size w the symbols are made of, as pixel offsets from its top-left
// corner (h = w/2, q = w/4, e = w/8).
Pt CellPoint(const std::string& name, int w) {
  const double h = w / 2, q = w / 4, e = w / 8;
  if (name == "C") return {h, h};
  if (name == "T") return {h, 0};
  if (name == "L") return {0, h};
  if (name == "B") return {h, static_cast<double>(w)};
  if (name == "R") return {static_cast<double>(w), h};
  if (name == "T4") return {h, h - q};
  if (name == "L4") return {h - q, h};
  if (name == "B4") return {h, h + q};
  if (name == "R4") return {h + q, h};
  if (name == "T8") return {h, h - e};
  if (name == "L8") return {h - e, h};
  if (name == "B8") return {h, h + e};
  if (name == "R8") return {h + e, h};
  ADD_FAILURE() << "no point " << name;
  return {0, 0};
}

double Distance(Pt p, const Segment& s, bool* inside = nullptr) {
  const double dx = s.B.X - s.A.X, dy = s.B.Y - s.A.Y;
  const double t = ((p.X - s.A.X) * dx + (p.Y - s.A.Y) * dy) / (dx * dx + dy * dy);
  if (inside) *inside = t >= 0 && t <= 1;
  const double c = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (s.A.X + c * dx), p.Y - (s.A.Y + c * dy));
}

// Draws one element into the middle cell of a 3 x 3 diagram and checks every pixel: a pixel
// within the pen's half width less one of a segment (beside it, not beyond its ends, whatever
// the pen's ends look like) is black, a pixel farther than the half width plus one from every
// segment keeps the background. The gap points must be farther than that from every segment.
void CheckSymbol(int type, int rotation, int w, const std::vector<Segment>& cell_segments,
                 const std::vector<Pt>& gaps, const std::string& what) {
  SCOPED_TRACE(what + " at cell size " + std::to_string(w));
  TGlMatrix m;
  m.Width = w;
  m.Cols = 3;
  m.Rows = 3;
  m.PlaceItem(type, 1, 1)->SetRotation(rotation);
  QImage image;
  Export_Bitmap(m, &image, -1);
  ASSERT_EQ(image.size(), QSize(3 * w, 3 * w));
  std::vector<Segment> segments;
  for (const Segment& s : cell_segments) segments.push_back({{s.A.X + w, s.A.Y + w}, {s.B.X + w, s.B.Y + w}});
  const double half = (w / 8 + 1) / 2.0;
  int on = 0, off = 0, wrong = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      bool beside = false;
      double nearest = 1e9;
      for (const Segment& s : segments) {
        bool inside = false;
        const double d = Distance({double(x), double(y)}, s, &inside);
        nearest = std::min(nearest, d);
        beside = beside || (inside && d <= half - 1);
      }
      const QRgb expected = beside ? kBlack : nearest > half + 1 ? kBackground : 0;
      if (expected == 0) continue;
      (beside ? on : off)++;
      if (Px(image, x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x - w << "," << y - w << " of the cell should be "
                      << (beside ? "black" : "background");
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(on, 0);
  EXPECT_GT(off, 0);
  for (const Pt& g : gaps) {
    const Pt p{g.X + w, g.Y + w};
    for (const Segment& s : segments) ASSERT_GT(Distance(p, s), half + 1) << "gap point lies on a line";
    EXPECT_EQ(Px(image, int(p.X), int(p.Y)), kBackground) << "gap at " << g.X << "," << g.Y;
  }
}

TEST(DrawingTable, EverySymbolShowsExactlyItsLines) {
  struct Symbol {
    int type;
    std::vector<std::pair<const char*, const char*>> lines;
    // Places between the lines that stay empty, as (point, point) midpoints.
    std::vector<std::pair<const char*, const char*>> gaps;
  };
  const std::vector<Symbol> symbols = {
      {1, {{"L", "R"}}, {}},
      {2, {{"L", "C"}, {"T4", "B4"}}, {{"C", "R"}}},                    // end bar across the track
      {3, {{"L", "T"}}, {{"C", "C"}}},                                  // wide curve, clear of the centre
      {4, {{"L", "L4"}, {"L4", "T4"}, {"T4", "T"}}, {{"C", "C"}}},      // tight curve
      {5, {{"L", "R"}, {"T", "T4"}, {"B4", "B"}}, {{"T4", "C"}, {"C", "B4"}}},
      {6, {{"L", "T"}, {"L4", "C"}, {"R4", "R"}}, {{"C", "R4"}}},
      {7, {{"L", "T"}, {"T4", "C"}, {"B4", "B"}}, {{"C", "B4"}}},
      {8, {{"L", "R"}, {"L", "T"}}, {{"C", "B"}}},
      {9, {{"L", "R"}, {"L", "B"}}, {{"C", "T"}}},
      {10, {{"L", "R"}, {"L", "T"}, {"L", "B"}}, {}},
      {11, {{"L", "R4"}, {"R4", "T8"}, {"T8", "B8"}, {"B8", "R4"}}, {{"R4", "R"}}},  // arrowhead
  };
  for (int w : {32, 64, 96})
    for (const Symbol& symbol : symbols) {
      std::vector<Segment> lines;
      for (const auto& [a, b] : symbol.lines) lines.push_back({CellPoint(a, w), CellPoint(b, w)});
      std::vector<Pt> gaps;
      for (const auto& [a, b] : symbol.gaps) {
        const Pt p = CellPoint(a, w), q = CellPoint(b, w);
        gaps.push_back({std::floor((p.X + q.X) / 2), std::floor((p.Y + q.Y) / 2)});
      }
      ASSERT_NO_FATAL_FAILURE(CheckSymbol(symbol.type, 0, w, lines, gaps, "type " + std::to_string(symbol.type)));
    }
  // Turned symbols at cell size 32, in pixels of the cell: a quarter turn is counter-clockwise.
  struct Turned {
    int type, rotation;
    std::vector<Segment> lines;
    std::vector<Pt> gaps;
  };
  const std::vector<Turned> turned = {
      // Arrow from the bottom edge pointing up, its head's base across at y = 16.
      {11, 1, {{{16, 32}, {16, 8}}, {{16, 8}, {12, 16}}, {{12, 16}, {20, 16}}, {{20, 16}, {16, 8}}}, {{16, 3}}},
      // Right turnout turned three times: top to bottom, and from the top to the left edge.
      {9, 3, {{{16, 0}, {16, 32}}, {{16, 0}, {0, 16}}}, {{26, 16}}},
      // Level crossing turned once: the through line vertical, the broken one horizontal.
      {5, 1, {{{16, 32}, {16, 0}}, {{0, 16}, {8, 16}}, {{24, 16}, {32, 16}}}, {{12, 16}, {20, 16}}},
      // End turned twice: from the right edge to the centre, the bar across it.
      {2, 2, {{{32, 16}, {16, 16}}, {{16, 24}, {16, 8}}}, {{8, 16}}},
  };
  for (const Turned& t : turned)
    ASSERT_NO_FATAL_FAILURE(CheckSymbol(t.type, t.rotation, 32, t.lines, t.gaps,
                                        "type " + std::to_string(t.type) + " turned " + std::to_string(t.rotation)));
}

// A text of the control's font that is wider than the control by an odd number of pixels.
std::string TextWiderByOdd(const QFont& font, int width) {
  std::string text = "Licht";
  while (FontTextWidth(font, text) <= width || (width - FontTextWidth(font, text)) % 2 == 0) text += "i";
  return text;
}

TEST(DrawingTable, ControlTextsStandWhereTheyBelong) {
  const ControlPictures pictures = MakeControlPictures();
  const QFont small = SansSerifFont(8);
  struct Case {
    const char* class_name;
    std::string text;  // empty: the class's default
    int left, top;
  };
  const std::vector<Case> cases = {
      {"TGLMStaticText", "", 7, 5},
      {"TGLMStaticText", "Bahnhof Nord mit langem Namen", 100, 40},  // wider than the control
      {"TGLMLabel", "", 12, 70},
      {"TGLMLabel", "G", 150, 70},
      {"TGLMButton", "", 40, 100},
      {"TGLMButton", TextWiderByOdd(small, 75), 160, 100},  // starts left of the button
  };
  for (const Case& c : cases) {
    TGlMatrix m;
    AssignControlPictures(m.Comps, pictures);
    TGLMCompBaseItem* control = m.Comps.CreateByClassName({c.left, c.top}, c.class_name);
    ASSERT_NE(control, nullptr);
    if (!c.text.empty()) control->Text = c.text;
    SCOPED_TRACE(std::string(c.class_name) + " \"" + control->Text + "\"");

    QImage drawn(320, 140, QImage::Format_RGB32);
    drawn.fill(kBackground);
    QImage expected = drawn.copy();
    {
      QPainter p(&drawn);
      PrepareDiagramPainter(p);
      p.setBrush(Qt::NoBrush);  // text without a background of its own: only the letters show
      Draw(*control, &p);
    }
    // The expected picture: what lies under the text, then the text with the top-left corner of
    // its line at x = Left + (Width - text width) / 2 (towards zero) and y = Top for the texts,
    // y centred by the height of "§" for the button.
    QFont font = small;
    QColor ink = Qt::black;
    int y = c.top;
    QPainter p(&expected);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const std::string kind = c.class_name;
    if (kind == "TGLMStaticText") {
      font = SansSerifFont(12, true, true);
      ink = QColor(0, 0, 128);
    } else if (kind == "TGLMLabel") {
      p.fillRect(QRect(c.left, c.top, 110, 16), QColor(255, 255, 0));
    } else {
      p.drawImage(c.left, c.top, pictures.ButtonON);
      y = c.top + (21 - FontTextHeight(font, "§")) / 2;
    }
    const int x = c.left + (control->Width - FontTextWidth(font, control->Text)) / 2;
    if (!c.text.empty() && kind != "TGLMLabel") {
      EXPECT_LT(x, c.left);  // the wide texts start left of the control
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(x, y + QFontMetrics(font).ascent(), QString::fromStdString(control->Text));
    p.end();
    int differ = 0;
    for (int yy = 0; yy < drawn.height(); ++yy)
      for (int xx = 0; xx < drawn.width(); ++xx)
        if (Px(drawn, xx, yy) != Px(expected, xx, yy) && ++differ <= 3)
          ADD_FAILURE() << "pixel " << xx << "," << yy;
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
}  // namespace travon
