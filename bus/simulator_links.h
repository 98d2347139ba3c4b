#pragma once
// Running card simulators announce their links in the user's runtime folder, so the port list can
// offer them however they were started. An entry is a file "<name>.sim" that its simulator keeps
// locked (flock) while it runs; it holds three lines: the link's path, the device number of the
// terminal the simulator serves ("major:minor") and the simulator's process id. The lock goes with
// the process, also when it is killed; an entry nobody holds belongs to a simulator that has
// ended, whose link may by now lead to the pseudo-terminal of someone's shell, so it is never
// offered. A link is offered only while it still leads to the terminal its entry names.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace travon {

// A simulator that runs, as its entry describes it.
struct RunningSimulator {
  std::string Link;  // absolute path of its link
  dev_t Device = 0;  // the terminal it serves
  pid_t Pid = 0;
};

// Held while a simulator checks, makes and registers its link: a lock (flock) on the folder that
// holds the link, so that two simulators that start at once with one link take turns, whichever
// runtime folder each of them sees. While another program holds it, calls `waiting` once and waits
// at most `bound`, then throws std::runtime_error with the reason. A folder that cannot be read, or
// whose file system offers no such lock, is not locked. The folder must exist.
class SimulatorLinkLock {
 public:
  SimulatorLinkLock(const std::string& link, const std::function<void(const std::string& folder)>& waiting,
                    std::chrono::milliseconds bound = std::chrono::seconds(10));
  ~SimulatorLinkLock();
  SimulatorLinkLock(const SimulatorLinkLock&) = delete;
  SimulatorLinkLock& operator=(const SimulatorLinkLock&) = delete;

 private:
  int fd_ = -1;
};

class SimulatorRegistration {
 public:
  // Registers `link` (made absolute), served by this process on the terminal `terminal`, in
  // `folder`, which must be the user's own (RuntimeFolderProblem); entries of ended simulators
  // found there are removed. Throws std::runtime_error with the reason when it cannot register.
  SimulatorRegistration(const std::string& folder, const std::string& link, const std::string& terminal);
  // Removes the entry.
  ~SimulatorRegistration();
  SimulatorRegistration(const SimulatorRegistration&) = delete;
  SimulatorRegistration& operator=(const SimulatorRegistration&) = delete;

 private:
  std::string entry_;
  int fd_ = -1;
};

// The simulators registered in `folder` that still run, in the order of their entries' names.
// Nothing when the folder is not the user's own.
std::vector<RunningSimulator> RunningSimulators(const std::string& folder);

// The same for several runtime folders (UserRuntimeFolders), folder by folder, each folder once
// however many names lead to it; a simulator is registered in one of them, the one its own shell
// sees.
std::vector<RunningSimulator> RunningSimulators(const std::vector<std::string>& folders);

// The links of the running simulators that still lead to the terminal their simulator serves,
// each once, in the order of the folders and their entries' names.
std::vector<std::string> RunningSimulatorLinks(const std::vector<std::string>& folders);

// The running simulator whose link is `link`, or whose terminal `link` leads to now.
std::optional<RunningSimulator> SimulatorAt(const std::vector<std::string>& folders, const std::string& link);

}  // namespace travon
