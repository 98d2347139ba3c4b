#pragma once
// The folders the serial-port code reads: the machine's own unless a test hands it trees of its own.

#include <string>
#include <vector>

#include "core/runtime_folder.h"

namespace travon {

struct SerialPortFolders {
  std::string SysTty = "/sys/class/tty";      // the kernel's tty class
  std::string Dev = "/dev";                   // the device files
  // Where running card simulators register their links: each of the user's runtime folders.
  std::vector<std::string> Runtime = UserRuntimeFolders();
  std::string Proc = "/proc";                 // the processes, and what they hold open
};

}  // namespace travon
