// Record lines and the diagram file (".GLM") of the matrix.
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/text_codec.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/record_fields.h"

namespace travon {

namespace {

// Puts ";" between values but not before the first or after the last, so {5, 2, 0} gives "5;2;0"
// and an empty list gives an empty string.
std::string Join(std::initializer_list<std::int32_t> values) {
  std::string line;
  bool first = true;
  for (const std::int32_t v : values) {
    if (!first) line += ';';
    line += std::to_string(v);
    first = false;
  }
  return line;
}

const char* const kLoadError = "TGlMatrix.LoadFromFile: ";

// Reports the value as the file had it, not the one the matrix keeps.
void ReportRefusedRaster(const char* key, std::int32_t value) {
  ShowError(std::string(kLoadError) + "Raster " + key + "=" + std::to_string(value) + " abgelehnt", mkError);
}

// Takes each raster value of the file that is valid on its own, reporting every other one; the
// matrix keeps its value there. Values that are valid alone but together give an image beyond
// the limit are all refused.
void TakeRasterValues(TGlMatrix& m, std::int32_t width, std::int32_t cols, std::int32_t rows) {
  // Each value is tested with the other two at their smallest (width with one column and one row,
  // Cols and Rows with GLMMinCellSize and a count of 1), so each is judged apart from the others.
  const std::int32_t new_width = RasterValuesAllowed(width, 1, 1) ? width : m.Width;
  const std::int32_t new_cols = RasterValuesAllowed(GLMMinCellSize, cols, 1) ? cols : m.Cols;
  const std::int32_t new_rows = RasterValuesAllowed(GLMMinCellSize, 1, rows) ? rows : m.Rows;
  if (new_width != width) ReportRefusedRaster("Width", width);
  if (new_cols != cols) ReportRefusedRaster("Cols", cols);
  if (new_rows != rows) ReportRefusedRaster("Rows", rows);
  // On this refusal none of the three is written, so m keeps its earlier Width, Cols and Rows,
  // even those that passed alone.
  if (!RasterValuesAllowed(new_width, new_cols, new_rows)) {
    ShowError(std::string(kLoadError) + "Raster Width=" + std::to_string(new_width) + " Cols=" +
                  std::to_string(new_cols) + " Rows=" + std::to_string(new_rows) + " abgelehnt: Bild zu groß",
              mkError);
    return;
  }
  m.Width = new_width;
  m.Cols = new_cols;
  m.Rows = new_rows;
}

}  // namespace

// ---- record lines ----

std::string TGLMItem::AsText() const { return Join({ID, Type, Col, Row, Rotation, Page}); }

// A blank line leaves the item unchanged. Fields 0 to 4 must be present, or RecordField throws
// RecordFieldError, and an out-of-range coordinate throws too; LoadLines catches both.
void TGLMItem::FromText(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty()) return;
  const auto f = SplitRecordFields(text);
  // The file's first field goes to FileID; ID keeps whatever the caller set before.
  FileID = RecordInt(f, 0, 0);
  // Only the low byte is kept, so 257 gives Type 1.
  Type = static_cast<std::uint8_t>(RecordInt(f, 1, 0) & 0xFF);
  Col = RecordCoord(f, 2, 0);
  Row = RecordCoord(f, 3, 0);
  SetRotation(RecordInt(f, 4, 0));
  // Without a sixth field Page keeps its value.
  if (f.size() > 5) Page = RecordInt(f, 5, -1);
}

std::string TGLMTrenner::AsText() const { return Join({ID, X, Y, Page}); }

void TGLMTrenner::FromText(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty()) return;
  const auto f = SplitRecordFields(text);
  ID = RecordInt(f, 0, 0);
  X = RecordCoord(f, 1, -1);
  Y = RecordCoord(f, 2, -1);
  // A three-field record gets page 0.
  Page = f.size() > 3 ? RecordInt(f, 3, -1) : 0;
}

// Flag is written as -1 for true and 0 for false; FromText reads any nonzero value as true.
std::string TGLMLuftLin::AsText() const { return Join({ID, Col1, Row1, Col2, Row2, Page, Flag ? -1 : 0}); }

void TGLMLuftLin::FromText(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty()) return;
  const auto f = SplitRecordFields(text);
  ID = RecordInt(f, 0, 0);
  Col1 = RecordCoord(f, 1, -1);
  Row1 = RecordCoord(f, 2, -1);
  Col2 = RecordCoord(f, 3, -1);
  Row2 = RecordCoord(f, 4, -1);
  // Unlike a separator, a line without a page field gets page -1.
  Page = f.size() > 5 ? RecordInt(f, 5, -1) : -1;
  // A missing flag field counts as true. For example, "7;1;2;3;4;0" gives Page 0 and Flag true.
  Flag = f.size() > 6 ? RecordInt(f, 6, -1) != 0 : true;
}

// ---- the file ----

std::vector<std::string> TGlMatrix::SaveToLines() const {
  std::vector<std::string> lines;
  // The extra 20 lines leave room for the fixed key and tag lines around the records.
  lines.reserve(Items.size() + Trenner.Count() + LuftLin.Count() + Comps.Count() + 20);
  lines.push_back("File=Gleismatrix");
  lines.push_back("Version=1.0");
  // LoadLines refuses any lines without this tag.
  lines.push_back("<GLMRaster>");
  lines.push_back("Width=" + std::to_string(Width));
  lines.push_back("Cols=" + std::to_string(Cols));
  lines.push_back("Rows=" + std::to_string(Rows));
  lines.push_back("BGColor=" + std::to_string(BGColor));
  lines.push_back("RastColor=" + std::to_string(RastColor));
  lines.push_back("</GLMRaster>");
  lines.push_back("<GLMItems>");
  // The record starts with the item's ID; on loading it lands in FileID, and the item gets a fresh
  // ID.
  for (const auto& item : Items) lines.push_back(item->AsText());
  lines.push_back("</GLMItems>");
  lines.push_back("<GLMTrenner>");
  for (const auto& t : Trenner.Items) lines.push_back(t->AsText());
  lines.push_back("</GLMTrenner>");
  lines.push_back("<GLMLuftLin>");
  for (const auto& l : LuftLin.Items) lines.push_back(l->AsText());
  lines.push_back("</GLMLuftLin>");
  // The control list appends its own blocks after the air lines.
  Comps.SaveToLines(lines);
  return lines;
}

