#pragma once
// Track users (trains and vehicles that occupy track) with their table file ".USR", and the
// vehicle list.

#include <string>

#include "core/model_records.h"

namespace travon {

class TGAUser : public TBDObj {
 public:
  int GetUserNr() const { return user_nr_; }
  void SetUserNr(int value) { user_nr_ = value; }

  int UserTyp = 0;    // stored only
  int IDTFZ = 0;      // stored only
  int Dir = 0;        // stored only
  std::string GANrs;  // stored only

  // Fills the fields from a record line (fields separated by TAB or ";"); a blank line changes nothing.
  void LoadFromLine(const std::string& line);
  std::string SaveToLine(const std::string& separator) const;

 private:
  int user_nr_ = 0;
};

class TGAUserList : public TBDObjListOf<TGAUser> {
 public:
  explicit TGAUserList(bool owns_objects = true) : TBDObjListOf(owns_objects) {}

  std::string ModelPath;
  std::string ModelName;

  // The first user with that ID, or none.
  TGAUser* FindByID(int id) const;

  static std::string HeaderLine(const std::string& separator);
  static std::string TypeLine(const std::string& separator);
  // Writes the table to the name with extension ".USR", replacing an existing file.
  // ETableFileError when it cannot be written.
  void SaveToFile(const std::string& file_name) const;
  // Reads the table from the name with extension ".USR"; a missing file gives an empty list.
  void LoadFromFile(const std::string& file_name);
};

// The vehicle list: it has no records and no file.
class TFahrzeuge : public TBDObjList {
 public:
  explicit TFahrzeuge(bool owns_objects = true) : TBDObjList(owns_objects) {}

  std::string ModelPath;
  std::string Text;  // set by nothing
};

}  // namespace travon
