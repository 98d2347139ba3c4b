/*
 * Lists the serial ports the user can open: the kernel's tty devices, rfcomm and serial lines, the
 * by-id and by-path links and the links of running simulators, each group in natural order. Each
 * path is tried by opening it; the ones that open are kept once, in the order found, and those
 * refused for lack of permission give one refusal per device. SerialDevicePath maps Windows COM
 * names to ttyS devices.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "bus/com_port.h"
#include "bus/simulator_links.h"
#include "bus/terminal_users.h"

namespace travon {
namespace {

// Compares with runs of digits taken as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Runs of digits are compared by value: ttyUSB2 against ttyUSB10 compares "2" with "10", and the
  // shorter run of digits is the smaller number, so ttyUSB2 comes first.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // For a run of zeros find_first_not_of gives npos, which min caps at the length, so "000"
      // and "0" both become empty and compare equal.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // Equal up to where one name ends: the one with less left over comes first, so a prefix sorts
  // before its extensions; "a01" and "a1" compare equal.
  return a.size() - i < b.size() - j;
}

// The entries of a folder whose names start with `prefix` and go on as `rest` allows, in natural
// order.
std::vector<std::string> Entries(const std::filesystem::path& folder, const std::string& prefix,
                                 bool (*rest)(const std::string&)) {
  std::vector<std::string> names;
  std::error_code ec;
  // Any error opening or reading the folder ends the listing quietly; a missing folder gives an
  // empty list.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // An empty prefix matches every name; the full path is kept, not just the name.
    if (name.compare(0, prefix.size(), prefix) == 0 && rest(name.substr(prefix.size()))) {
      names.push_back(it->path().string());
    }
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool AnyName(const std::string& rest) { return !rest.empty(); }
bool Number(const std::string& rest) {
  return !rest.empty() &&
         std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The kernel's serial devices: the entries of its tty class with a device behind them, whatever
// their name. Virtual consoles, /dev/tty, /dev/console and /dev/ptmx have none; pseudo-terminals
// are not in the class at all.
std::vector<std::string> KernelDevices(const std::filesystem::path& sys_tty, const std::filesystem::path& dev) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(sys_tty, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code device_ec;
    // The device entry is checked without following it; an error counts as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(it->path() / "device", device_ec))) continue;
    std::string name = it->path().filename().string();
    std::replace(name.begin(), name.end(), '!', '/');  // a device in a subfolder of /dev
    names.push_back((dev / name).string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

}  // namespace

std::string SerialDevicePath(const std::string& port) {
  std::string name = port;
  if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
  // COM followed by one to three digits, in any case: COM1 gives /dev/ttyS0 and COM12 gives
  // /dev/ttyS11; COM0 and all other names come back unchanged, prefix included.
  if (name.size() > 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(name[2])) == 'M' && name.size() <= 6 &&
      std::all_of(name.begin() + 3, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int number = std::stoi(name.substr(3));
    if (number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
  }
  return port;
}

bool SerialPortOpens(const std::string& path, const TerminalUsers& users) {
  std::string why;
  // The reason text is not used; only whether the port opens counts.
  const int fd = OpenUnusedTerminal(path, users, why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int EnumSerialPorts(std::vector<std::string>* list, const SerialPortFolders& folders) {
  if (list == nullptr) return 0;
  // The terminal users are gathered from the same folders.
  return EnumSerialPorts(list, folders, TerminalUsers(folders));
}

int EnumSerialPorts(std::vector<std::string>* list, const SerialPortFolders& folders, const TerminalUsers& users,
                    std::vector<PermissionRefusal>* refused) {
  if (list == nullptr) return 0;
  const std::filesystem::path dev(folders.Dev);
  std::vector<std::vector<std::string>> groups;
  groups.push_back(KernelDevices(folders.SysTty, dev));
  groups.push_back(Entries(dev, "rfcomm", Number));  // Bluetooth lines have no device until connected
  groups.push_back(Entries(dev, "serial", Number));  // serial0, serial1: the board's own UARTs
  groups.push_back(Entries(dev / "serial" / "by-id", "", AnyName));
  groups.push_back(Entries(dev / "serial" / "by-path", "", AnyName));
  groups.push_back(RunningSimulatorLinks(folders.Runtime));
  std::vector<std::string> offered;
  std::vector<PermissionRefusal> no_permission;
  for (const std::vector<std::string>& group : groups) {
    for (const std::string& path : group) {
      // A path already offered from an earlier group is not tried again.
      if (std::find(offered.begin(), offered.end(), path) != offered.end()) continue;
      std::string why;
      std::optional<PermissionRefusal> refusal;
      if (const int fd = OpenUnusedTerminal(path, users, why, refusal); fd >= 0) {
        ::close(fd);
        offered.push_back(path);
      } else if (refusal) {
        AddRefusalOnce(no_permission, std::move(*refusal));
      }
    }
  }
  // Both outputs are appended to, not replaced; the count covers only the offered ports.
  if (refused != nullptr) refused->insert(refused->end(), no_permission.begin(), no_permission.end());
  list->insert(list->end(), offered.begin(), offered.end());
  return static_cast<int>(offered.size());
}

}  // namespace travon
