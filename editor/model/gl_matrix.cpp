/*
 * Provides cell geometry and the editing operations of the track diagram matrix. Named points and
 * the quarter-turn formula give positions inside a cell, and the connection table and symbol
 * segments describe each element type. SeparatorAllowed combines these to decide where a separator
 * may sit. TGlMatrix places elements on cells, separators on the half-cell grid and air lines
 * between cells. DeletePage and TakeContentFrom clear or replace all four collections together,
 * resetting each object's Matrix back pointer when it changes owner.
 */
#include "editor/model/gl_matrix.h"

#include <algorithm>

#include "editor/model/record_fields.h"

namespace travon {

namespace {

// Each MaxID starts from 1000, so an empty list, or one whose IDs are all lower, gives 1000.
std::int32_t MaxIdOf(std::int32_t start, std::int32_t id) { return std::max(start, id); }

}  // namespace

// Uses integer halves, quarters and eighths of w. For w = 16 these are 8, 4 and 2, so T4 (5) is
// (8, 4) and R8 (12) is (10, 8). Any other point number gives the corner (0, 0).
TPoint GLMNamedPoint(int point, std::int32_t w) {
  const std::int32_t h = w / 2, q = w / 4, e = w / 8;
  switch (point) {
    case 0: return {h, h};
    case 1: return {h, 0};
    case 2: return {0, h};
    case 3: return {h, w};
    case 4: return {w, h};
    case 5: return {h, h - q};
    case 6: return {h - q, h};
    case 7: return {h, h + q};
    case 8: return {h + q, h};
    case 9: return {h, h - e};
    case 10: return {h - e, h};
    case 11: return {h, h + e};
    case 12: return {h + e, h};
    default: return {0, 0};
  }
}

// For w = 16, one turn takes T (8, 0) to (0, 8), which is L, and four turns return the point. A
// rotation of zero or less leaves it unchanged.
TPoint GLMRotateInCell(TPoint p, int rotation, std::int32_t w) {
  for (int i = 0; i < rotation; ++i) p = {p.Y, w - p.X};
  return p;
}

// The table is built once, on the first call. The literal lists one column per type: type 5 holds
// {2, 4, 1, 3}, the routes L to R and T to B.
const ConnectionTable& GLMConnections() {
  // One column per type, rows 0..5: three routes as pairs of edge numbers.
  static const ConnectionTable table = [] {
    constexpr std::int32_t columns[GLMTypeCount][6] = {
        {-1, -1, -1, -1, -1, -1}, {2, 4, -1, -1, -1, -1}, {2, -1, -1, -1, -1, -1}, {2, 1, -1, -1, -1, -1},
        {2, 1, -1, -1, -1, -1},   {2, 4, 1, 3, -1, -1},   {2, 1, 0, 4, -1, -1},    {2, 1, 0, 3, -1, -1},
        {2, 4, 2, 1, -1, -1},     {2, 4, 2, 3, -1, -1},   {2, 4, 2, 3, 2, 1},      {2, 0, -1, -1, -1, -1}};
    ConnectionTable t{};
    for (int type = 0; type < GLMTypeCount; ++type)
      for (int row = 0; row < 6; ++row) t[row][type] = columns[type][row];
    return t;
  }();
  return table;
}

// The points are for rotation 0; types outside 1..11 give no segments.
std::vector<SymbolSegment> GLMSymbolSegments(int type) {
  switch (type) {
    case 1: return {{2, 4}};
    case 2: return {{2, 0}, {5, 7}};
    case 3: return {{2, 1}};
    case 4: return {{2, 6}, {6, 5}, {5, 1}};
    case 5: return {{2, 4}, {1, 5}, {7, 3}};
    case 6: return {{2, 1}, {6, 0}, {8, 4}};
    case 7: return {{2, 1}, {5, 0}, {7, 3}};
    case 8: return {{2, 4}, {2, 1}};
    case 9: return {{2, 4}, {2, 3}};
    case 10: return {{2, 4}, {2, 1}, {2, 3}};
    case 11: return {{2, 8}, {8, 9}, {9, 11}, {11, 8}};
    default: return {};
  }
}

// The products are formed in 64 bits. Width 16 with 100 x 100 cells gives 1600 x 1600 = 2,560,000
// pixels, which is allowed. Width 256 with 100,000 columns and rows gives a product beyond 32 bits
// that still compares correctly here.
bool RasterValuesAllowed(std::int32_t width, std::int32_t cols, std::int32_t rows) {
  if (width < GLMMinCellSize || width > GLMMaxCellSize || cols < 1 || rows < 1) return false;
  const long long w = static_cast<long long>(width) * cols;
  const long long h = static_cast<long long>(width) * rows;
  return w * h <= GLMMaxImagePixels;
}

// ---- elements, separators, air lines ----

std::int32_t TGLMItem::GetRaster() const { return Matrix ? Matrix->Width : 0; }

// C++ % keeps the dividend's sign, hence the added 4: n = -5 gives -1, then 3, then 3.
void TGLMItem::SetRotation(std::int32_t n) { Rotation = ((n % 4) + 4) % 4; }

std::int32_t TGLMTrenner::GetRaster() const { return Matrix ? Matrix->Width : 0; }
std::int32_t TGLMLuftLin::GetRaster() const { return Matrix ? Matrix->Width : 0; }

std::int32_t TLTrenner::MaxID() const {
  std::int32_t result = 1000;
  for (const auto& t : Items) result = MaxIdOf(result, t->ID);
  return result;
}

int TLTrenner::IndexOfPos(std::int32_t x, std::int32_t y) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->X == x && Items[i]->Y == y) return static_cast<int>(i);
  return -1;
}

