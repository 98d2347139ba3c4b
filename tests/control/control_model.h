#pragma once
// A model folder for the control program's tests, written by the project's own code: the main
// INI file with its bus sections and live-control sections, the track-network tables and the
// layout bitmap; and the card simulators its interfaces talk to.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/track_network.h"
#include "tests/support/card_simulator.h"
#include "tests/support/simulated_cards.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace travon::test {

// One live-control section: its name and its key lines ("Key=Value").
struct SectionText {
  std::string name;
  std::vector<std::string> keys;
};

class ControlModel {
 public:
  explicit ControlModel(std::string name = "Anlage") : name_(std::move(name)) {}

  std::string IniPath() const { return folder_ / (name_ + ".INI"); }
  const TempFolder& Folder() const { return folder_; }

  // An interface on a device; its cards as (class name, address).
  void AddInterface(const std::string& port, const std::vector<std::pair<std::string, int>>& cards);
  void AddSection(SectionText section) { sections_.push_back(std::move(section)); }
  void AddSections(const std::vector<SectionText>& sections) {
    for (const SectionText& s : sections) sections_.push_back(s);
  }
  // Track sections 1..count with a path and a point each.
  void SetTrackSections(int count) { track_sections_ = count; }
  // A white layout bitmap of that size (none when not set).
  void SetBitmap(int width, int height) {
    bitmap_width_ = width;
    bitmap_height_ = height;
  }
  // A small picture file in the model folder, for the picture control.
  void AddPicture(const std::string& file_name, int width, int height) {
    pictures_.push_back({file_name, {width, height}});
  }
  // Extra lines for the INI, appended as they stand.
  void AddRawLines(const std::string& lines) { raw_ += lines; }

  // Writes every file of the model.
  void Write() const;

 private:
  struct Interface {
    std::string port;
    std::vector<std::pair<std::string, int>> cards;
  };
  std::string name_;
  TempFolder folder_;
  std::vector<Interface> interfaces_;
  std::vector<SectionText> sections_;
  std::vector<std::pair<std::string, std::pair<int, int>>> pictures_;
  std::string raw_;
  int track_sections_ = 0;
  int bitmap_width_ = 0;
  int bitmap_height_ = 0;
};

// The live controls of the test layout, one of every kind: on interface 0 the throttle card
// $0A and the switch card $30, on interface 1 the port card $21.
std::vector<SectionText> EveryKindOfControl();

// A card simulator serving the throttle card $0A and the switch card $30, and one serving the
// port card $21.
struct LayoutSimulators {
  LayoutSimulators();
  CardSimulator first;
  CardSimulator second;
  std::shared_ptr<SimulatedDun01> dun01 = std::make_shared<SimulatedDun01>();
  std::shared_ptr<SimulatedVex02> vex02 = std::make_shared<SimulatedVex02>();
  std::shared_ptr<SimulatedIfcPorts> ports = std::make_shared<SimulatedIfcPorts>();
};

// The test layout on both simulators, with three track sections: the cards of interface 0 on
// the first simulator, interface 1 on the second, one live control of every kind.
void WriteTestLayout(ControlModel& model, LayoutSimulators& sims);

}  // namespace travon::test
