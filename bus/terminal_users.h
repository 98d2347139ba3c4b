#pragma once
// Who else uses a terminal. A serial port that another program uses is neither offered nor
// opened: bytes written into a shell's terminal land in the shell, its keystrokes would be taken
// for replies, and new line settings leave it unusable. One look at the machine finds
//   - the controlling terminal of every process (a shell, a login prompt): /proc/<pid>/stat
//     names it for every process;
//   - the devices every process holds open, as far as /proc shows them (the user's own
//     processes; every process when run as root);
//   - the lines that carry the kernel's console (/sys/class/tty/console/active).
// Processes come and go while they are looked at: one that ends meanwhile, or whose entries
// cannot be read, is no user of any port, and the look goes on; nothing of it throws.
// Terminals are compared by device number, so a link, an alias and the device node are one
// terminal. This process itself is not counted. A running card simulator holds the terminal it
// serves; the use of a pseudo-terminal by a process of the same user that holds its other side
// (that serves it, as PseudoTerminalServer finds) is not counted, whatever runtime folder that
// process registered in, or none. A shell on such a terminal, and another user's process, still
// count.
// A program of ours that keeps its use hidden from /proc (another user's) is still kept out by the
// exclusive open: the advisory lock (flock), and TIOCEXCL on a real serial port.

#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "bus/permission_advice.h"
#include "bus/port_folders.h"

namespace travon {

class TerminalUsers {
 public:
  // Takes the look at the machine: one pass over the processes, whatever is asked afterwards.
  // `user` is the user whose processes' own pseudo-terminals are not counted: this process's user
  // (a test names another one to have the processes of its /proc tree taken for another user's).
  explicit TerminalUsers(const SerialPortFolders& folders = {}, uid_t user = ::getuid());
  virtual ~TerminalUsers() = default;
  TerminalUsers(const TerminalUsers&) = default;
  TerminalUsers& operator=(const TerminalUsers&) = default;

  // Empty when nobody else uses the terminal `device`; otherwise who does, as
  // "is in use by bash (pid 4711)" or "carries the kernel's console". Virtual so that a test can
  // act between the question and the open that follows it.
  virtual std::string UseOf(dev_t device) const;

 private:
  struct User {
    pid_t Pid;
    std::string Program;
  };
  void Add(dev_t device, pid_t pid, const std::string& program);

  std::map<dev_t, User> users_;  // the lowest process id of each: a session's shell before its children
  std::set<dev_t> consoles_;
};

// Opens the serial port at `path` for reading and writing, non-blocking and close-on-exec,
// unless it is not a terminal or somebody else uses it (TerminalUsers), and takes its advisory
// lock (flock), kept while the descriptor is open. Returns the descriptor, or -1 with `why` saying
// why not: the system's text, or the refusal, as
// "/tmp/travon.bus (/dev/pts/3) is in use by bash (pid 4711)".
int OpenUnusedTerminal(const std::string& path, const TerminalUsers& users, std::string& why);
// The same; when the system refuses the open for permission, `refused` receives the path, the
// device and the advice for it (PermissionAdvice), and is empty otherwise.
int OpenUnusedTerminal(const std::string& path, const TerminalUsers& users, std::string& why,
                       std::optional<PermissionRefusal>& refused);

// The program that serves a pseudo-terminal: the process that holds its other side (opened
// through /dev/ptmx) open. A pseudo-terminal's device /dev/pts/N exists only while that side is
// open. When several processes hold it (inherited), the lowest process id.
struct TerminalServer {
  pid_t Pid = 0;
  std::string Program;
};

// Who serves the pseudo-terminal `terminal` (the device number of /dev/pts/N), as far as `proc`
// shows it: the user's own processes, every process when run as root. Nothing when `terminal` is
// no pseudo-terminal or no process in sight holds its other side. Like the look of TerminalUsers,
// a process that ends or cannot be read meanwhile is skipped; nothing of it throws.
std::optional<TerminalServer> PseudoTerminalServer(dev_t terminal, const std::string& proc = "/proc");

}  // namespace travon
