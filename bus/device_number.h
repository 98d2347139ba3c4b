#pragma once
// A device number as text, "major:minor", as the kernel's tty class and the simulators'
// registrations write it; and what kind of terminal a number names.

#include <linux/major.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <optional>
#include <sstream>
#include <string>

namespace travon {

inline std::string DeviceNumberText(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The number of a "major:minor" text (blanks and a line end around it allowed); nullopt otherwise.
inline std::optional<dev_t> ParseDeviceNumber(const std::string& text) {
  std::istringstream in(text);
  unsigned major_number = 0, minor_number = 0;
  char colon = 0;
  if (!(in >> major_number >> colon >> minor_number) || colon != ':') return std::nullopt;
  return makedev(major_number, minor_number);
}

// Whether `device` is the terminal side of a pseudo-terminal (/dev/pts/N), whose other side
// another program holds (a card simulator, a terminal window).
inline bool IsPseudoTerminal(dev_t device) {
  const unsigned major_number = major(device);
  return major_number >= UNIX98_PTY_SLAVE_MAJOR && major_number < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

}  // namespace travon
