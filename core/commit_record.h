#pragma once
// The commit record of a save of several files: which staged file becomes which file of the model.
// It names files only by their names: each staged file lies beside the file it becomes, and that
// file is a file of the model's folder or the file a link of that folder names.

#include <optional>
#include <string>
#include <vector>

namespace travon {

struct RecordEntry {
  bool InPlace = false;  // the staged bytes overwrite the file in place; else the staged file is renamed over it
  std::string Staged;    // name of the staged file
  std::string Entry;     // name of the model's file in the model folder
};

// A record is small: a handful of names.
inline constexpr std::size_t kMaxRecordSize = 64 * 1024;

std::string EncodeRecord(const std::vector<RecordEntry>& entries);
// The entries, or nothing when bytes are not a record of this format.
std::optional<std::vector<RecordEntry>> DecodeRecord(const std::string& bytes);

}  // namespace travon
