#include "bus/com_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "bus/device_number.h"
#include "bus/simulator_links.h"
#include "bus/terminal_users.h"
#include "tests/bus/bus_test_helpers.h"
#include "tests/support/card_simulator.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace travon::test {
namespace {

struct TerminatorCase {
  std::string coded;
  std::string bytes;
  std::string read_back;
};

TEST(ComPortTerminator, CodedTextSetsTheBytesAndReadsBack) {
  const TerminatorCase cases[] = {
      {"#13#10", "\r\n", "#13#10"},
      {"#13", "\r", "#13"},
      {"#65#66#67", "ABC", "#65#66#67"},
      {"#$0D#$0A", "\r\n", "#13#10"},
  };
  for (const TerminatorCase& c : cases) {
    TComPort port;
    port.SetTerminator(c.coded);
    EXPECT_EQ(port.GetTerminator(), c.read_back) << c.coded;
  }
}

TEST(ComPortTerminator, BadTextsRaiseTheirMessages) {
  TComPort port;
  for (const std::string empty : {"", "#"}) {
    try {
      port.SetTerminator(empty);
      ADD_FAILURE() << "no error for '" << empty << "'";
    } catch (const EComError& e) {
      EXPECT_STREQ(e.what(), "Terminator string cannot be empty!");
    }
    EXPECT_EQ(port.GetTerminator(), "");
  }
  for (const std::string bad : {"#13#x", "#13##10", "#300"}) {
    port.SetTerminator("#65");
    try {
      port.SetTerminator(bad);
      ADD_FAILURE() << "no error for '" << bad << "'";
    } catch (const EComError& e) {
      EXPECT_STREQ(e.what(),
                   "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10");
    }
    EXPECT_EQ(port.GetTerminator(), "#13#10") << bad;
  }
}

TEST(ComPortNames, WindowsNamesMapToLinuxDevices) {
  EXPECT_EQ(SerialDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath("COM3"), "/dev/ttyS2");
  EXPECT_EQ(SerialDevicePath("\\\\.\\COM12"), "/dev/ttyS11");
  EXPECT_EQ(SerialDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath("/dev/serial/by-id/usb-FTDI_x-if00"), "/dev/serial/by-id/usb-FTDI_x-if00");
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    port.Port = sim.PortName();
    port.ReceiveCallBack = [this](const std::string& data) { received.push_back(data); };
  }

  CardSimulator sim;
  TComPort port;
  std::vector<std::string> received;
};

TEST_F(ComPortTest, OpenAndCloseFireTheirEventsOnce) {
  int opened = 0, closed = 0;
  port.OnPortOpen = [&](TComPort& sender) {
    EXPECT_EQ(&sender, &port);
    ++opened;
  };
  port.OnPortClose = [&](TComPort&) { ++closed; };
  port.Close();
  EXPECT_EQ(closed, 0);
  port.Open();
  port.Open();
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(opened, 1);
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(closed, 1);
  port.Open();  // a new event thread each time
  EXPECT_EQ(opened, 2);
  port.SendString("?21200000\r");
  ASSERT_TRUE(sim.WaitForFrames(1));
  EXPECT_EQ(sim.FrameTexts(), std::vector<std::string>{"?21200000"});
  // Closed here: the handlers count into locals of this test.
  port.Close();
  EXPECT_EQ(closed, 2);
  port.OnPortOpen = nullptr;
  port.OnPortClose = nullptr;
}

