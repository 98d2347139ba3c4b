// The log pane's lines for ports the user may not open: one line per advice in the order the
// advices first come, the ports that share it in the order given, and a numbered run of three or
// more named by its first and last, so a PC's 32 serial ports make one short line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/window/refusal_lines.h"

namespace travon {
namespace {

// Builds one refusal per port, every one with the same advice and 0 in the middle field, in the
// order the ports are given, so the cases can check that the line keeps that order.
std::vector<PermissionRefusal> Refusals(const std::vector<std::string>& ports, const std::string& advice) {
  std::vector<PermissionRefusal> refusals;
  for (const std::string& port : ports) refusals.push_back({port, 0, advice});
  return refusals;
}

// Names the stem followed by every number from first to last, with no leading zero. For example,
// ("/dev/ttyS", 0, 31) gives the 32 names /dev/ttyS0 to /dev/ttyS31.
std::vector<std::string> Numbered(const std::string& stem, int first, int last) {
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) names.push_back(stem + std::to_string(n));
  return names;
}

TEST(PermissionRefusalLinesTest, NamesThePortsOfOneAdviceOnOneShortLine) {
  // Every port of a case shares one advice, so the case must come out as exactly one line; names
  // is the text between "die " and ": " on that line.
  struct Case {
    const char* what;
    std::vector<std::string> ports;
    std::string names;  // as the line names them
  };
  // Two numbered names stay apart and a run needs three or more. Digits with a leading zero break
  // a run, but a run may grow a digit, as 9, 10, 11 do.
  const Case cases[] = {
      {"one port", {"/dev/ttyUSB0"}, "Schnittstelle /dev/ttyUSB0"},
      {"two in a row stay two", {"/dev/ttyS0", "/dev/ttyS1"}, "Schnittstellen /dev/ttyS0, /dev/ttyS1"},
      {"a PC's serial ports", Numbered("/dev/ttyS", 0, 31), "Schnittstellen /dev/ttyS0 bis /dev/ttyS31"},
      {"runs broken by a gap and by another stem",
       {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS4", "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7",
        "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"},
       "Schnittstellen /dev/ttyS0 bis /dev/ttyS2, /dev/ttyS4 bis /dev/ttyS7, /dev/ttyUSB0 bis /dev/ttyUSB2"},
      {"a run across a digit more", {"/dev/ttyS9", "/dev/ttyS10", "/dev/ttyS11"}, "Schnittstellen /dev/ttyS9 bis /dev/ttyS11"},
      {"a name of the model's before the machine's, a run after it",
       {"/home/u/sim.bus", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"},
       "Schnittstellen /home/u/sim.bus, /dev/ttyS0 bis /dev/ttyS2"},
      {"the order given is kept", {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttyS0"},
       "Schnittstellen /dev/ttyS2, /dev/ttyS1, /dev/ttyS0"},
      {"numbers with a leading zero are no run", {"/dev/port08", "/dev/port09", "/dev/port10"},
       "Schnittstellen /dev/port08, /dev/port09, /dev/port10"},
      {"aliases of different adapters",
       {"/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/serial/by-id/usb-FTDI_B-if00-port0",
        "/dev/serial/by-id/usb-FTDI_C-if00-port0"},
       "Schnittstellen /dev/serial/by-id/usb-FTDI_A-if00-port0, /dev/serial/by-id/usb-FTDI_B-if00-port0, "
       "/dev/serial/by-id/usb-FTDI_C-if00-port0"},
  };
  // The failing case is named by its what text.
  for (const Case& c : cases) {
    EXPECT_EQ(PermissionRefusalLines(Refusals(c.ports, "ADVICE")),
              std::vector<std::string>{"Keine Berechtigung für die " + c.names + ": ADVICE."})
        << c.what;
  }
}

TEST(PermissionRefusalLinesTest, GivesOneLineForEachAdviceInTheOrderTheyCome) {
  // GROUP comes first in the input, so its line comes first. /dev/ttyS1 and /dev/ttyS2 still join
  // /dev/ttyS0 in one run although a ROOT port lies between them.
  const std::vector<PermissionRefusal> refusals = {
      {"/dev/ttyS0", 0, "GROUP"}, {"/dev/ttyUSB0", 0, "ROOT"}, {"/dev/ttyS1", 0, "GROUP"},
      {"/dev/ttyS2", 0, "GROUP"}, {"/dev/ttyUSB1", 0, "ROOT"},
  };
  EXPECT_EQ(PermissionRefusalLines(refusals),
            (std::vector<std::string>{"Keine Berechtigung für die Schnittstellen /dev/ttyS0 bis /dev/ttyS2: GROUP.",
                                      "Keine Berechtigung für die Schnittstellen /dev/ttyUSB0, /dev/ttyUSB1: ROOT."}));
  // No refusals give no line at all, not an empty line.
  EXPECT_EQ(PermissionRefusalLines({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace travon
