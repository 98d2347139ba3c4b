#include "bus/permission_advice.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/account_names.h"

namespace travon {
namespace {

constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
constexpr mode_t kOthersReadWrite = S_IROTH | S_IWOTH;
constexpr const char* kTerminalGroup = "tty";  // the group of the users' terminals (/dev/pts/*, /dev/tty1 ...)

char TypeLetter(mode_t mode) {
  if (S_ISCHR(mode)) return 'c';
  if (S_ISBLK(mode)) return 'b';
  if (S_ISDIR(mode)) return 'd';
  if (S_ISLNK(mode)) return 'l';
  if (S_ISFIFO(mode)) return 'p';
  if (S_ISSOCK(mode)) return 's';
  return '-';
}

// The x place of one class: its execute bit, combined with the special bit shown there.
char ExecuteLetter(mode_t mode, mode_t execute, mode_t special, char with, char without) {
  if ((mode & special) != 0) return (mode & execute) != 0 ? with : without;
  return (mode & execute) != 0 ? 'x' : '-';
}

}  // namespace

std::string ModeText(mode_t mode) {
  std::string text(1, TypeLetter(mode));
  text += (mode & S_IRUSR) ? 'r' : '-';
  text += (mode & S_IWUSR) ? 'w' : '-';
  text += ExecuteLetter(mode, S_IXUSR, S_ISUID, 's', 'S');
  text += (mode & S_IRGRP) ? 'r' : '-';
  text += (mode & S_IWGRP) ? 'w' : '-';
  text += ExecuteLetter(mode, S_IXGRP, S_ISGID, 's', 'S');
  text += (mode & S_IROTH) ? 'r' : '-';
  text += (mode & S_IWOTH) ? 'w' : '-';
  text += ExecuteLetter(mode, S_IXOTH, S_ISVTX, 't', 'T');
  return text;
}

std::string PermissionAdvice(mode_t mode, gid_t group_id, const std::string& owner, const std::string& group) {
  const bool group_opens = (mode & kGroupReadWrite) == kGroupReadWrite;
  if (group_opens && group_id != 0) {
    return "der Gruppe " + group + " beitreten (sudo usermod -aG " + group + " $USER) und neu anmelden";
  }
  const std::string listing = ModeText(mode) + " " + owner + " " + group;
  const std::string change = "; das muss ein Administrator ändern, etwa mit einer udev-Regel";
  if ((mode & kOthersReadWrite) == kOthersReadWrite) {
    return "ihre Rechte erlauben allen das Öffnen (" + listing + "), doch das System verweigert es" + change;
  }
  // A terminal (group tty) that its owner may open is that user's login or terminal window: no
  // rule of the administrator's is to change that.
  if (group == kTerminalGroup && (mode & kOwnerReadWrite) == kOwnerReadWrite) {
    return "ein Terminal des Benutzers " + owner + " (" + listing + "); nur dieser Benutzer darf es öffnen";
  }
  const bool owner_opens = (mode & kOwnerReadWrite) == kOwnerReadWrite;
  std::string who = owner_opens ? owner : "";
  if (group_opens) who += (who.empty() ? "" : " und ") + std::string("die Gruppe ") + group;
  if (who.empty()) who = "root";  // nobody by the mode: only the superuser
  const char* may = owner_opens && group_opens ? " dürfen" : " darf";
  return "nur " + who + may + " sie öffnen (" + listing + ")" + change;
}

std::string PermissionAdvice(const struct stat& device) {
  return PermissionAdvice(device.st_mode, device.st_gid, UserName(device.st_uid), GroupName(device.st_gid));
}

void AddRefusalOnce(std::vector<PermissionRefusal>& refusals, PermissionRefusal refusal) {
  // A link, an alias and the node are one device.
  if (std::any_of(refusals.begin(), refusals.end(), [&](const PermissionRefusal& r) { return r.Device == refusal.Device; })) {
    return;
  }
  refusals.push_back(std::move(refusal));
}

}  // namespace travon
