#pragma once
// How a model file is saved. What is written and how is decided first (core/save_target.h): a link
// only to a file of its own kind, never a file the user may not write, and nobody loses access.
// A replaced file gets a temporary file beside it (beside the file a link names: the link stays)
// that takes over the old file's mode, group and owner, is written, fsynced and renamed over it;
// the folder is fsynced. A save of several files stages them all, writes a record of its renames
// (the commit point) and then renames them, so a save ended at any moment is finished (record
// present) or undone (no record) by the next open or save in that folder (core/save_recovery.h).
// Saves of one folder take turns (core/model_lock.h). The names of temporary files and records
// carry their maker (core/save_names.h): those of a process that still runs are never touched.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model_lock.h"
#include "core/save_names.h"
#include "core/save_recovery.h"

namespace travon {

struct SaveTarget;

// Replaces the file path names by what write puts on the descriptor (false with errno set on
// failure). The new file gets the mode, group and owner of attributes_from (default: the file it
// replaces). With no such file the new one is made as any new file (umask). A failed save leaves
// the file byte-identical, removes its temporary file and says why in error. A file this process
// staged (StagedSave::Stage) is written directly: it is the save's own new file.
bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::string* error = nullptr,
                     const std::string& attributes_from = {});
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                 const std::string& attributes_from = {});

// Several files of one model folder replaced as one: each is staged, then all are committed together.
class StagedSave {
 public:
  // Points of a commit a test may stop at: all staged and synced (no record yet), the record
  // written, and after each rename (count = renames done).
  enum class Point { Staged, Recorded, Renamed };
  using Hook = std::function<void(Point point, std::size_t count)>;

  // main_file names the file whose folder and base name the commit record takes; the folder is
  // locked for the save's lifetime.
  explicit StagedSave(const std::string& main_file);
  // Whatever was staged and not committed is removed.
  ~StagedSave();
  StagedSave(const StagedSave&) = delete;
  StagedSave& operator=(const StagedSave&) = delete;

  // Whether path may be staged: empty, or why not (nothing has changed).
  std::string Refusal(const std::string& path) const;
  // Makes an empty file beside the file path names (beside the file a link names) for the caller
  // to write; its name ends in the extension of path. path must lie in the main file's folder.
  // Its path, or empty with error set: then the save must not go on (nothing has changed).
  std::string Stage(const std::string& path, std::string* error = nullptr);
  // Forgets the file staged last: its target stays as it is.
  void DropLast();
  // The target of the file staged last (for a report).
  const std::string& LastTarget() const { return entries_.back().Target; }
  // Syncs the staged files, writes the record, renames every staged file over its target (or
  // overwrites the target in place), then removes the record. On failure failed names the file and
  // error says why.
  bool Commit(std::string& failed, std::string& error, const Hook& hook = {});

 private:
  // What path's save writes, or nothing with error set (the folder's lock, another folder, a refused file).
  std::optional<SaveTarget> Target(const std::string& path, std::string* error) const;

  struct Entry {
    std::string Staged;
    std::string Target;
    std::string Name;  // the model file's name in the folder
    bool InPlace = false;
  };
  std::string folder_;
  std::string base_;
  ModelLock lock_;
  SaveMaker maker_;
  std::vector<Entry> entries_;
};

}  // namespace travon