// The exclusive flag (TIOCEXCL) belongs to the terminal, not to the port's descriptor: on a
// simulator's pseudo-terminal, whose other side stays open, it would outlive a program that ends
// without closing its port and keep every later program (but root) out. There the port is this
// program's alone through its advisory lock, which goes with the descriptor.
TEST_F(ComPortTest, APortOnAPseudoTerminalLeavesNoFlagBehind) {
  const int other = ::open(sim.PortName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  const auto exclusive = [&] {
    int flag = -1;
    ::ioctl(other, TIOCGEXCL, &flag);
    return flag;
  };
  for (int round = 0; round < 2; ++round) {
    port.Open();
    EXPECT_EQ(exclusive(), 0) << "no flag that could outlive the program";
    std::string why;
    const int second = OpenUnusedTerminal(sim.PortName(), TerminalUsers(), why);
    if (second >= 0) ::close(second);
    EXPECT_EQ(second, -1) << "taken for this program alone while open";
    EXPECT_EQ(why, sim.PortName() + " is held by another program");
    port.Close();
    EXPECT_EQ(exclusive(), 0);
  }
  ::close(other);
}

// A program that the port's process starts (a helper, a browser for the manual) gets no descriptor
// of the port: it would keep the terminal open, and its advisory lock held, after the port closed.
TEST_F(ComPortTest, AProgramStartedWhileThePortIsOpenHoldsNoDescriptorOfIt) {
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  ChildProcess child("/bin/ls", {"-l", "/proc/self/fd/"});
  const std::optional<int> status = child.WaitForEnd(kWaitBound);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << child.Errors();
  EXPECT_NE(child.Output().find(" 0 -> /dev/null\n"), std::string::npos) << "no descriptors listed:\n"
                                                                        << child.Output();
  EXPECT_EQ(child.Output().find(" -> " + sim.PortName() + "\n"), std::string::npos) << child.Output();
  port.Close();
}

TEST(DeviceNumber, OnlyTheTerminalSideOfAPseudoTerminalCountsAsOne) {
  const std::pair<dev_t, bool> cases[] = {
      {makedev(136, 0), true},   // /dev/pts/0
      {makedev(143, 1048575), true},
      {makedev(128, 0), false},  // a master side
      {makedev(144, 0), false},
      {makedev(4, 64), false},   // /dev/ttyS0
      {makedev(188, 0), false},  // /dev/ttyUSB0
      {makedev(166, 0), false},  // /dev/ttyACM0
  };
  for (const auto& [device, pseudo] : cases) EXPECT_EQ(IsPseudoTerminal(device), pseudo) << DeviceNumberText(device);
}

TEST_F(ComPortTest, ASpeedThatIsNotValidLeavesThePreviousOneInForce) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{19200, 19200}, {12345, 9600}, {0, 9600}, {115200, 115200}};
  for (const auto& [baud, line] : cases) {
    port.Baud = baud;
    port.Open();
    EXPECT_EQ(port.LineBaud(), line) << baud;
    port.Close();
  }
}

TEST_F(ComPortTest, DevicesThatCannotBeOpenedAreRefused) {
  const TempFolder folder;
  folder.Write("plain", "not a terminal");
  TComPort holder;
  holder.Port = sim.PortName();
  holder.Open();  // a port held by another user does not open

  for (const std::string& name : std::vector<std::string>{"/dev/travon-no-such-port", folder / "plain", sim.PortName()}) {
    TComPort other;
    other.Port = name;
    try {
      other.Open();
      ADD_FAILURE() << name << " opened";
    } catch (const EComError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("TCOMPORT : cannot open " + name + "\r", 0), 0u) << text;
      EXPECT_GT(text.size(), ("TCOMPORT : cannot open " + name + "\r").size()) << "system message missing";
    }
    EXPECT_FALSE(other.IsOpen());
  }
}

TEST_F(ComPortTest, TermModeDeliversEveryCompleteMessageInOrder) {
  port.Open();
  sim.Send("AB\r\nCD\r\nEF");
  ASSERT_TRUE(WaitFor([&] { return received.size() >= 2; }));
  EXPECT_EQ(received, (std::vector<std::string>{"AB\r\n", "CD\r\n"}));
  sim.Send("\r\n");
  ASSERT_TRUE(WaitFor([&] { return received.size() >= 3; }));
  EXPECT_EQ(received.back(), "EF\r\n");

  port.SetTerminator("#13");
  sim.Send("GH\rIJ\r\n");
  ASSERT_TRUE(WaitFor([&] { return received.size() >= 4; }));
  EXPECT_EQ(received.at(3), "GH\r");
}

TEST_F(ComPortTest, RawModeDeliversWhatArrived) {
  port.ReceiveMode = rmRAW;
  port.Open();
  sim.Send("#21200005");
  std::string all;
  ASSERT_TRUE(WaitFor([&] {
    all.clear();
    for (const std::string& r : received) all += r;
    return all.size() >= 9;
  }));
  EXPECT_EQ(all, "#21200005");
}

TEST_F(ComPortTest, BytesWithoutReceiverAreLostAndDiscardDropsHeldText) {
  port.ReceiveCallBack = nullptr;
  port.Open();
  sim.Send("LOST\r\n");
  ProcessMessagesFor(std::chrono::milliseconds(300));
  port.ReceiveCallBack = [this](const std::string& data) { received.push_back(data); };
  sim.Send("HALF");
  ProcessMessagesFor(std::chrono::milliseconds(300));
  port.DiscardInput();
  sim.Send("NEW\r\n");
  ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::string>{"NEW\r\n"});
}

