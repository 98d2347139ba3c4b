// Placement rules, rotation, IDs and lookups of the track diagram matrix.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "editor/model/gl_matrix.h"

namespace travon {
namespace {

TEST(GlMatrixIds, EachListCountsFromItsOwnMaximum) {
  TGlMatrix m;
  EXPECT_EQ(m.PlaceItem(1, 0, 0)->ID, 1001);
  EXPECT_EQ(m.AddSeparatorAt(8, 8)->ID, 1001);
  EXPECT_EQ(m.AddAirLine({1, 1}, {2, 2})->ID, 1001);
  EXPECT_EQ(m.Comps.CreateByClassName({0, 0}, "TGLMLabel")->ID, 1001);
  for (int col = 1; col <= 4; ++col) m.PlaceItem(1, col, 0);
  EXPECT_EQ(m.MaxItemID(), 1005);
  m.RemoveItem(m.FindItem(4, 0, -1));
  EXPECT_EQ(m.PlaceItem(2, 9, 9)->ID, 1005);  // the highest ID is given again after its deletion
  m.DeletePage(-1);
  EXPECT_EQ(m.PlaceItem(2, 9, 9)->ID, 1001);
  // IDs below 1001 in a list do not lower the next one; a larger one raises it.
  m.Items[0]->ID = 7;
  EXPECT_EQ(m.PlaceItem(1, 3, 3)->ID, 1001);
  m.Items[0]->ID = 4711;
  EXPECT_EQ(m.PlaceItem(1, 4, 4)->ID, 4712);
}

// A list that holds the highest ID (a separator or air line keeps the ID of its record) gives
// the lowest free ID above 1000 instead of overflowing.
TEST(GlMatrixIds, TheHighestIdGivesTheNextFreeOne) {
  TGlMatrix m;
  ASSERT_TRUE(m.LoadFromLines({"<GLMRaster>", "</GLMRaster>", "<GLMTrenner>", "2147483647;2;3;0", "1001;4;5;0",
                               "</GLMTrenner>", "<GLMLuftLin>", "2147483647;1;1;5;5", "</GLMLuftLin>"}));
  EXPECT_EQ(m.AddSeparatorAt(160, 160)->ID, 1002);
  EXPECT_EQ(m.AddSeparatorAt(320, 320)->ID, 1003);
  EXPECT_EQ(m.AddAirLine({7, 7}, {9, 9})->ID, 1001);
  m.PlaceItem(1, 0, 0)->ID = 2147483647;
  EXPECT_EQ(m.PlaceItem(1, 1, 0)->ID, 1001);
  m.Comps.CreateByClassName({0, 0}, "TGLMLabel")->ID = 2147483647;
  EXPECT_EQ(m.Comps.CreateByClassName({0, 0}, "TGLMLabel")->ID, 1001);
}

TEST(GlMatrixPlace, ReplacingKeepsIdRotationAndPage) {
  TGlMatrix m;
  TGLMItem* straight = m.PlaceItem(1, 2, 3);
  straight->SetRotation(2);
  straight->Page = 4;
  TGLMItem* curve = m.PlaceItem(3, 2, 3);
  EXPECT_EQ(curve, straight);
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(curve->Type, 3);
  EXPECT_EQ(curve->Rotation, 2);
  EXPECT_EQ(curve->ID, 1001);
  EXPECT_EQ(curve->Page, 4);

  m.AllowReplace = false;
  EXPECT_EQ(m.PlaceItem(5, 2, 3), nullptr);
  EXPECT_EQ(m.Items[0]->Type, 3);
  TGLMItem* fresh = m.PlaceItem(5, 20, 30);  // outside Cols x Rows is not checked
  m.Cols = 10;
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Rotation, 0);
  EXPECT_EQ(fresh->Page, -1);
}

TEST(GlMatrixRotation, SetRotationTakesModuloFour) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {5, 1}, {7, 3}, {-1, 3}, {-4, 0}, {-5, 3}};
  TGlMatrix m;
  TGLMItem item(&m);
  for (auto [n, expected] : cases) {
    item.SetRotation(n);
    EXPECT_EQ(item.Rotation, expected) << n;
  }
}

