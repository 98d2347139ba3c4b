#pragma once
// Finishing or undoing the saves that a process of this machine left unfinished in a model folder.
//
// A commit record is obeyed only when everything about it is what a save of that folder by this
// user on this machine makes: a regular file of the user (not a link, one name, small), made by a
// process of this machine and namespace that has ended, naming only files of its model in that
// folder (or the file a link of that folder names, of the same kind), each staged file a regular
// file of the user beside its target, named after it and made by the same process. Anything else
// is left as it is and reported. Temporary files are removed only where they are such files of an
// ended process of this machine and derive from a file of a model in that folder (or, for a save
// through a link, from the file the link names, beside it). Nothing else is deleted, whatever its
// name. Paths are never taken from a record.

#include <string>
#include <vector>

namespace travon {

struct RecoveryReport {
  std::vector<std::string> Done;  // a save finished or undone
  std::vector<std::string> Left;  // what was left, why, and what the user may do
  bool Empty() const { return Done.empty() && Left.empty(); }
};

// The caller holds the folder's lock (core/model_lock.h).
RecoveryReport RecoverInterruptedSaves(const std::string& folder);
// The same for the folder of a model file about to be opened, under the folder's lock (a save in
// progress is left to finish): what was done goes to the log as information, what was left as a
// warning, each once; the open goes on.
void RecoverModelFolder(const std::string& model_file);

}  // namespace travon
