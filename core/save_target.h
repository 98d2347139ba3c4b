#pragma once
// What a save of one model file writes, and how, decided before anything is written.
//
// The file a save writes is the path itself or, for a symbolic link, the file the link names (the
// link stays). A link is written through only to a file of the same kind (the same extension, case
// aside): the writers pick their format by the model file's own name. A file the saving user may
// not write is not saved at all. Everyone who could read or write the file before the save still
// can afterwards: the file is replaced by a new one (written beside it, renamed over it) where the
// new one can carry the old owner, group and mode; otherwise (another owner's file that the user may
// write, a group the user cannot give, an access list) its content is overwritten in place.

#include <sys/stat.h>

#include <optional>
#include <string>

namespace travon {

struct SaveTarget {
  std::string File;      // the file written: path, or the file its link names
  bool Exists = false;   // false: a new file is made (umask)
  bool InPlace = false;  // its content is overwritten; otherwise it is replaced
  struct stat Old{};     // its attributes when it exists
};

// The target of a save of path, or nothing with error saying why nothing may be written.
std::optional<SaveTarget> ResolveSaveTarget(const std::string& path, std::string* error);

// Overwrites target's content with the bytes of the open file from (read from its start): space is
// claimed first, then the bytes are written, the rest cut off and the file synced. False with errno.
bool OverwriteInPlace(const std::string& target, int from);

// The folder part of a path ("." for a bare name) and its last component.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// Puts a folder's entries on the disk; false when it cannot.
bool SyncFolder(const std::string& folder);
// The extension of a file name, from its last point ("" when there is none).
std::string ExtensionOf(const std::string& name);

}  // namespace travon
