#pragma once
// What to tell a user who may not open a device. Joining a group helps only when that group may
// read and write the device and is not root (membership of root is no advice to give). A terminal
// of a user (group tty, opened by its owner: a login, a terminal window) is named as that user's.
// Otherwise the text says who may open it, with its mode, owner and group as ls shows them, and
// that an administrator must change that.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace travon {

// From the device's mode and group number with the names of its owner and group, in German, as
// the programs' messages are; it follows the name of the device, as in "Keine Berechtigung für
// die Schnittstelle /dev/ttyUSB0: ...":
//   "der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden"
//   "nur root darf sie öffnen (crw------- root root); das muss ein Administrator ändern, etwa
//    mit einer udev-Regel"
//   "ein Terminal des Benutzers alice (crw--w---- alice tty); nur dieser Benutzer darf es öffnen"
// run.sh gives the same advice in English (scripts/session.sh).
std::string PermissionAdvice(mode_t mode, gid_t group_id, const std::string& owner, const std::string& group);

// The same from the device's stat data; owner and group by name, by number where they have none.
std::string PermissionAdvice(const struct stat& device);

// The mode as ls shows it: "crw-rw----".
std::string ModeText(mode_t mode);

// A port that the user may not open, as the port list reports it: the name it goes by, the device
// behind it (a link, an alias and the node are one device) and the advice for that device.
struct PermissionRefusal {
  std::string Port;
  dev_t Device = 0;
  std::string Advice;
};

// Adds `refusal` to `refusals` unless one of them is of its device already.
void AddRefusalOnce(std::vector<PermissionRefusal>& refusals, PermissionRefusal refusal);

}  // namespace travon
