#pragma once
// The per-user runtime folder of the programs: ${XDG_RUNTIME_DIR:-/tmp}/travon-<uid>. Running card
// simulators are registered there, and the port list offers what it finds there, so the folder
// must be the user's own: a real folder (not a link), owned by the user, writable by nobody else.
// Under /tmp anyone can create a folder of that name first; such a folder is neither used nor read.

#include <string>

namespace travon {

// The folder for the current user (from the environment at the time of the call).
std::string UserRuntimeFolder();

// Empty when `folder` is the user's own as described above; otherwise why it is not.
std::string RuntimeFolderProblem(const std::string& folder);

// Makes the folder with mode 0700 when it is missing (its parent must exist), then checks it as
// RuntimeFolderProblem does. Empty when it can be used; otherwise why not.
std::string MakeRuntimeFolder(const std::string& folder);

}  // namespace travon
