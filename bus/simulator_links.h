#pragma once
// Running card simulators announce their links in the user's runtime folder, so the port list can
// offer them however they were started. An entry is a file "<name>.sim" that holds the link's
// path and that its simulator keeps locked (flock) while it runs. The lock goes with the process,
// also when it is killed; an entry nobody holds belongs to a simulator that has ended, whose link
// may by now lead to the pseudo-terminal of someone's shell, so it is never offered.

#include <string>
#include <vector>

namespace travon {

class SimulatorRegistration {
 public:
  // Registers `link` (made absolute) in `folder`, which must be the user's own
  // (RuntimeFolderProblem); entries of ended simulators found there are removed. Throws
  // std::runtime_error with the reason when it cannot register.
  SimulatorRegistration(const std::string& folder, const std::string& link);
  // Removes the entry.
  ~SimulatorRegistration();
  SimulatorRegistration(const SimulatorRegistration&) = delete;
  SimulatorRegistration& operator=(const SimulatorRegistration&) = delete;

 private:
  std::string entry_;
  int fd_ = -1;
};

// The links of the simulators registered in `folder` that still run, each once, in the order of
// their entries' names. Nothing when the folder is not the user's own.
std::vector<std::string> RunningSimulatorLinks(const std::string& folder);

}  // namespace travon
