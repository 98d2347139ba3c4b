#pragma once
// The track network: track sections (".GA1"), track points (".GA2") and track paths (".GA3"),
// each a table file beside the model's main INI file.

#include <cstdint>
#include <string>

#include "core/model_records.h"

namespace travon {

// Track section.
class TGN_GA : public TBDObj {
 public:
  std::int32_t GANr = 0;  // section number, the key of reservations and labels
  std::int32_t GLNr = 0;  // stored and read only

  std::string SaveToLine(const std::string& separator) const;
  void LoadFromLine(const std::string& line);
};

// Track point.
class TGN_GAPunkt : public TBDObj {
 public:
  void Clear() override;

  std::int32_t PktNr = 0;
  std::int32_t GANr = 0;
  std::int32_t IDGA = 0;
  std::int32_t IDGAVor = 0;
  std::int32_t IDGANach = 0;
  std::int32_t Typ = 0;  // point kind; not stored in the file
  double KoordX = 0;
  double KoordY = 0;

  std::string SaveToLine(const std::string& separator) const;
  void LoadFromLine(const std::string& line);
};

// Track path.
class TGN_GASpur : public TBDObj {
 public:
  std::int32_t IDGA = 0;
  std::int32_t GANr = 0;
  std::int32_t PVon = 0;
  std::int32_t PNach = 0;
  std::string Poly;  // points "x,y" (decimal point) separated by ";"

  std::string SaveToLine(const std::string& separator) const;
  // ETableRecordError when the line has fewer than seven fields.
  void LoadFromLine(const std::string& line);
};

// Loading clears the list first; a missing file leaves it empty. Saving replaces the file.
// Both take any file name and use it with the table's extension.
class TGN_LGAs : public TBDObjListOf<TGN_GA> {
 public:
  TGN_LGAs() : TBDObjListOf(true) {}
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name) const;
  static std::string HeaderLine(const std::string& separator);
  static std::string TypeLine(const std::string& separator);
};

class TGN_LGAPunkte : public TBDObjListOf<TGN_GAPunkt> {
 public:
  TGN_LGAPunkte() : TBDObjListOf(true) {}
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name) const;
  static std::string HeaderLine(const std::string& separator);
  static std::string TypeLine(const std::string& separator);
};

class TGN_LGASpuren : public TBDObjListOf<TGN_GASpur> {
 public:
  TGN_LGASpuren() : TBDObjListOf(true) {}
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name) const;
  static std::string HeaderLine(const std::string& separator);
  static std::string TypeLine(const std::string& separator);
};

class TGleisNetz {
 public:
  void Clear();
  // The upper-cased extension selects the tables: ".*" all three (".GA1", ".GA2", ".GA3" in this
  // order), ".GA1", ".GA2" or ".GA3" that one, any other none.
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name) const;

  std::string ModelPath;  // set by the dispatcher; the operations here take file names
  TGN_LGAs GAs;
  TGN_LGAPunkte Punkte;
  TGN_LGASpuren Spuren;
};

}  // namespace travon