TGLMTrenner* TLTrenner::FindAt(std::int32_t x, std::int32_t y) const {
  const int i = IndexOfPos(x, y);
  return i < 0 ? nullptr : Items[i].get();
}

std::int32_t TLLuftLin::MaxID() const {
  std::int32_t result = 1000;
  for (const auto& l : Items) result = MaxIdOf(result, l->ID);
  return result;
}

// A cell matches as either end of a line, on any page; the first such line in adding order is
// returned.
int TLLuftLin::IndexOfEnd(const TPoint& cell) const {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const auto& l = *Items[i];
    if ((l.Col1 == cell.X && l.Row1 == cell.Y) || (l.Col2 == cell.X && l.Row2 == cell.Y))
      return static_cast<int>(i);
  }
  return -1;
}

TGLMLuftLin* TLLuftLin::FindByEnd(const TPoint& cell) const {
  const int i = IndexOfEnd(cell);
  return i < 0 ? nullptr : Items[i].get();
}

// ---- matrix ----

TGlMatrix::TGlMatrix() = default;

std::int32_t TGlMatrix::MaxItemID() const {
  std::int32_t result = 1000;
  for (const auto& item : Items) result = MaxIdOf(result, item->ID);
  return result;
}

int TGlMatrix::IndexOfItem(std::int32_t col, std::int32_t row, std::int32_t page) const {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const auto& item = *Items[i];
    if (item.Col == col && item.Row == row && (page < 0 || item.Page == page)) return static_cast<int>(i);
  }
  return -1;
}

TGLMItem* TGlMatrix::FindItem(std::int32_t col, std::int32_t row, std::int32_t page) const {
  const int i = IndexOfItem(col, row, page);
  return i < 0 ? nullptr : Items[i].get();
}

// Looks across all pages. For an occupied cell, only the type changes, and only when AllowReplace
// is set; the ID, rotation and page stay. Otherwise the result is nullptr. A new element starts
// with rotation 0 and page -1.
TGLMItem* TGlMatrix::PlaceItem(int type, std::int32_t col, std::int32_t row) {
  if (TGLMItem* existing = FindItem(col, row, -1)) {
    if (!AllowReplace) return nullptr;
    existing->Type = static_cast<std::uint8_t>(type);
    return existing;
  }
  auto item = std::make_unique<TGLMItem>(this);
  item->ID = NextFreeID(Items, [](const auto& i) { return i->ID; });
  item->Type = static_cast<std::uint8_t>(type);
  item->Col = col;
  item->Row = row;
  Items.push_back(std::move(item));
  return Items.back().get();
}

// The pixel is snapped with step h and divided by h, so X and Y count half cells: with Width 16 a
// snapped (24, 40) gives X 3, Y 5. A Width below 2 is refused before any division. An existing
// separator is returned rather than doubled.
TGLMTrenner* TGlMatrix::AddSeparatorAt(std::int32_t pixel_x, std::int32_t pixel_y) {
  const std::int32_t h = Width / 2;
  if (h < 1) return nullptr;
  const TPoint s = SnapRound({pixel_x, pixel_y}, h);
  const std::int32_t x = s.X / h, y = s.Y / h;
  if (TGLMTrenner* found = Trenner.FindAt(x, y)) return found;
  Trenner.Items.push_back(std::make_unique<TGLMTrenner>(this));
  TGLMTrenner* t = Trenner.Items.back().get();
  t->ID = NextFreeID(Trenner.Items, [](const auto& e) { return e->ID; });
  t->X = x;
  t->Y = y;
  return t;
}

// Snaps exactly as AddSeparatorAt does, so the click that added a separator removes it again.
bool TGlMatrix::RemoveSeparatorAt(std::int32_t pixel_x, std::int32_t pixel_y) {
  const std::int32_t h = Width / 2;
  if (h < 1) return false;
  const TPoint s = SnapRound({pixel_x, pixel_y}, h);
  const int i = Trenner.IndexOfPos(s.X / h, s.Y / h);
  if (i < 0) return false;
  Trenner.Items.erase(Trenner.Items.begin() + i);
  return true;
}

