// The advice for a device the user may not open names a group only when joining it would let the
// user open the device, names a user's terminal as that user's, and otherwise says who may open
// it. run.sh gives the same advice for the same device (scripts/session.sh), in English.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bus/permission_advice.h"
#include "tests/support/child_process.h"

namespace travon::test {
namespace {

constexpr const char* kAdministrator = "; das muss ein Administrator ändern, etwa mit einer udev-Regel";
constexpr const char* kAdministratorRunSh = "; an administrator must change that, for example with a udev rule";

struct Case {
  mode_t mode;
  gid_t gid;
  const char* owner;
  const char* group;
  std::string advice;  // the programs', in German as their messages are
  std::string run_sh;  // run.sh's, in English as its own texts are
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // A serial adapter: the group reads and writes it.
      {S_IFCHR | 0660, 20, "root", "dialout", "der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden",
       "add yourself to the group dialout (sudo usermod -aG dialout $USER) and log in again"},
      // The board's own port, root's alone.
      {S_IFCHR | 0600, 0, "root", "root", std::string("nur root darf sie öffnen (crw------- root root)") + kAdministrator,
       std::string("only root may open it (crw------- root root)") + kAdministratorRunSh},
      // Another user's pseudo-terminal: its group tty may only write to it; with messages off not
      // even that. No administrator is to change it.
      {S_IFCHR | 0620, 5, "alice", "tty",
       "ein Terminal des Benutzers alice (crw--w---- alice tty); nur dieser Benutzer darf es öffnen",
       "it is a terminal of the user alice (crw--w---- alice tty); only that user may open it"},
      {S_IFCHR | 0600, 5, "alice", "tty",
       "ein Terminal des Benutzers alice (crw------- alice tty); nur dieser Benutzer darf es öffnen",
       "it is a terminal of the user alice (crw------- alice tty); only that user may open it"},
      // The login prompt on a console.
      {S_IFCHR | 0620, 5, "root", "tty", "ein Terminal des Benutzers root (crw--w---- root tty); nur dieser Benutzer darf es öffnen",
       "it is a terminal of the user root (crw--w---- root tty); only that user may open it"},
      // A terminal that not even its owner may open is nobody's but root's.
      {S_IFCHR | 0000, 5, "alice", "tty", std::string("nur root darf sie öffnen (c--------- alice tty)") + kAdministrator,
       std::string("only root may open it (c--------- alice tty)") + kAdministratorRunSh},
      // A group that may only read.
      {S_IFCHR | 0640, 20, "root", "dialout", std::string("nur root darf sie öffnen (crw-r----- root dialout)") + kAdministrator,
       std::string("only root may open it (crw-r----- root dialout)") + kAdministratorRunSh},
      // The group may open it, but that group is root.
      {S_IFCHR | 0660, 0, "root", "root",
       std::string("nur root und die Gruppe root dürfen sie öffnen (crw-rw---- root root)") + kAdministrator,
       std::string("only root and the group root may open it (crw-rw---- root root)") + kAdministratorRunSh},
      // Only that group, and it is root.
      {S_IFCHR | 0060, 0, "alice", "root",
       std::string("nur die Gruppe root darf sie öffnen (c---rw---- alice root)") + kAdministrator,
       std::string("only the group root may open it (c---rw---- alice root)") + kAdministratorRunSh},
      // Nobody by the mode.
      {S_IFCHR | 0000, 0, "root", "root", std::string("nur root darf sie öffnen (c--------- root root)") + kAdministrator,
       std::string("only root may open it (c--------- root root)") + kAdministratorRunSh},
      // Everyone by the mode, and still refused.
      {S_IFCHR | 0666, 0, "root", "root",
       std::string("ihre Rechte erlauben allen das Öffnen (crw-rw-rw- root root), doch das System verweigert es") +
           kAdministrator,
       std::string("its mode lets everyone open it (crw-rw-rw- root root), yet the system refuses it") + kAdministratorRunSh},
  };
  return cases;
}

TEST(PermissionAdviceTest, NamesAGroupOnlyWhenJoiningItOpensTheDevice) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(PermissionAdvice(c.mode, c.gid, c.owner, c.group), c.advice) << std::oct << c.mode << " " << c.group;
  }
}

// run.sh's twin of the advice, from the same stat data, gives the same advice for every case, in
// English as run.sh's own texts are.
TEST(PermissionAdviceTest, RunShGivesTheSameAdvice) {
  for (const Case& c : Cases()) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(c.mode & 07777));
    ChildProcess bash("/bin/bash",
                      {"-c", "source \"$1\" && travon_permission_advice \"${@:2}\"", "advice",
                       std::string(TRAVON_SOURCE_DIR) + "/scripts/session.sh", ModeText(c.mode), octal, c.owner,
                       c.group, std::to_string(c.gid)});
    const std::optional<int> status = bash.WaitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << bash.Errors();
    EXPECT_EQ(bash.Output(), c.run_sh + "\n") << octal << " " << c.owner << " " << c.group;
  }
}

// The owner and group by name from the stat data, by number where the system has no name.
TEST(PermissionAdviceTest, TakesTheNamesFromTheStatData) {
  struct stat device {};
  device.st_mode = S_IFCHR | 0600;
  device.st_uid = 0;
  device.st_gid = 0;
  EXPECT_EQ(PermissionAdvice(device), std::string("nur root darf sie öffnen (crw------- root root)") + kAdministrator);
  device.st_uid = 4000000;  // no user has this number
  device.st_gid = 4000000;
  device.st_mode = S_IFCHR | 0660;
  EXPECT_EQ(PermissionAdvice(device),
            "der Gruppe 4000000 beitreten (sudo usermod -aG 4000000 $USER) und neu anmelden");
}

}  // namespace
}  // namespace travon::test
