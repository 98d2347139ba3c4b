#include "bus/com_port.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/bus/bus_test_helpers.h"
#include "tests/support/card_simulator.h"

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
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("travon_port_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "plain") << "not a terminal";
  TComPort holder;
  holder.Port = sim.PortName();
  holder.Open();  // a port held by another user does not open

  for (const std::string& name : std::vector<std::string>{"/dev/travon-no-such-port", (folder / "plain").string(), sim.PortName()}) {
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
  std::filesystem::remove_all(folder);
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

class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    folder = std::filesystem::temp_directory_path() / ("travon_dev_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "serial" / "by-id");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Link(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, folder / name);
  }

  std::filesystem::path folder;
  CardSimulator usb2, usb10, acm0, by_id;
};

TEST_F(PortListTest, ListsFreeTerminalsInNaturalOrder) {
  Link("ttyUSB10", usb10.PortName());
  Link("ttyUSB2", usb2.PortName());
  Link("ttyACM0", acm0.PortName());
  Link("serial/by-id/usb-Travon_RS485-if00", by_id.PortName());
  std::ofstream(folder / "ttyS0") << "";       // not a terminal
  Link("ttyS1", "/nonexistent/travon-port");  // does not open
  Link("console", usb2.PortName());           // not a serial port name
  TComPort held;
  held.Port = (folder / "ttyACM0").string();
  held.Open();

  std::vector<std::string> list{"kept"};
  EXPECT_EQ(EnumSerialPorts(&list, folder.string()), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", (folder / "ttyUSB2").string(), (folder / "ttyUSB10").string(),
                                            (folder / "serial/by-id/usb-Travon_RS485-if00").string()}));
  EXPECT_EQ(EnumSerialPorts(nullptr, folder.string()), 0);
  held.Close();
  list.clear();
  EXPECT_EQ(EnumSerialPorts(&list, folder.string()), 4);
}

}  // namespace
}  // namespace travon::test