TEST_F(ComPortTest, WritesAndDtrOnAClosedPortDoNothing) {
  port.SendString("?21200000\r");
  port.SetDTR(1);
  port.Open();
  port.SetDTR(0);  // refused by the pseudo-terminal, ignored
  port.SetDTR(1);
  port.SetDTR(7);
  port.SendString("!21100001\r");
  ASSERT_TRUE(sim.WaitForFrames(1));
  EXPECT_EQ(sim.FrameTexts(), std::vector<std::string>{"!21100001"});
}

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(ComPortTest, HangUpIsReportedOnceWithoutSpinning) {
  ErrorLog errors;
  int line_errors = 0;
  port.OnError = [&](TComPort&) { ++line_errors; };
  port.Open();
  sim.HangUp();
  ASSERT_TRUE(WaitFor([&] { return line_errors > 0; }));
  const double cpu_before = ProcessCpuSeconds();
  ProcessMessagesFor(std::chrono::milliseconds(500));
  // A spinning event thread would burn the whole half second.
  EXPECT_LT(ProcessCpuSeconds() - cpu_before, 0.25);
  EXPECT_EQ(line_errors, 1);
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TCOMPORT : Verbindung verloren " + sim.PortName()});
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(ComPortTest, AFailingReceiveCallbackIsReportedAndReceivingGoesOn) {
  ErrorLog errors;
  port.ReceiveCallBack = [this](const std::string& data) {
    received.push_back(data);
    if (data == "A\r\n") throw std::runtime_error("Monitor voll");
  };
  port.Open();
  sim.Send("A\r\n");
  ASSERT_TRUE(WaitFor([&] { return !errors.entries.empty(); }));
  sim.Send("B\r\n");
  ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }));
  EXPECT_EQ(received, (std::vector<std::string>{"A\r\n", "B\r\n"}));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TCommThread.ProcessEvent: Monitor voll"});
  port.Close();
}

TEST_F(ComPortTest, ClosingFromInsideItsOwnDeliveryDoesNotHang) {
  port.ReceiveCallBack = [this](const std::string& data) {
    received.push_back(data);
    port.Close();
  };
  port.Open();
  sim.Send("A\r\nB\r\n");
  ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
  EXPECT_EQ(received, std::vector<std::string>{"A\r\n"});
  port.Open();  // the device was released at once
  EXPECT_TRUE(port.IsOpen());
}

// Fake trees for the port list: the kernel's tty class (sys), the device files (dev, its entries
// links to pseudo-terminals of card simulators) and the runtime folder of running simulators.
class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    for (const char* sub : {"dev/serial/by-id", "dev/serial/by-path", "sys", "run"}) {
      std::filesystem::create_directories(std::filesystem::path(root.Path()) / sub);
    }
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  }
  // A device file, as a link to `target`.
  void Link(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, folder / name);
  }
  // An entry of the tty class, with a device behind it (hardware) or without (virtual).
  void ClassEntry(const std::string& name, bool device) {
    std::filesystem::create_directories(sys / name);
    if (device) std::filesystem::create_directories(sys / name / "device");
  }
  SerialPortFolders Folders() const { return {sys.string(), folder.string(), {runtime.string()}}; }
  std::vector<std::string> Offered() const {
    std::vector<std::string> list;
    EnumSerialPorts(&list, Folders());
    return list;
  }
  std::string Dev(const std::string& name) const { return (folder / name).string(); }

  TempFolder root;
  std::filesystem::path folder = std::filesystem::path(root.Path()) / "dev";
  std::filesystem::path sys = std::filesystem::path(root.Path()) / "sys";
  std::filesystem::path runtime = std::filesystem::path(root.Path()) / "run";
  CardSimulator usb2, usb10, acm0, by_id;
};

