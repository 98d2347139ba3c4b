/*
 * Loads and saves the three track network tables through the shared table-file frame. LoadTable
 * and SaveTable are templates over a record list. Each record class turns itself into one
 * TAB-separated line (SaveToLine) and back (LoadFromLine). The titles and column texts here form
 * the frame lines, and each table's extension is put on whatever file name the caller gives.
 * TGleisNetz picks which lists to load or save from the extension of the name it is handed.
 */
#include "core/track_network.h"

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/conversions.h"
#include "core/date_time_format.h"
#include "core/table_file.h"

namespace travon {

namespace {

constexpr const char* kSectionsExt = ".GA1";
constexpr const char* kPointsExt = ".GA2";
constexpr const char* kPathsExt = ".GA3";

constexpr const char* kSectionsTitle = "GN_GAs; Gleisnetz, Gleisabschnitte";
constexpr const char* kSectionsNames = "ID;GANr;GLNr;Caption;Description";
constexpr const char* kSectionsTypes = "Integer;Integer;Integer;String[64];String[255]";

constexpr const char* kPointsTitle = "GN_GAs; Gleisnetz, Punkte";
constexpr const char* kPointsNames = "ID;PktNr;GANr;IDGA;IDGAVor;IDGANach;Caption;Typ;KoordX;KoordY";
constexpr const char* kPointsTypes = "Integer;Integer;Integer;Integer;Integer;Integer;String[64];Integer;Double;Double";

constexpr const char* kPathsTitle = "GNGA_Spur, Gleisnetz, Gleisabschnitt-Spurweg";
constexpr const char* kPathsNames = "ID;IDGA;GANr;PVon;PNach;Caption;Poly";
constexpr const char* kPathsTypes = "Integer;Integer;Integer;Integer;Integer;String[64];String[]";

// Fields appended as empty texts before a record is split.
constexpr int kSectionsPadding = 36;
// Points read up to f[8]. With 10 empty fields appended, every line yields at least 11 fields, so
// a short line reads as zeros and empty texts instead of indexing past the end.
constexpr int kPointsPadding = 10;
// A path line needs the fields ID through Description; any further fields are points of the
// polyline.
constexpr std::size_t kPathsMinFields = 7;

// A section text: trimmed; one longer than 2 characters that starts with a double quote loses
// that quote and its closing one. Without a closing quote the text keeps its end whole (a
// last byte may be half of a UTF-8 character).
std::string SectionText(const std::string& field) {
  std::string text = Trim(field);
  // Example: "\"Ab\"" gives Ab, and "\"Ab" also gives Ab. A two-character text such as "\"\"" is
  // kept as it is, and the length counts bytes.
  if (text.size() > 2 && text.front() == '"') text = text.substr(1, text.size() - (text.back() == '"' ? 2 : 1));
  return UnescapeSemicolons(text);
}

std::string Join(std::initializer_list<std::string> fields, const std::string& separator) {
  std::string line;
  bool first = true;
  for (const auto& field : fields) {
    if (!first) line += separator;
    line += field;
    first = false;
  }
  return line;
}

template <class List>
void LoadTable(List& list, const std::string& file_name, const char* ext) {
  list.Clear();
  ReadTableFile(TableFileName(file_name, ext), [&list](const std::string& line) {
    // The record type is taken from what Items returns, a pointer to the list's element type. If
    // LoadFromLine throws, the new record is destroyed here without being added, and ReadTableFile
    // reports and skips the line.
    auto record = std::make_unique<std::remove_pointer_t<decltype(list.Items(0))>>();
    record->LoadFromLine(line);
    list.Add(std::move(record));
  });
}

template <class List>
void SaveTable(const List& list, const std::string& file_name, const char* ext, const char* title,
               const char* names, const char* types) {
  std::vector<std::string> records;
  records.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) records.push_back(list.Items(i)->SaveToLine(TableFieldSeparator));
  WriteTableFile(TableFileName(file_name, ext), title, names, types, records);
}

std::string UpperExtension(const std::string& file_name) {
  const std::size_t slash = file_name.rfind('/');
  const std::size_t dot = file_name.rfind('.');
  // Example: "/m/netz.*" gives ".*". In "/m.v/netz" the last point lies before the last slash, so
  // the result is "", which selects no table.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return UpperCaseAscii(file_name.substr(dot));
}

}  // namespace

