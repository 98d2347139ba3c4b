#pragma once
// How a model file is replaced: a temporary file beside it (beside the file a link names, the link
// stays) that takes over the old file's mode, group and owner where the process may set them, is
// written, fsynced and renamed over the file; the folder is fsynced. A save of several files
// stages them all, writes a record of its renames (the commit point) and then renames them, so a
// save ended at any moment is finished (record present) or undone (no record) by the next open or
// save in that folder. Temporary files and records carry their process's id and start time:
// those of a process that still runs are never touched.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace travon {

// Replaces the file path names by what write puts on the descriptor (false with errno set on
// failure). The new file gets the mode, group and owner of attributes_from (default: the file it
// replaces); where the group or the owner cannot be kept it gives nobody access the old file did
// not give. With no such file the new one is made as any new file (umask). A failed save leaves
// the file byte-identical, removes its temporary file and says why in error.
bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::string* error = nullptr,
                     const std::string& attributes_from = {});
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                 const std::string& attributes_from = {});

// Finishes the staged saves of processes that no longer run whose record is in folder, and
// removes the temporary files such processes left there. Empty when all went well (or there was
// nothing to do), else why something was left.
std::string RecoverInterruptedSaves(const std::string& folder);
// The same for the folder of a model file about to be opened; what could not be done goes to
// the error channel and the open goes on.
void RecoverModelFolder(const std::string& model_file);

// Several files replaced as one: each is staged, then all are committed together.
class StagedSave {
 public:
  // Points of a commit a test may stop at: all staged and synced (no record yet), the record
  // written, and after each rename (count = renames done).
  enum class Point { Staged, Recorded, Renamed };
  using Hook = std::function<void(Point point, std::size_t count)>;

  // main_file names the file whose folder and base name the commit record takes.
  explicit StagedSave(const std::string& main_file);
  // Whatever was staged and not committed is removed.
  ~StagedSave();
  StagedSave(const StagedSave&) = delete;
  StagedSave& operator=(const StagedSave&) = delete;

  // Makes an empty file beside the file path names (beside the file a link names) with that
  // file's attributes, for the caller to write; its name ends in the file's extension. Its
  // path, or empty with error set.
  std::string Stage(const std::string& path, std::string* error = nullptr);
  // Forgets the file staged last: its target stays as it is.
  void DropLast();
  // The target of the file staged last (for a report).
  const std::string& LastTarget() const { return entries_.back().Target; }
  // Syncs the staged files, writes the record, renames every staged file over its target, then
  // removes the record. On failure failed names the file and error says why.
  bool Commit(std::string& failed, std::string& error, const Hook& hook = {});

 private:
  struct Entry {
    std::string Staged;
    std::string Target;
  };
  std::string folder_;
  std::string base_;
  std::vector<Entry> entries_;
};

}  // namespace travon
