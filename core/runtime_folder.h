#pragma once
// The per-user runtime folder of the programs: ${XDG_RUNTIME_DIR:-/tmp}/travon-<uid>. Running card
// simulators are registered there, and the port list offers what it finds there, so the folder
// must be the user's own: a real folder (not a link), owned by the user, writable by nobody else,
// in a folder where nobody else can put another in its place (one that others may write needs the
// sticky bit, as /tmp has). Under /tmp anyone can create a folder of that name first; such a
// folder is neither used nor read.
//
// One user reaches the machine from shells that see different runtime folders: a desktop session
// sets XDG_RUNTIME_DIR (the login session's /run/user/<uid>), `su -`, cron and some ssh setups
// leave it unset. A simulator registers in the folder its own shell sees; the readers look in each
// of the user's folders.

#include <string>
#include <vector>

namespace travon {

// Where the user's shells keep their runtime folders. The tests hand in folders of their own for
// the login session's and the shared base through TRAVON_TEST_SESSION_BASE and
// TRAVON_TEST_SHARED_BASE, which the programs and simulators they start inherit: they never meet
// the user's own simulators, nor leave anything in the user's folders.
struct RuntimeFolderBases {
  RuntimeFolderBases();
  std::string Xdg;      // XDG_RUNTIME_DIR of this process; empty when it is unset
  std::string Session;  // the login session's folder, /run/user/<uid>
  std::string Shared;   // where a shell without XDG_RUNTIME_DIR keeps it, /tmp
};

// The folder for the current user (from the environment at the time of the call).
std::string UserRuntimeFolder(const RuntimeFolderBases& bases = {});

// Every runtime folder the user's shells may see: this process's own, the login session's and the
// shared one, each name once. Whether one exists and may be read (RuntimeFolderProblem) is asked
// when it is read: a simulator in another shell may make its folder after this program started.
std::vector<std::string> UserRuntimeFolders(const RuntimeFolderBases& bases = {});

// Empty when `folder` is the user's own as described above; otherwise what is wrong and what to do:
// "<folder> cannot be used: <what is wrong>; <advice>".
std::string RuntimeFolderProblem(const std::string& folder);

// Makes the folder with mode 0700 when it is missing (its parent must exist), then checks it as
// RuntimeFolderProblem does. Empty when it can be used; otherwise why not.
std::string MakeRuntimeFolder(const std::string& folder);

}  // namespace travon