// Track sections.

std::string TGN_GA::SaveToLine(const std::string& separator) const {
  // Captions and descriptions have their ";" stored as "#59" so they cannot split into extra
  // fields; SectionText turns them back on load.
  return Join({IntToStr(ID), IntToStr(GANr), IntToStr(GLNr), EscapeSemicolons(Caption), EscapeSemicolons(Description)},
              separator);
}

void TGN_GA::LoadFromLine(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty()) return;
  const std::vector<std::string> f = SplitTableFields(trimmed, kSectionsPadding);
  ID = StrToIntEx(f[0], 0);
  GANr = StrToIntEx(f[1], 0);
  GLNr = StrToIntEx(f[2], 0);
  Caption = SectionText(f[3]);
  Description = SectionText(f[4]);
}

// Track points.

void TGN_GAPunkt::Clear() {
  TBDObj::Clear();
  PktNr = GANr = IDGA = IDGAVor = IDGANach = 0;
  KoordX = KoordY = 0;
}

std::string TGN_GAPunkt::SaveToLine(const std::string& separator) const {
  // The caption is escaped first and quoted second, so LoadFromLine undoes both in reverse order
  // (trim, DequoteField, then UnescapeSemicolons). A caption with blanks at an end keeps them
  // across a save and a load.
  return Join({IntToStr(ID), IntToStr(PktNr), IntToStr(GANr), IntToStr(IDGA), IntToStr(IDGAVor), IntToStr(IDGANach),
               QuoteFieldWhenNeeded(EscapeSemicolons(Caption)), FloatToStrGeneral(KoordX), FloatToStrGeneral(KoordY)},
              separator);
}

void TGN_GAPunkt::LoadFromLine(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty()) return;
  const std::vector<std::string> f = SplitTableFields(trimmed, kPointsPadding);
  ID = ParseIntDef(f[0], 0);
  PktNr = ParseIntDef(f[1], 0);
  GANr = ParseIntDef(f[2], 0);
  IDGA = ParseIntDef(f[3], 0);
  IDGAVor = ParseIntDef(f[4], 0);
  IDGANach = ParseIntDef(f[5], 0);
  Caption = UnescapeSemicolons(DequoteField(Trim(f[6])));
  KoordX = StrToFloatEx(f[7], 0);
  KoordY = StrToFloatEx(f[8], 0);
}

// Track paths.

std::string TGN_GASpur::SaveToLine(const std::string& separator) const {
  std::string description = EscapeSemicolons(Description);
  // The reader trims the line before it counts the fields: a blank last text would vanish and
  // leave too few of them. Written as "", it reads back as the empty text.
  if (Trim(Poly).empty() && Trim(description).empty()) description = "\"\"";
  std::string line = Join({IntToStr(ID), IntToStr(IDGA), IntToStr(GANr), IntToStr(PVon), IntToStr(PNach),
                           EscapeSemicolons(Caption), description},
                          separator);
  // Example: Poly "1,2;3,4" appends one TAB and "1,2;3,4"; the reader splits this into fields 7
  // and 8 and joins them back with ";".
  if (!Trim(Poly).empty()) line += separator + Poly;  // its ";" make each point a field of its own
  return line;
}

