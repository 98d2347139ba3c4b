// The advice for a device the user may not open names a group only when joining it would let the
// user open the device; otherwise it says who may open it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "bus/permission_advice.h"

namespace travon::test {
namespace {

constexpr const char* kAdministrator = "; an administrator must change that, for example with a udev rule";

TEST(PermissionAdviceTest, NamesAGroupOnlyWhenJoiningItOpensTheDevice) {
  struct Case {
    mode_t mode;
    gid_t gid;
    const char* owner;
    const char* group;
    std::string advice;
  };
  const Case cases[] = {
      // A serial adapter: the group reads and writes it.
      {S_IFCHR | 0660, 20, "root", "dialout",
       "add yourself to the group dialout (sudo usermod -aG dialout $USER) and log in again"},
      // The board's own port, root's alone.
      {S_IFCHR | 0600, 0, "root", "root", std::string("only root may open it (crw------- root root)") + kAdministrator},
      // Another user's pseudo-terminal: its group tty may only write to it.
      {S_IFCHR | 0620, 5, "alice", "tty", std::string("only alice may open it (crw--w---- alice tty)") + kAdministrator},
      // A group that may only read.
      {S_IFCHR | 0640, 20, "root", "dialout",
       std::string("only root may open it (crw-r----- root dialout)") + kAdministrator},
      // The group may open it, but that group is root.
      {S_IFCHR | 0660, 0, "root", "root",
       std::string("only root and the group root may open it (crw-rw---- root root)") + kAdministrator},
      // Nobody by the mode.
      {S_IFCHR | 0000, 0, "root", "root", std::string("only root may open it (c--------- root root)") + kAdministrator},
      // Everyone by the mode, and still refused.
      {S_IFCHR | 0666, 0, "root", "root",
       std::string("its mode lets everyone open it (crw-rw-rw- root root), yet the system refuses it") + kAdministrator},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PermissionAdvice(c.mode, c.gid, c.owner, c.group), c.advice) << std::oct << c.mode << " " << c.group;
  }
}

// The owner and group by name from the stat data, by number where the system has no name.
TEST(PermissionAdviceTest, TakesTheNamesFromTheStatData) {
  struct stat device {};
  device.st_mode = S_IFCHR | 0600;
  device.st_uid = 0;
  device.st_gid = 0;
  EXPECT_EQ(PermissionAdvice(device), std::string("only root may open it (crw------- root root)") + kAdministrator);
  device.st_uid = 4000000;  // no user has this number
  device.st_gid = 4000000;
  device.st_mode = S_IFCHR | 0660;
  EXPECT_EQ(PermissionAdvice(device),
            "add yourself to the group 4000000 (sudo usermod -aG 4000000 $USER) and log in again");
}

}  // namespace
}  // namespace travon::test