TEST_F(PortListTest, ListsFreeTerminalsInNaturalOrder) {
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1"}) ClassEntry(name, true);
  ClassEntry("console", false);
  Link("ttyUSB10", usb10.PortName());
  Link("ttyUSB2", usb2.PortName());
  Link("ttyACM0", acm0.PortName());
  Link("serial/by-id/usb-Travon_RS485-if00", by_id.PortName());
  std::ofstream(folder / "ttyS0") << "";       // not a terminal
  Link("ttyS1", "/nonexistent/travon-port");  // does not open
  Link("console", usb2.PortName());           // a virtual device
  TComPort held;
  held.Port = (folder / "ttyACM0").string();
  held.Open();

  std::vector<std::string> list{"kept"};
  EXPECT_EQ(EnumSerialPorts(&list, Folders()), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", (folder / "ttyUSB2").string(), (folder / "ttyUSB10").string(),
                                            (folder / "serial/by-id/usb-Travon_RS485-if00").string()}));
  EXPECT_EQ(EnumSerialPorts(nullptr, Folders()), 0);
  held.Close();
  list.clear();
  EXPECT_EQ(EnumSerialPorts(&list, Folders()), 4);
}

// Every serial device of a machine as the kernel describes it, whatever its name; the aliases; and
// nothing that would type into a terminal. All names lead to free pseudo-terminals, so each one
// would open: only the rules decide.
TEST_F(PortListTest, OffersTheKernelsSerialDevicesAndAliasesButNoConsoleOrTerminal) {
  CardSimulator& free_line = usb2;
  struct Case {
    std::string dev_name;  // the device file, a link to a free pseudo-terminal
    const char* class_entry;  // its tty class entry: "device", "virtual" or none
    bool offered;
  };
  const Case cases[] = {
      {"ttyAMA0", "device", true},     // a Raspberry Pi's UART
      {"serial0", nullptr, true},      // its alias
      {"ttyTHS0", "device", true},     // a Jetson's
      {"ttymxc1", "device", true},     // an i.MX board's
      {"ttyO1", "device", true},       // a BeagleBone's
      {"ttyXRUSB0", "device", true},   // an Exar USB bridge
      {"ttyUSB0", "device", true},
      {"rfcomm0", nullptr, true},      // Bluetooth: no device until connected
      {"serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", nullptr, true},
      {"serial/by-path/platform-3f201000.serial", nullptr, true},
      {"tty0", "virtual", false},      // a virtual console
      {"tty", "virtual", false},
      {"console", "virtual", false},
      {"ptmx", "virtual", false},
      {"ttyp0", nullptr, false},       // a name the kernel does not list as a serial device
      {"serialx", nullptr, false},
      {"rfcomm", nullptr, false},
  };
  for (const Case& c : cases) {
    Link(c.dev_name, free_line.PortName());
    if (c.class_entry != nullptr) ClassEntry(c.dev_name, std::string(c.class_entry) == "device");
  }
  // Hardware the kernel lists whose device file is not there, or is not a terminal.
  ClassEntry("ttyS4", true);
  ClassEntry("ttyS5", true);
  std::ofstream(folder / "ttyS5") << "";
  // A port another program holds (an advisory lock, as our own ports take one).
  ClassEntry("ttyACM0", true);
  Link("ttyACM0", acm0.PortName());
  const int holder = ::open(acm0.PortName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  const std::vector<std::string> offered = Offered();
  EXPECT_EQ(offered, (std::vector<std::string>{
                         Dev("ttyAMA0"), Dev("ttyO1"), Dev("ttyTHS0"), Dev("ttyUSB0"), Dev("ttyXRUSB0"), Dev("ttymxc1"),
                         Dev("rfcomm0"), Dev("serial0"), Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"),
                         Dev("serial/by-path/platform-3f201000.serial")}));
  for (const Case& c : cases) {
    const bool listed = std::find(offered.begin(), offered.end(), Dev(c.dev_name)) != offered.end();
    EXPECT_EQ(listed, c.offered) << c.dev_name;
  }
  ::close(holder);
  EXPECT_EQ(Offered().size(), offered.size() + 1) << "the port is offered once it is free";
}

// The links of the card simulators that run are offered after the machine's ports, each once.
TEST_F(PortListTest, OffersTheLinksOfRunningSimulatorsOnly) {
  ClassEntry("ttyUSB0", true);
  Link("ttyUSB0", usb2.PortName());
  const std::string link = (std::filesystem::path(root.Path()) / "sim.bus").string();
  usb10.LinkAt(link);
  {
    SimulatorRegistration registration(runtime.string(), link, usb10.PortName());
    SimulatorRegistration again(runtime.string(), link, usb10.PortName());
    EXPECT_EQ(Offered(), (std::vector<std::string>{Dev("ttyUSB0"), link}));
  }
  EXPECT_EQ(Offered(), std::vector<std::string>{Dev("ttyUSB0")});
}

}  // namespace
}  // namespace travon::test
