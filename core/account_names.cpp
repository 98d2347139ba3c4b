/*
 * Turns user and group numbers into names through the reentrant password and group database
 * lookups, falling back to the number as text.
 */
#include "core/account_names.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace travon {

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(4096);
  // A failed lookup, a missing entry or an entry too large for the 4096-byte buffer each give the
  // number, e.g. "1001".
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(4096);
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->gr_name;
  return std::to_string(gid);
}

}  // namespace travon
