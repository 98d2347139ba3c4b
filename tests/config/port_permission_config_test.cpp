// As a user outside a device's group, TravonConfig leaves out the ports the user may not open, and
// its log pane says why each time it fills its port list: one line for each advice, naming the
// devices that share it, a numbered run by its first and last. The model's own port is named as
// the model names it, and a device is named once however many names lead to it. "Connect" on a
// port that the user may no longer open says the same. The window runs in a process of its own as
// a user outside the devices' group. The devices are pseudo-terminals: as root the test makes them
// root:dialout 0660 and root:root 0600 and runs the window as nobody; as a normal user it takes
// away its own rights on its own ones (0060 and 0000), so that only their group or only root
// opens them, and runs the window as itself.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/other_user.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 60s;  // only tells a hang from an answer
constexpr uid_t kNobody = 65534;
constexpr std::size_t kGroupDevices = 5;  // the model's own port and four numbered ones

std::string ModelOnPorts(const std::vector<std::string>& ports) {
  std::string ini = "[]\r\nVersion=Quarnel 1.1\r\n[Modell]\r\nName=M\r\n";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    ini += "[Settings_IFK" + std::to_string(i) + "]\r\nClassName=TSer485BusIFC\r\nCom=" + ports[i] +
           "\r\nBaud=9600\r\nModulCount=0\r\nIFCNr=" + std::to_string(i) + "\r\n";
  }
  return ini;
}

// A pseudo-terminal of which the test holds only the other side: its terminal side lives as long
// as the object, and no process holds that open (the test's own would count as a program that uses
// it when the window runs as the same user).
class Terminal {
 public:
  Terminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> name{};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name.data(), name.size()) != 0) {
      if (master_ >= 0) ::close(master_);
      throw std::runtime_error("no pseudo-terminal");
    }
    name_ = name.data();
  }
  ~Terminal() { ::close(master_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& Name() const { return name_; }

 private:
  int master_ = -1;
  std::string name_;
};

// Points the link at another target at once, as a link that a system rule renews.
void Repoint(const std::string& link, const std::string& target) {
  fs::create_symlink(target, link + ".new");
  fs::rename(link + ".new", link);
}

// What the window's child reported before the line of a step: the log pane's new lines without the
// date and time that come before an error's text, the message boxes, the port selector.
struct Step {
  std::vector<std::string> Log;
  std::vector<std::string> Messages;
  std::vector<std::string> Ports;
  std::string Selected;
};

// The child's steps by their lines ("activated", "opened", "not connected" ...).
std::map<std::string, Step> Steps(const std::string& output) {
  std::map<std::string, Step> steps;
  Step step;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&](const std::string& prefix) -> std::optional<std::string> {
      if (line.rfind(prefix, 0) != 0) return std::nullopt;
      return line.substr(prefix.size());
    };
    if (const auto log = value("log: ")) {
      const std::size_t stamp = log->find("| ");
      step.Log.push_back(stamp == std::string::npos ? *log : log->substr(stamp + 2));
    } else if (const auto message = value("message: ")) {
      step.Messages.push_back(*message);
    } else if (const auto port = value("port: ")) {
      step.Ports.push_back(*port);
    } else if (const auto selected = value("selected: ")) {
      step.Selected = *selected;
    } else {
      steps[line] = std::move(step);
      step = Step();
    }
  }
  return steps;
}

class PortPermissionConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.Problem().empty()) GTEST_SKIP() << folder_.Problem();
    for (const char* sub : {"sys", "dev", "run", "prog", "home"}) fs::create_directories(folder_ / sub);
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    if (::getuid() == 0) {
      MakeDevices();
    } else {
      MakeOwnDevices();
    }
    if (IsSkipped() || HasFatalFailure()) return;
    // The machine's serial devices: four numbered ones that only the group opens, one that only
    // root opens, and a stable alias of that one.
    for (int i = 0; i < 4; ++i) AddKernelDevice("ttyS" + std::to_string(i), group_devices_[i + 1]);
    AddKernelDevice("ttyUSB0", root_device_);
    fs::create_directories(folder_ / "dev/serial/by-id");
    fs::create_symlink(root_device_, folder_ / "dev/serial/by-id/usb-Travon_RS485-if00-port0");
    // The model's ports: one that opens, one that only the group opens, and the root's device under
    // a name of the model's own.
    fs::create_symlink(free_->Name(), free_link_);
    fs::create_symlink(group_devices_[0], refused_link_);
    fs::create_symlink(root_device_, root_link_);
    folder_.Write("home/M.INI", ModelOnPorts({free_link_, refused_link_, root_link_}));
    as_.environment = {"XDG_RUNTIME_DIR=" + folder_ / "run", "HOME=" + folder_ / "home",
                       "TMPDIR=" + folder_.Path()};
    if (::getuid() == 0) {
      as_.uid = kNobody;
      as_.gid = kNobody;
      window_program_ = folder_.Program(TRAVON_CONFIG_WINDOW_CHILD);
      ASSERT_TRUE(test::HandOver(folder_.Path(), kNobody, kNobody));
      test::ChildProcess probe(window_program_, {"--help"}, as_);
      const std::optional<int> status = probe.WaitForEnd(kBound);
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) >= 126) {
        GTEST_SKIP() << window_program_ << " cannot be run by uid " << kNobody
                     << " (its folders must be open to that user): " << probe.Errors();
      }
    }
  }

  // As root: pseudo-terminals with the rights of a machine's serial ports, and one of the user's.
  void MakeDevices() {
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout to hand the devices to";
    group_ = dialout->gr_name;
    const auto made = [&](uid_t uid, gid_t gid, mode_t mode) {
      terminals_.push_back(std::make_unique<Terminal>());
      const std::string& name = terminals_.back()->Name();
      EXPECT_EQ(::chown(name.c_str(), uid, gid), 0) << name;
      EXPECT_EQ(::chmod(name.c_str(), mode), 0) << name;
      return name;
    };
    for (std::size_t i = 0; i < kGroupDevices; ++i) group_devices_.push_back(made(0, dialout->gr_gid, 0660));
    root_device_ = made(0, 0, 0600);
    free_ = std::make_unique<Terminal>();
    ASSERT_EQ(::chown(free_->Name().c_str(), kNobody, kNobody), 0);
  }

  // As a normal user: pseudo-terminals of the user's own whose rights shut the user out, as a PC's
  // serial ports (root:dialout 0660) shut out a user outside dialout: the owner's class has no
  // rights, so only the group (---rw----) or only root (----------) opens them. The group is the
  // terminals' own (tty), or the user's where they have root's.
  void MakeOwnDevices() {
    const auto made = [&](mode_t mode) {
      terminals_.push_back(std::make_unique<Terminal>());
      const std::string& name = terminals_.back()->Name();
      struct stat st {};
      EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
      if (st.st_gid == 0) {
        EXPECT_EQ(::chown(name.c_str(), static_cast<uid_t>(-1), ::getgid()), 0) << name;
      }
      EXPECT_EQ(::chmod(name.c_str(), mode), 0) << name;
      return name;
    };
    for (std::size_t i = 0; i < kGroupDevices; ++i) group_devices_.push_back(made(0060));
    root_device_ = made(0);
    struct stat st {};
    ASSERT_EQ(::stat(root_device_.c_str(), &st), 0);
    const group* entry = ::getgrgid(st.st_gid);
    const passwd* owner = ::getpwuid(st.st_uid);
    ASSERT_NE(entry, nullptr) << "the group " << st.st_gid << " of " << root_device_ << " has no name";
    ASSERT_NE(owner, nullptr) << "the user " << st.st_uid << " has no name";
    group_ = entry->gr_name;
    root_listing_ = std::string("c--------- ") + owner->pw_name + " " + group_;
    free_ = std::make_unique<Terminal>();
  }

  // A device of the kernel's tty class, as /sys/class/tty and /dev list it.
  void AddKernelDevice(const std::string& name, const std::string& device) {
    fs::create_directories(folder_ / ("sys/" + name + "/device"));
    fs::create_symlink(device, folder_ / ("dev/" + name));
  }

  std::string Dev(const std::string& name) const { return folder_ / ("dev/" + name); }
  std::string GroupAdvice() const {
    return "der Gruppe " + group_ + " beitreten (sudo usermod -aG " + group_ + " $USER) und neu anmelden";
  }
  std::string RootAdvice() const {
    return "nur root darf sie öffnen (" + root_listing_ + "); das muss ein Administrator ändern, etwa mit einer "
           "udev-Regel";
  }

  // Where the window's user reaches it, wherever the build lies.
  test::OtherUserFolder folder_{::getuid() == 0 ? kNobody : ::getuid(), ::getuid() == 0 ? kNobody : ::getgid()};
  std::string window_program_ = TRAVON_CONFIG_WINDOW_CHILD;
  std::vector<std::unique_ptr<Terminal>> terminals_;
  std::string group_;
  std::vector<std::string> group_devices_;  // only the group opens them
  std::string root_device_;                 // only root opens it
  std::string root_listing_ = "crw------- root root";  // its mode, owner and group as ls shows them
  std::unique_ptr<Terminal> free_;  // the user opens it
  const std::string free_link_ = folder_ / "home/free.bus";
  const std::string refused_link_ = folder_ / "home/refused.bus";
  const std::string root_link_ = folder_ / "home/usb.bus";
  test::ChildOptions as_;
};