// With no source name, error messages carry no file prefix.
bool TGlMatrix::LoadFromLines(const std::vector<std::string>& lines) { return LoadLines(lines, ""); }

// Builds the whole content in a separate matrix and hands it over only when every record read
// without error. On failure this matrix is left exactly as it was.
bool TGlMatrix::LoadLines(const std::vector<std::string>& lines, const std::string& source) {
  // Raster values, colours and the five control images start as the current ones, so keys missing
  // from the file keep them, and refused raster values fall back to them.
  TGlMatrix fresh;
  fresh.Width = Width;
  fresh.Cols = Cols;
  fresh.Rows = Rows;
  fresh.BGColor = BGColor;
  fresh.RastColor = RastColor;
  fresh.Comps.imgSpeedi = Comps.imgSpeedi;
  fresh.Comps.imgComboBox = Comps.imgComboBox;
  fresh.Comps.imgBtnWeiche = Comps.imgBtnWeiche;
  fresh.Comps.imgBtnEKU = Comps.imgBtnEKU;
  fresh.Comps.imgButtonON = Comps.imgButtonON;
  try {
    if (!HasBlock(lines, "<GLMRaster>"))
      throw std::runtime_error("kein Block <GLMRaster>: keine Gleisbild-Datei oder leer");
    // Width, Cols and Rows are collected first and checked together after the block.
    std::int32_t width = Width, cols = Cols, rows = Rows;
    ForEachBlockLine(lines, "<GLMRaster>", "</GLMRaster>", [&](const std::string& line) {
      // Each key's value goes through StrToIntEx, with the value held so far as the default.
      const auto value = [&line](std::int32_t current) {
        return StrToIntEx(GetSepField(line, 1, "=", ""), current);
      };
      // The key prefixes are distinct, so a line sets at most one value.
      if (line.starts_with("Width=")) width = value(width);
      if (line.starts_with("Cols=")) cols = value(cols);
      if (line.starts_with("Rows=")) rows = value(rows);
      if (line.starts_with("BGColor="))
        fresh.BGColor = value(fresh.BGColor);
      if (line.starts_with("RastColor="))
        fresh.RastColor = value(fresh.RastColor);
    });
    TakeRasterValues(fresh, width, cols, rows);

    // Items are numbered on from fresh.MaxItemID(). next_id grows only for kept items, so the IDs
    // of kept items stay consecutive.
    std::int32_t next_id = fresh.MaxItemID();
    ForEachBlockLine(lines, "<GLMItems>", "</GLMItems>", [&](const std::string& line) {
      auto item = std::make_unique<TGLMItem>(&fresh);
      item->ID = next_id + 1;
      item->FromText(line);
      // Records with Type 0 are dropped.
      if (item->Type == 0) return;
      fresh.Items.push_back(std::move(item));
      ++next_id;
    });
    ForEachBlockLine(lines, "<GLMTrenner>", "</GLMTrenner>", [&](const std::string& line) {
      if (line.empty()) return;
      auto t = std::make_unique<TGLMTrenner>(&fresh);
      t->FromText(line);
      fresh.Trenner.Items.push_back(std::move(t));
    });
    ForEachBlockLine(lines, "<GLMLuftLin>", "</GLMLuftLin>", [&](const std::string& line) {
      if (line.empty()) return;
      auto l = std::make_unique<TGLMLuftLin>(&fresh);
      l->FromText(line);
      fresh.LuftLin.Items.push_back(std::move(l));
    });
    // Damaged control records are searched before any control is loaded; one such record fails the
    // whole load.
    const std::string damaged_control = TGLMCompList::FirstDamagedRecord(lines);
    if (!damaged_control.empty()) throw std::runtime_error("Steuerelement " + damaged_control);
  } catch (const std::exception& e) {
    ShowError(std::string(kLoadError) + (source.empty() ? "" : source + ": ") + e.what(), mkError);
    return false;
  }
  // Controls are loaded only after the check found no damaged record.
  fresh.Comps.LoadFromLines(lines);
  TakeContentFrom(fresh);
  return true;
}

bool TGlMatrix::LoadFromFile(const std::string& file_name) {
  // An empty name or a missing file counts as success and leaves the matrix unchanged.
  if (file_name.empty() || !FileExistsNoCase(file_name)) return true;
  std::string error;
  const auto lines = ReadTextFileLines(file_name, &error);
  if (!lines) {
    ShowError(std::string(kLoadError) + "\"" + file_name + "\" kann nicht gelesen werden: " + error, mkError);
    return false;
  }
  // FindFileNoCase gives the name that is shown in error messages.
  return LoadLines(*lines, FindFileNoCase(file_name));
}

bool TGlMatrix::WriteDiagramFile(const std::string& file_name) const {
  std::string error;
  if (WriteTextFileLines(file_name, SaveToLines(), &error)) return true;
  // The message names SaveToFile, not WriteDiagramFile.
  ShowError("TGlMatrix.SaveToFile: " + error, mkError);
  return false;
}

}  // namespace travon
