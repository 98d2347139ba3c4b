#pragma once
// In-memory INI file: sections and keys in file order, names compared without case but kept as
// written, a section with an empty name ("[]"), values kept raw. Written whole and atomically.
// A key is the text before the first "=" (compared without surrounding blanks); the rest of the
// line is its value, unchanged. Blank lines, comment lines and lines without "=" stay where they
// are but are no keys. Lines before the first section header belong to no section: they are kept
// for writing back but cannot be read or written by name ("[]" is a section of its own).
// Where a section name appears twice, lookups use its first occurrence.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace travon {

class TMemIniFile {
 public:
  TMemIniFile() = default;
  // Loads the file (case-insensitive lookup, Windows-1252 or UTF-8); a missing file gives an empty INI.
  // A file that exists but cannot be read also gives an empty INI, and UpdateFile then refuses to
  // write over it.
  explicit TMemIniFile(const std::string& file_name);

  const std::string& FileName() const { return file_name_; }
  void Rename(const std::string& file_name, bool reload);

  // Lines of the file; SetStrings parses lines as a file would be.
  std::vector<std::string> GetStrings() const;
  void SetStrings(const std::vector<std::string>& lines);
  void Clear();

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;        // key names
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // Decimal or "$"/"0x" hexadecimal; def when missing or not a number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // Non-zero integer is true; def when missing or not a number.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // A new section is appended at the end, a new key at the end of its section.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"

  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes the whole file (Windows-1252, or UTF-8 where that cannot hold the text; CR LF) atomically
  // to FileName(). False on failure.
  bool UpdateFile(std::string* error = nullptr) const;

 private:
  struct Entry {
    std::string key;    // the whole line when !is_key
    std::string value;
    bool is_key = true;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    bool has_header = true;  // false only for the lines before the first header
  };
  void Load();
  Section* FindSection(const std::string& name);
  const Section* FindSection(const std::string& name) const;

  // Marks the section lookup out of date; every change of sections_ calls it.
  void SectionsChanged() { section_index_.clear(); index_current_ = false; }

  std::string file_name_;
  bool unreadable_ = false;  // the file exists but could not be read
  std::vector<Section> sections_;
  // Upper-cased trimmed section name -> index of its first occurrence, built on the first lookup.
  mutable std::unordered_map<std::string, std::size_t> section_index_;
  mutable std::size_t indexed_count_ = 0;
  mutable bool index_current_ = false;
};

}  // namespace travon