// Refuses ends closer than 1 by PointDistance, and any cell that already ends an air line, so this
// path never gives a cell a second line.
TGLMLuftLin* TGlMatrix::AddAirLine(const TPoint& cell1, const TPoint& cell2) {
  if (PointDistance(cell1, cell2) < 1.0) return nullptr;
  if (LuftLin.FindByEnd(cell1) || LuftLin.FindByEnd(cell2)) return nullptr;
  LuftLin.Items.push_back(std::make_unique<TGLMLuftLin>(this));
  TGLMLuftLin* l = LuftLin.Items.back().get();
  l->ID = NextFreeID(LuftLin.Items, [](const auto& e) { return e->ID; });
  l->Col1 = cell1.X;
  l->Row1 = cell1.Y;
  l->Col2 = cell2.X;
  l->Row2 = cell2.Y;
  return l;
}

void TGlMatrix::RemoveItem(const TGLMItem* item) {
  std::erase_if(Items, [item](const auto& p) { return p.get() == item; });
}

void TGlMatrix::RemoveAirLine(const TGLMLuftLin* line) {
  std::erase_if(LuftLin.Items, [line](const auto& p) { return p.get() == line; });
}

// A negative page clears every page. Otherwise each list is walked from its end, so an erase never
// shifts an entry not yet visited.
void TGlMatrix::DeletePage(std::int32_t page) {
  if (page < 0) {
    Items.clear();
    Trenner.Items.clear();
    LuftLin.Items.clear();
    Comps.Clear();
    return;
  }
  for (std::size_t i = Items.size(); i-- > 0;)
    if (Items[i]->Page == page) Items.erase(Items.begin() + i);
  for (std::size_t i = Trenner.Items.size(); i-- > 0;)
    if (Trenner.Items[i]->Page == page) Trenner.Items.erase(Trenner.Items.begin() + i);
  for (std::size_t i = LuftLin.Items.size(); i-- > 0;)
    if (LuftLin.Items[i]->Page == page) LuftLin.Items.erase(LuftLin.Items.begin() + i);
  for (std::size_t i = Comps.Count(); i-- > 0;)
    if (Comps[i].Page == page) Comps.Delete(i);
}

// Only a type 11 element, on any page, with no air line ending at it yet, may take an air line
// end.
bool TGlMatrix::AirLineAllowedAt(const TPoint& cell) const {
  const TGLMItem* item = FindItem(cell, -1);
  return item && item->Type == 11 && LuftLin.IndexOfEnd(cell) == -1;
}

// The pixel must lie in a cell holding one of the listed types and snap to the cell centre or an
// edge middle; diagonal offsets are refused. The edge is turned back by the rotation before the
// lookup: with Rotation 1 the top edge gives 1 + 40 - 1 = 40, reduced to 4, the right edge of the
// unrotated symbol. No listed type's column holds 0, so the centre is always refused.
bool TGlMatrix::SeparatorAllowed(std::int32_t pixel_x, std::int32_t pixel_y) const {
  const std::int32_t w = Width, h = Width / 2;
  if (h < 1) return false;
  const TPoint pixel{pixel_x, pixel_y};
  const TGLMItem* item = FindItem(CellOf(pixel, w), -1);
  if (!item) return false;
  switch (item->Type) {
    case 1: case 3: case 4: case 8: case 9: case 10: break;
    default: return false;
  }
  const TPoint down = SnapDown(pixel, w);
  const TPoint centre{down.X + h, down.Y + h};
  const TPoint s = SnapRound(pixel, h);
  const std::int32_t dx = s.X - centre.X, dy = s.Y - centre.Y;
  int f;
  if (dx == 0 && dy == 0) f = 0;
  else if (dx == 0 && dy < 0) f = 1;
  else if (dx < 0 && dy == 0) f = 2;
  else if (dx == 0 && dy > 0) f = 3;
  else if (dx > 0 && dy == 0) f = 4;
  else return false;
  if (f > 0) {
    f = f + 40 - item->Rotation;
    while (f > 4) f -= 4;
  }
  const auto& table = GLMConnections();
  for (int row = 0; row < 6; ++row)
    if (table[row][item->Type] == f) return true;
  return false;
}

// Clears this matrix first, then moves the collections over and points each object's Matrix at
// this matrix. Canvas and the AllowReplace, ExportBitmap and ShowAirLines flags keep their own
// values.
void TGlMatrix::TakeContentFrom(TGlMatrix& other) {
  DeletePage(-1);
  Items = std::move(other.Items);
  for (auto& item : Items) item->Matrix = this;
  Trenner.Items = std::move(other.Trenner.Items);
  for (auto& t : Trenner.Items) t->Matrix = this;
  LuftLin.Items = std::move(other.LuftLin.Items);
  for (auto& l : LuftLin.Items) l->Matrix = this;
  Comps.TakeItemsFrom(other.Comps);
  Width = other.Width;
  Cols = other.Cols;
  Rows = other.Rows;
  BGColor = other.BGColor;
  RastColor = other.RastColor;
}

}  // namespace travon
