/*
 * Converts track users to and from the TAB- or semicolon-separated records of a .USR table file,
 * one record per user. Integer fields come first, and the two free texts are escaped and quoted as
 * needed. The list clears itself before reading, so a load replaces its contents and a missing
 * file leaves it empty.
 */
#include "dispatcher/track_users.h"

#include <memory>
#include <vector>

#include "core/conversions.h"
#include "core/table_file.h"

namespace travon {

namespace {

const char kExtension[] = ".USR";
const char kTitle[] = "GAUser; Gleisbenutzer (Z\xC3\xBCge,Fahrzeuge)";
const char kNames[] = "ID;UserNr;UserTyp;Dir;IDTFZ;GANrs;Caption;Description";
const char kTypes[] = "Integer;Integer;Integer;Integer;Integer;String;String[64];String[255]";
constexpr int kPadding = 22;

// Reverses SaveToLine's encoding in the opposite order: quotes come off first, then escaped
// semicolons are restored.
std::string TextField(const std::string& field) { return UnescapeSemicolons(DequoteField(Trim(field))); }

}  // namespace

void TGAUser::LoadFromLine(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty()) return;
  const std::vector<std::string> fields = SplitTableFields(trimmed, kPadding);
  // ParseIntDef falls back to 0, so a non-numeric field yields 0 rather than an error.
  ID = ParseIntDef(fields[0], 0);
  SetUserNr(ParseIntDef(fields[1], 0));
  UserTyp = ParseIntDef(fields[2], 0);
  Dir = ParseIntDef(fields[3], 0);
  IDTFZ = ParseIntDef(fields[4], 0);
  // GANrs is taken as it stands, without trimming or dequoting, and is written back unchanged.
  GANrs = fields[5];
  Caption = TextField(fields[6]);
  Description = TextField(fields[7]);
}

std::string TGAUser::SaveToLine(const std::string& separator) const {
  // The field order must match kNames and LoadFromLine, so adding a column means changing all
  // three together.
  return IntToStr(ID) + separator + IntToStr(GetUserNr()) + separator + IntToStr(UserTyp) + separator +
         IntToStr(Dir) + separator + IntToStr(IDTFZ) + separator + GANrs + separator +
         QuoteFieldWhenNeeded(EscapeSemicolons(Caption)) + separator +
         QuoteFieldWhenNeeded(EscapeSemicolons(Description));
}

TGAUser* TGAUserList::FindByID(int id) const {
  const int index = IndexOfID(id);
  return index < 0 ? nullptr : Items(index);
}

std::string TGAUserList::HeaderLine(const std::string& separator) { return TableColumnLine(kNames, separator); }

std::string TGAUserList::TypeLine(const std::string& separator) { return TableColumnLine(kTypes, separator); }

void TGAUserList::SaveToFile(const std::string& file_name) const {
  std::vector<std::string> records;
  records.reserve(static_cast<std::size_t>(Count()));
  for (int i = 0; i < Count(); ++i) records.push_back(Items(i)->SaveToLine(TableFieldSeparator));
  WriteTableFile(TableFileName(file_name, kExtension), kTitle, kNames, kTypes, records);
}

void TGAUserList::LoadFromFile(const std::string& file_name) {
  Clear();
  ReadTableFile(TableFileName(file_name, kExtension), [this](const std::string& line) {
    auto user = std::make_unique<TGAUser>();
    user->LoadFromLine(line);
    Add(std::move(user));
  });
}

}  // namespace travon