TEST(GlMatrixLookup, PageBelowZeroMatchesEveryPage) {
  TGlMatrix m;
  m.PlaceItem(1, 1, 1);               // page -1
  m.PlaceItem(1, 2, 2)->Page = 5;
  EXPECT_EQ(m.IndexOfItem(1, 1, 5), -1);
  EXPECT_EQ(m.IndexOfItem(1, 1, -1), 0);
  EXPECT_EQ(m.IndexOfItem(2, 2, 5), 1);
  EXPECT_EQ(m.IndexOfItem(2, 2, -1), 1);
  EXPECT_EQ(m.IndexOfItem(2, 2, 4), -1);
  EXPECT_EQ(m.FindItem(3, 3, -1), nullptr);
}

TEST(GlMatrixPage, DeletePageTakesOnlyThatPage) {
  TGlMatrix m;
  m.PlaceItem(1, 1, 1);
  m.PlaceItem(1, 2, 2)->Page = 2;
  m.AddSeparatorAt(16, 8);                     // page 0
  m.AddSeparatorAt(48, 8)->Page = 2;
  m.AddAirLine({0, 0}, {5, 5})->Page = 2;
  m.Comps.CreateByClassName({0, 0}, "TGLMLabel")->Page = 2;
  m.Comps.CreateByClassName({50, 0}, "TGLMLabel");
  m.Comps.Selected = m.Comps.Items[1].get();
  m.DeletePage(2);
  EXPECT_EQ(m.Count(), 1u);
  EXPECT_EQ(m.Items[0]->Col, 1);
  EXPECT_EQ(m.Trenner.Count(), 1u);
  EXPECT_EQ(m.Trenner[0].Page, 0);
  EXPECT_EQ(m.LuftLin.Count(), 0u);
  EXPECT_EQ(m.Comps.Count(), 1u);
  EXPECT_EQ(m.Comps.Selected, nullptr);
  m.DeletePage(-1);
  EXPECT_EQ(m.Count() + m.Trenner.Count() + m.LuftLin.Count() + m.Comps.Count(), 0u);
}

TEST(GlMatrixSeparators, SnapToTheNearestHalfCellPoint) {
  TGlMatrix m;
  m.Width = 32;
  // Two clicks near the common edge of cells (1, 0) and (2, 0) give one separator.
  TGLMTrenner* a = m.AddSeparatorAt(62, 15);
  TGLMTrenner* b = m.AddSeparatorAt(66, 17);
  EXPECT_EQ(a, b);
  EXPECT_EQ(m.Trenner.Count(), 1u);
  EXPECT_EQ(a->X, 4);
  EXPECT_EQ(a->Y, 1);
  EXPECT_EQ(a->Page, 0);
  // Exactly halfway goes to the even multiple: x 8 -> 0, x 24 -> 32.
  EXPECT_EQ(m.AddSeparatorAt(8, 0)->X, 0);
  EXPECT_EQ(m.AddSeparatorAt(24, 0)->X, 2);
  EXPECT_EQ(m.Trenner.IndexOfPos(2, 0), 2);
  EXPECT_FALSE(m.RemoveSeparatorAt(200, 200));
  EXPECT_TRUE(m.RemoveSeparatorAt(63, 16));
  EXPECT_EQ(m.Trenner.FindAt(4, 1), nullptr);
  EXPECT_EQ(m.Trenner.Count(), 2u);
}

TEST(GlMatrixAirLines, OneLinePerCellEnd) {
  TGlMatrix m;
  EXPECT_EQ(m.AddAirLine({3, 3}, {3, 3}), nullptr);
  TGLMLuftLin* l = m.AddAirLine({3, 1}, {20, 7});
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->Flag);
  EXPECT_EQ(l->Page, -1);
  EXPECT_EQ(m.AddAirLine({5, 5}, {20, 7}), nullptr);  // second end already used
  EXPECT_EQ(m.AddAirLine({3, 1}, {5, 5}), nullptr);   // first end already used
  EXPECT_EQ(m.LuftLin.IndexOfEnd({20, 7}), 0);
  EXPECT_EQ(m.LuftLin.FindByEnd({3, 1}), l);
  EXPECT_EQ(m.LuftLin.IndexOfEnd({4, 1}), -1);

  // Air lines start and end on continuation cells without a line.
  m.PlaceItem(11, 3, 1);
  m.PlaceItem(11, 8, 8);
  m.PlaceItem(1, 9, 9);
  EXPECT_FALSE(m.AirLineAllowedAt({3, 1}));
  EXPECT_TRUE(m.AirLineAllowedAt({8, 8}));
  EXPECT_FALSE(m.AirLineAllowedAt({9, 9}));
  EXPECT_FALSE(m.AirLineAllowedAt({0, 0}));
}

