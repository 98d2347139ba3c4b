/*
 * Parses INI text into a vector of sections, each an ordered list of entries. Non-key lines are
 * stored whole, so GetStrings gives the layout back. Lookups use a lazily built map from
 * normalized name to the index of its first occurrence. A change to sections_ calls
 * SectionsChanged to drop that map, except when WriteString appends a section, which extends it.
 * unreadable_ stops UpdateFile from replacing a file that could not be read.
 */
#include "core/ini_file.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "core/conversions.h"
#include "core/file_lookup.h"
#include "core/text_codec.h"

namespace travon {
namespace {

// Only spaces and tabs count as blanks; other whitespace stays part of a name or number.
std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare without case (ASCII) and without surrounding blanks.
bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  return SameTextAscii(a, b);
}

// The form of a name under which equal names (SameName) are one key.
std::string NameKey(std::string_view name) { return UpperCaseAscii(std::string(TrimBlanks(name))); }

// Decimal, "$" or "0x" hexadecimal (up to 32 bits, as the file's writers store them), with an
// optional sign. False when the text is no such number or out of range.
bool ParseIniInteger(std::string_view text, int& value) {
  // Hex is read as a 32-bit pattern, so \"$FFFFFFFF\" gives -1. Decimal is range checked:
  // \"4294967295\" fails and \"-2147483648\" gives INT_MIN.
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (!text.empty() && text.front() == '$') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    const int digit = DigitValue(c, hex ? 16 : 10);
    if (digit < 0) return false;
    n = n * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so the 64-bit accumulator cannot overflow.
    if (n > 0xFFFFFFFFull) return false;
  }
  std::int64_t signed_value;
  if (hex) {
    signed_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  } else {
    signed_value = static_cast<std::int64_t>(n);
  }
  // Negation comes after the hex reinterpretation, so \"-$FFFFFFFF\" gives 1.
  if (negative) signed_value = -signed_value;
  if (signed_value < INT_MIN || signed_value > INT_MAX) return false;
  value = static_cast<int>(signed_value);
  return true;
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& file_name) : file_name_(file_name) { Load(); }

void TMemIniFile::Load() {
  Clear();
  unreadable_ = false;
  if (file_name_.empty()) return;
  if (auto lines = ReadTextFileLines(file_name_)) {
    SetStrings(*lines);
  } else {
    unreadable_ = FileExistsNoCase(file_name_);
  }
}

// Without reload the contents stay and the next UpdateFile writes them under the new name.
void TMemIniFile::Rename(const std::string& file_name, bool reload) {
  file_name_ = file_name;
  unreadable_ = false;
  if (reload) Load();
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> lines;
  for (const auto& section : sections_) {
    if (section.has_header) lines.push_back("[" + section.name + "]");
    for (const auto& entry : section.entries) {
      lines.push_back(entry.is_key ? entry.key + "=" + entry.value : entry.key);
    }
  }
  return lines;
}

void TMemIniFile::SetStrings(const std::vector<std::string>& lines) {
  Clear();
  for (const auto& line : lines) {
    const std::string_view trimmed = TrimBlanks(line);
    // The text between the brackets is not trimmed, so \"[ A ]\" keeps the name \" A \"; it still
    // matches \"a\" because names compare trimmed.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      sections_.push_back(Section{std::string(trimmed.substr(1, trimmed.size() - 2)), {}, true});
      continue;
    }
    if (sections_.empty()) sections_.push_back(Section{"", {}, false});
    const std::size_t eq = line.find('=');
    // A key needs an '=' with non-blank text before it and no leading ';'. Because the line holds
    // '=', trimmed is not empty when front() is read. For example, \"a = b\" gives key \"a \" and
    // value \" b\".
    const bool is_key = eq != std::string::npos && !TrimBlanks(std::string_view(line).substr(0, eq)).empty() &&
                        trimmed.front() != ';';
    if (is_key) {
      sections_.back().entries.push_back(Entry{line.substr(0, eq), line.substr(eq + 1), true});
    } else {
      sections_.back().entries.push_back(Entry{line, "", false});
    }
  }
}