TEST_F(PortPermissionConfigTest, TheLogNamesEachDeviceTheUserMayNotOpenWithTheAdvice) {
  test::ChildProcess window(window_program_, {folder_.Path(), folder_ / "home/M.INI"}, as_);
  ASSERT_TRUE(window.WaitForOutput("opened\n", kBound)) << window.Output() << window.Errors();
  // The port that opened leads to root's device by the time "Connect" is pressed.
  Repoint(free_link_, root_device_);
  const std::optional<int> status = window.WaitForEnd(kBound);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << window.Output() << window.Errors();
  std::map<std::string, Step> steps = Steps(window.Output());
  ASSERT_EQ(steps.count("not connected"), 1u) << window.Output();

  // The first activation fills the list with the machine's devices alone: none opens.
  const Step& first = steps["activated"];
  EXPECT_EQ(first.Log, (std::vector<std::string>{
                           "Keine Berechtigung für die Schnittstellen " + Dev("ttyS0") + " bis " + Dev("ttyS3") + ": " +
                               GroupAdvice() + ".",
                           "Keine Berechtigung für die Schnittstelle " + Dev("ttyUSB0") + ": " + RootAdvice() + ".",
                       }))
      << window.Output();
  EXPECT_EQ(first.Messages, std::vector<std::string>{"kein Serielles Port vorhanden!"});

  // "Datei" > "Öffnen" loads the model: its own ports come first, by the model's names; the device
  // that the model names usb.bus is named once.
  const Step& opened = steps["opened"];
  EXPECT_EQ(opened.Log, (std::vector<std::string>{
                            "Keine Berechtigung für die Schnittstellen " + refused_link_ + ", " + Dev("ttyS0") +
                                " bis " + Dev("ttyS3") + ": " + GroupAdvice() + ".",
                            "Keine Berechtigung für die Schnittstelle " + root_link_ + ": " + RootAdvice() + ".",
                        }))
      << window.Output();
  EXPECT_EQ(opened.Messages, std::vector<std::string>{});
  EXPECT_EQ(opened.Ports, (std::vector<std::string>{"-KEIN-", free_link_}));
  EXPECT_EQ(opened.Selected, free_link_);

  // "Connect" on the port that now leads to root's device: the bus reports the refused open as it
  // does in TravonMain, and the box gives that device's advice, which names no group.
  const Step& connect = steps["not connected"];
  EXPECT_EQ(connect.Log, (std::vector<std::string>{"TCOMPORT : cannot open " + free_link_,
                                                   "Permission denied; " + RootAdvice()}))
      << window.Output();
  EXPECT_EQ(connect.Messages, std::vector<std::string>{"Keine Berechtigung für die Schnittstelle " + free_link_ + ": " +
                                                       RootAdvice() + "."})
      << window.Output();
}

}  // namespace
}  // namespace travon
