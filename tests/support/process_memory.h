#pragma once
// The resident memory of this process as the kernel counts it (/proc/self/status), in KiB;
// 0 when it cannot be read.

#include <fstream>
#include <string>

namespace travon::test {

inline long long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  return 0;
}

// Resident now (VmRSS) and the highest resident since the start or the last ResetPeakResident (VmHWM).
inline long long ResidentKiB() { return StatusKiB("VmRSS"); }
inline long long PeakResidentKiB() { return StatusKiB("VmHWM"); }

// Lets the peak start again from what is resident now; false where the kernel does not allow it.
inline bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace travon::test
