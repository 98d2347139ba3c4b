#pragma once
// The track diagram matrix: track elements on a grid of square cells, separators on the
// half-cell grid, air lines between continuation cells, and the layout controls.
// Free of Qt: drawing, the bitmap export and the save of the diagram file with its bitmap are
// the render library's (editor/render/diagram_draw.h), over this model.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "editor/model/gl_components.h"

class QPainter;

namespace travon {

class TGlMatrix;

// Element types (0 = none, 1..11 the symbols).
inline constexpr int GLMTypeCount = 12;

// Named points of a cell: 0 C, 1 T, 2 L, 3 B, 4 R, 5 T4, 6 L4, 7 B4, 8 R4, 9 T8, 10 L8, 11 B8, 12 R8.
inline constexpr int GLMNamedPointCount = 13;
// Pixel offset of a named point from the cell's top-left corner for cell size w, rotation 0.
TPoint GLMNamedPoint(int point, std::int32_t w);
// The point turned `rotation` quarter turns inside a cell of size w: (x, y) -> (y, w - x).
TPoint GLMRotateInCell(TPoint p, int rotation, std::int32_t w);

// Routes per type: 6 rows (three pairs of edge numbers), -1 for an empty entry.
using ConnectionTable = std::array<std::array<std::int32_t, GLMTypeCount>, 6>;
const ConnectionTable& GLMConnections();

// Symbol segments of a type as pairs of named points (empty for 0 and unknown types).
struct SymbolSegment {
  int From;
  int To;
};
std::vector<SymbolSegment> GLMSymbolSegments(int type);

// One track element.
class TGLMItem {
 public:
  explicit TGLMItem(TGlMatrix* matrix) : Matrix(matrix) {}

  TGlMatrix* Matrix;
  std::int32_t Rotation = 0;
  std::int32_t FileID = 0;
  std::int32_t ID = 0;
  std::uint8_t Type = 0;
  std::int32_t Col = 0;
  std::int32_t Row = 0;
  std::int32_t Page = -1;

  std::int32_t GetRaster() const;
  // Rotation := n modulo 4 in 0..3 (-1 gives 3).
  void SetRotation(std::int32_t n);
  std::string AsText() const;
  // Sets the fields from a record line; throws RecordFieldError when it has too few fields.
  void FromText(const std::string& line);
};

// One separator on the half-cell grid.
class TGLMTrenner {
 public:
  explicit TGLMTrenner(TGlMatrix* matrix) : Matrix(matrix) {}

  TGlMatrix* Matrix;
  std::int32_t ID = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Page = 0;

  std::int32_t GetRaster() const;
  std::string AsText() const;
  void FromText(const std::string& line);
};

// One air line joining two cells.
class TGLMLuftLin {
 public:
  explicit TGLMLuftLin(TGlMatrix* matrix) : Matrix(matrix) {}

  TGlMatrix* Matrix;
  std::int32_t ID = 0;
  std::int32_t Col1 = 0;
  std::int32_t Row1 = 0;
  std::int32_t Col2 = 0;
  std::int32_t Row2 = 0;
  bool Flag = true;
  std::int32_t Page = -1;

  std::int32_t GetRaster() const;
  std::string AsText() const;
  void FromText(const std::string& line);
};

// Owning list of separators in the order of adding.
class TLTrenner {
 public:
  std::vector<std::unique_ptr<TGLMTrenner>> Items;

  std::size_t Count() const { return Items.size(); }
  TGLMTrenner& operator[](std::size_t i) const { return *Items[i]; }
  std::int32_t MaxID() const;
  int IndexOfPos(std::int32_t x, std::int32_t y) const;
  TGLMTrenner* FindAt(std::int32_t x, std::int32_t y) const;
};

// Owning list of air lines in the order of adding.
class TLLuftLin {
 public:
  std::vector<std::unique_ptr<TGLMLuftLin>> Items;

  std::size_t Count() const { return Items.size(); }
  TGLMLuftLin& operator[](std::size_t i) const { return *Items[i]; }
  std::int32_t MaxID() const;
  int IndexOfEnd(const TPoint& cell) const;
  TGLMLuftLin* FindByEnd(const TPoint& cell) const;
};

// Limits of the raster values taken from a diagram file.
inline constexpr std::int32_t GLMMinCellSize = 4;
inline constexpr std::int32_t GLMMaxCellSize = 256;
inline constexpr long long GLMMaxImagePixels = 100'000'000;
// True when cell size, columns and rows give a drawable image of sane size.
bool RasterValuesAllowed(std::int32_t width, std::int32_t cols, std::int32_t rows);

class TGlMatrix {
 public:
  TGlMatrix();
  TGlMatrix(const TGlMatrix&) = delete;
  TGlMatrix& operator=(const TGlMatrix&) = delete;

  std::vector<std::unique_ptr<TGLMItem>> Items;  // in the order of placing
  QPainter* Canvas = nullptr;                    // not owned; the render library draws on it
  TLTrenner Trenner;
  TLLuftLin LuftLin;
  TGLMCompList Comps;
  std::int32_t BGColor = 0x00FF00;   // $00BBGGRR
  std::int32_t RastColor = 0xC0C0C0;
  std::int32_t Cols = 100;
  std::int32_t Rows = 100;
  std::int32_t Width = 16;
  bool AllowReplace = true;
  bool ExportBitmap = true;
  bool ShowAirLines = true;

  std::size_t Count() const { return Items.size(); }
  TGLMItem& operator[](std::size_t i) const { return *Items[i]; }

  std::int32_t MaxItemID() const;
  int IndexOfItem(std::int32_t col, std::int32_t row, std::int32_t page) const;
  TGLMItem* FindItem(std::int32_t col, std::int32_t row, std::int32_t page) const;
  TGLMItem* FindItem(const TPoint& cell, std::int32_t page) const { return FindItem(cell.X, cell.Y, page); }
  TGLMItem* PlaceItem(int type, std::int32_t col, std::int32_t row);
  TGLMTrenner* AddSeparatorAt(std::int32_t pixel_x, std::int32_t pixel_y);
  bool RemoveSeparatorAt(std::int32_t pixel_x, std::int32_t pixel_y);
  TGLMLuftLin* AddAirLine(const TPoint& cell1, const TPoint& cell2);
  // Removes and frees one element or air line (the editor's delete tool).
  void RemoveItem(const TGLMItem* item);
  void RemoveAirLine(const TGLMLuftLin* line);
  void DeletePage(std::int32_t page);

  bool AirLineAllowedAt(const TPoint& cell) const;
  bool SeparatorAllowed(std::int32_t pixel_x, std::int32_t pixel_y) const;

  // The diagram file's lines, and the replacement of the content by lines read from a file.
  std::vector<std::string> SaveToLines() const;
  // Reads into a fresh matrix first and takes it over only when every block was read;
  // otherwise reports through ShowError and keeps the content. False on failure.
  bool LoadFromLines(const std::vector<std::string>& lines);
  // Does nothing (true) when the file does not exist; false with a report when it cannot be read
  // or holds a damaged record.
  bool LoadFromFile(const std::string& file_name);
  // Writes the diagram file only (no bitmap); false with a report on failure. The render
  // library's SaveToFile writes it and the ".bmp" beside it.
  bool WriteDiagramFile(const std::string& file_name) const;

 private:
  // LoadFromLines; reports name the source file when one is given.
  bool LoadLines(const std::vector<std::string>& lines, const std::string& source);
  // Takes over items, separators, air lines, controls and raster values of another matrix.
  void TakeContentFrom(TGlMatrix& other);
};

}  // namespace travon