// Allowed screen edges of an element by type and rotation: the edges its track reaches.
// Rotation 0 from the route table; each quarter turn moves L to B, B to R, R to T, T to L.
std::set<char> AllowedEdges(int type, int rotation) {
  static const std::map<int, std::string> at_zero = {{1, "LR"}, {3, "LT"}, {4, "LT"},
                                                     {8, "LRT"}, {9, "LRB"}, {10, "LRTB"}};
  const auto it = at_zero.find(type);
  if (it == at_zero.end()) return {};
  std::set<char> edges(it->second.begin(), it->second.end());
  for (int r = 0; r < rotation; ++r) {
    std::set<char> turned;
    for (char e : edges) turned.insert(e == 'L' ? 'B' : e == 'B' ? 'R' : e == 'R' ? 'T' : 'L');
    edges = turned;
  }
  return edges;
}

TEST(GlMatrixSeparators, SeparatorAllowedOverTypeRotationAndPosition) {
  // Pixels inside cell (2, 3) at W = 32 that snap to its centre, edge midpoints and a corner.
  struct Position {
    char name;
    int x, y;
  };
  const Position positions[] = {{'C', 80, 112}, {'T', 80, 98}, {'L', 66, 112},
                                {'B', 80, 126}, {'R', 94, 112}, {'K', 66, 98}};
  for (int type = 0; type <= 12; ++type) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      TGlMatrix m;
      m.Width = 32;
      if (type > 0) m.PlaceItem(type, 2, 3)->SetRotation(rotation);
      const auto allowed = AllowedEdges(type, rotation);
      for (const Position& p : positions) {
        EXPECT_EQ(m.SeparatorAllowed(p.x, p.y), allowed.count(p.name) == 1)
            << "type " << type << " rotation " << rotation << " position " << p.name;
      }
    }
  }
}

TEST(GlMatrixSeparators, LeftTurnoutExample) {
  TGlMatrix m;
  m.Width = 32;
  m.PlaceItem(8, 0, 0);
  EXPECT_TRUE(m.SeparatorAllowed(30, 16));   // right edge midpoint
  EXPECT_TRUE(m.SeparatorAllowed(16, 2));    // top edge midpoint
  EXPECT_FALSE(m.SeparatorAllowed(16, 30));  // bottom edge midpoint
  EXPECT_FALSE(m.SeparatorAllowed(100, 100));  // empty cell
}

TEST(GlMatrixTables, RoutesAndSymbols) {
  const auto& c = GLMConnections();
  const std::array<std::int32_t, 6> wye{2, 4, 2, 3, 2, 1};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(c[row][10], wye[row]);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(c[row][0], -1);
  EXPECT_EQ(c[1][11], 0);
  EXPECT_TRUE(GLMSymbolSegments(0).empty());
  EXPECT_TRUE(GLMSymbolSegments(12).empty());
  EXPECT_EQ(GLMSymbolSegments(11).size(), 4u);
  // A quarter turn moves L to B, B to R, R to T and T to L.
  const int w = 32;
  EXPECT_EQ(GLMRotateInCell(GLMNamedPoint(2, w), 1, w), GLMNamedPoint(3, w));
  EXPECT_EQ(GLMRotateInCell(GLMNamedPoint(3, w), 1, w), GLMNamedPoint(4, w));
  EXPECT_EQ(GLMRotateInCell(GLMNamedPoint(4, w), 1, w), GLMNamedPoint(1, w));
  EXPECT_EQ(GLMRotateInCell(GLMNamedPoint(1, w), 1, w), GLMNamedPoint(2, w));
  EXPECT_EQ(GLMRotateInCell(GLMNamedPoint(0, w), 3, w), GLMNamedPoint(0, w));
  EXPECT_EQ(GLMNamedPoint(12, w), (TPoint{20, 16}));
}

}  // namespace
}  // namespace travon