void TGN_GASpur::LoadFromLine(const std::string& line) {
  std::string text = Trim(line);
  if (text.empty()) return;
  // All double quotes are dropped before the split, so the "" written for a blank description
  // leaves an empty last field. This runs after the trim, which keeps the TAB before the quotes:
  // "…\tcap\t\"\"" becomes "…\tcap\t" and splits into seven fields, the last one empty.
  std::erase(text, '"');
  const std::vector<std::string> f = SplitTableFields(text);
  if (f.size() < kPathsMinFields) {
    // ReadTableFile catches this, reports the line and skips the record.
    throw ETableRecordError("Listenindex überschreitet das Maximum (" + std::to_string(f.size()) + ")");
  }
  ID = StrToIntEx(f[0], 0);
  IDGA = StrToIntEx(f[1], 0);
  GANr = StrToIntEx(f[2], 0);
  PVon = StrToIntEx(f[3], 0);
  PNach = StrToIntEx(f[4], 0);
  Caption = UnescapeSemicolons(Trim(f[5]));
  Description = UnescapeSemicolons(Trim(f[6]));
  Poly.clear();
  // Fields from the eighth on are the polyline points, and empty ones are dropped: the fields
  // "1,2", "" and "3,4" give Poly "1,2;3,4".
  for (std::size_t i = kPathsMinFields; i < f.size(); ++i) {
    const std::string point = Trim(f[i]);
    if (point.empty()) continue;
    if (!Poly.empty()) Poly += ';';
    Poly += point;
  }
}

// Lists.

void TGN_LGAs::LoadFromFile(const std::string& file_name) { LoadTable(*this, file_name, kSectionsExt); }
void TGN_LGAs::SaveToFile(const std::string& file_name) const {
  SaveTable(*this, file_name, kSectionsExt, kSectionsTitle, kSectionsNames, kSectionsTypes);
}
std::string TGN_LGAs::HeaderLine(const std::string& separator) { return TableColumnLine(kSectionsNames, separator); }
std::string TGN_LGAs::TypeLine(const std::string& separator) { return TableColumnLine(kSectionsTypes, separator); }

void TGN_LGAPunkte::LoadFromFile(const std::string& file_name) { LoadTable(*this, file_name, kPointsExt); }
void TGN_LGAPunkte::SaveToFile(const std::string& file_name) const {
  SaveTable(*this, file_name, kPointsExt, kPointsTitle, kPointsNames, kPointsTypes);
}
std::string TGN_LGAPunkte::HeaderLine(const std::string& separator) { return TableColumnLine(kPointsNames, separator); }
std::string TGN_LGAPunkte::TypeLine(const std::string& separator) { return TableColumnLine(kPointsTypes, separator); }

void TGN_LGASpuren::LoadFromFile(const std::string& file_name) { LoadTable(*this, file_name, kPathsExt); }
void TGN_LGASpuren::SaveToFile(const std::string& file_name) const {
  SaveTable(*this, file_name, kPathsExt, kPathsTitle, kPathsNames, kPathsTypes);
}
std::string TGN_LGASpuren::HeaderLine(const std::string& separator) { return TableColumnLine(kPathsNames, separator); }
std::string TGN_LGASpuren::TypeLine(const std::string& separator) { return TableColumnLine(kPathsTypes, separator); }

// The network.

void TGleisNetz::Clear() {
  GAs.Clear();
  Punkte.Clear();
  Spuren.Clear();
}

void TGleisNetz::LoadFromFile(const std::string& file_name) {
  const std::string ext = UpperExtension(file_name);
  const bool all = ext == ".*";
  // Each list puts its own extension on the same name, so "/m/netz.*" reads the ".GA1", ".GA2" and
  // ".GA3" files beside it.
  if (all || ext == kSectionsExt) GAs.LoadFromFile(file_name);
  if (all || ext == kPointsExt) Punkte.LoadFromFile(file_name);
  if (all || ext == kPathsExt) Spuren.LoadFromFile(file_name);
}

void TGleisNetz::SaveToFile(const std::string& file_name) const {
  const std::string ext = UpperExtension(file_name);
  const bool all = ext == ".*";
  // Each save throws on failure, so with ".*" an exception from an earlier table leaves the later
  // tables unwritten.
  if (all || ext == kSectionsExt) GAs.SaveToFile(file_name);
  if (all || ext == kPointsExt) Punkte.SaveToFile(file_name);
  if (all || ext == kPathsExt) Spuren.SaveToFile(file_name);
}

}  // namespace travon
