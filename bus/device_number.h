#pragma once
// A device number as text, "major:minor", as the kernel's tty class and the simulators'
// registrations write it.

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

}  // namespace travon