void TMemIniFile::Clear() {
  sections_.clear();
  SectionsChanged();
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) {
  // The object is non-const here, so casting the const lookup's result back is allowed.
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const {
  // The count check also catches an object whose sections were moved away.
  if (!index_current_ || indexed_count_ != sections_.size()) {
    section_index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
      // emplace keeps the first index for a key, so a repeated section name resolves to its first
      // occurrence.
      if (sections_[i].has_header) section_index_.emplace(NameKey(sections_[i].name), i);
    }
    indexed_count_ = sections_.size();
    index_current_ = true;
  }
  const auto found = section_index_.find(NameKey(name));
  return found == section_index_.end() ? nullptr : &sections_[found->second];
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const Section* s = FindSection(section);
  if (!s) return false;
  for (const auto& entry : s->entries) {
    if (entry.is_key && SameName(entry.key, key)) return true;
  }
  return false;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& section : sections_) {
    // A later section with a repeated name is not what FindSection returns, so each name is listed
    // once.
    if (section.has_header && FindSection(section.name) == &section) names.push_back(section.name);
  }
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section)) {
    for (const auto& entry : s->entries) {
      if (entry.is_key) keys.push_back(entry.key);
    }
  }
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(const std::string& section) const {
  std::vector<std::string> lines;
  if (const Section* s = FindSection(section)) {
    for (const auto& entry : s->entries) {
      if (entry.is_key) lines.push_back(entry.key + "=" + entry.value);
    }
  }
  return lines;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  if (const Section* s = FindSection(section)) {
    for (const auto& entry : s->entries) {
      // The first matching key wins; a later key of the same name is never read.
      if (entry.is_key && SameName(entry.key, key)) return entry.value;
    }
  }
  return def;
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  if (!ValueExists(section, key)) return def;
  int value = 0;
  // A key whose text is no number, e.g. \"12x\", also gives def.
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : def;
}

bool TMemIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // def becomes 1 or 0, so a missing key returns def, and any non-zero number such as \"$FF\" is
  // true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = FindSection(section);
  if (!s) {
    // A new section gets a blank line after it, as the files' writers always did.
    sections_.push_back(Section{section, {Entry{"", "", false}}, true});
    // The index is extended in place only if it was current before the push_back; otherwise it is
    // rebuilt on the next lookup.
    if (index_current_ && indexed_count_ + 1 == sections_.size()) {
      section_index_.emplace(NameKey(section), sections_.size() - 1);
      indexed_count_ = sections_.size();
    } else {
      SectionsChanged();
    }
    s = &sections_.back();
  }
  for (auto& entry : s->entries) {
    if (entry.is_key && SameName(entry.key, key)) {
      entry.value = value;
      return;
    }
  }
  // After the section's last non-blank line, so trailing blank lines stay between sections.
  auto pos = s->entries.end();
  while (pos != s->entries.begin() && !std::prev(pos)->is_key && TrimBlanks(std::prev(pos)->key).empty()) --pos;
  // For entries [a=1, \"\", \"\"], the scan stops after a=1, so the new key goes to index 1.
  s->entries.insert(pos, Entry{key, value, true});
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::EraseSection(const std::string& section) {
  // Removes every section of that name, not just the first; the indices shift, so the index is
  // dropped.
  if (std::erase_if(sections_, [&](const Section& s) { return s.has_header && SameName(s.name, section); }) > 0) {
    SectionsChanged();
  }
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
  if (Section* s = FindSection(section)) {
    // Only the first section of that name is searched, but every matching key in it goes. Section
    // indices do not change, so the index stays.
    std::erase_if(s->entries, [&](const Entry& e) { return e.is_key && SameName(e.key, key); });
  }
}

bool TMemIniFile::UpdateFile(std::string* error) const {
  if (file_name_.empty()) {
    if (error) *error = "Kein Dateiname angegeben";
    return false;
  }
  if (unreadable_) {
    // Writing the empty INI would throw away what the file holds.
    if (error) *error = "\"" + file_name_ + "\" ist nicht lesbar und wird daher nicht überschrieben";
    return false;
  }
  // error is passed on to WriteTextFileLines.
  return WriteTextFileLines(file_name_, GetStrings(), error);
}

}  // namespace travon
