/*
 * Turns card names from the command line or from a model file into card specs and simulated cards.
 * CanonicalCardClass maps every accepted spelling to one class name, and ParseCardSpec and
 * MakeSimulatedCard both rely on it. ReadModelCards loads a model's interface list and copies the
 * class name and address of each card on one interface.
 */
#include "simulator/model_cards.h"

#include <charconv>
#include <filesystem>

#include "bus/base_modul.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"

namespace travon::sim {


std::string CanonicalCardClass(const std::string& class_name) {
  std::string upper = UpperCaseAscii(Trim(class_name));
  // "T" is added when missing, so "dun01" and "TDUN01" both become "TDUN01"; TORB485SP8W and TVEX2
  // are aliases.
  if (upper.rfind("T", 0) != 0) upper = "T" + upper;
  if (upper == "TDUN01") return "TDun01";
  if (upper == "TVEX01") return "TVex01";
  if (upper == "TVEX02" || upper == "TVEX2") return "TVex02";
  if (upper == "TIFCPORTS" || upper == "TORB485SP8W") return "TIFCPorts";
  return {};
}

std::shared_ptr<SimulatedCardBase> MakeSimulatedCard(const std::string& class_name) {
  const std::string name = CanonicalCardClass(class_name);
  if (name == "TDun01") {
    auto card = std::make_shared<SimulatedDun01>();
    // 0xFF: all eight light barriers start out clear.
    card->SetLightBarriers(0xFF);  // a clear light barrier reads as a set bit
    return card;
  }
  if (name == "TVex01") return std::make_shared<SimulatedVex01>();
  if (name == "TVex02") return std::make_shared<SimulatedVex02>();
  if (name == "TIFCPorts") return std::make_shared<SimulatedIfcPorts>();
  return nullptr;
}

int ParseSimNumber(const std::string& text, int max) {
  int base = 10;
  std::size_t skip = 0;
  // "$20" and "0x20" both give 32, and so does "32". "$" or "" gives -1 because nothing is left to
  // parse, "20x" fails because end stops short, and a minus sign fails the value < 0 check.
  if (text.rfind("$", 0) == 0) {
    base = 16;
    skip = 1;
  } else if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    base = 16;
    skip = 2;
  }
  const char* first = text.data() + skip;
  const char* last = text.data() + text.size();
  int value = -1;
  const auto [end, ec] = std::from_chars(first, last, value, base);
  if (first == last || ec != std::errc() || end != last || value < 0 || value > max) return -1;
  return value;
}

std::optional<SimCardSpec> ParseCardSpec(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  // Only the class name is made canonical here, and Trim happens inside CanonicalCardClass;
  // "Dun01:0x20" gives {"TDun01", 32}.
  SimCardSpec named{CanonicalCardClass(text.substr(0, colon)), 0};
  named.Address = ParseSimNumber(Trim(text.substr(colon + 1)), 255);
  if (named.ClassName.empty() || named.Address < 0) return std::nullopt;
  return named;
}

bool ReadModelCards(const std::string& ini_file, int interface_index, std::vector<SimCardSpec>& cards,
                    std::string& error) {
  // Cleared first, so a failed read leaves no cards.
  cards.clear();
  const std::string found = FindFileNoCase(ini_file);
  if (!std::filesystem::is_regular_file(found)) {
    error = "model not found: " + ini_file;
    return false;
  }
  std::string reports;
  TModulsList list;
  bool loaded;
  {
    // What the interface list reports while it reads goes into the simulator's error text.
    const ScopedErrorHook hook(&reports, [&reports](const std::string& msg, std::uint8_t) {
      // Messages are joined with "; "; the hook lasts only for the load inside this block.
      reports += (reports.empty() ? "" : "; ") + msg;
    });
    loaded = list.LoadFromFile(found);
  }
  if (!loaded) {
    // The collected reports say more than the generic text, so they win when present.
    error = reports.empty() ? "model cannot be read: " + found : reports;
    return false;
  }
  TRS485IFC* ifc = list.GetInterface(interface_index);
  if (ifc == nullptr) {
    error = "the model has no interface " + std::to_string(interface_index) + ": " + found;
    return false;
  }
  for (int i = 0; i < ifc->Count(); ++i) {
    const TBaseModul* card = ifc->Items(i);
    // The class name is taken as the card reports it, without passing through CanonicalCardClass.
    cards.push_back({card->ClassName(), card->Address});
  }
  return true;
}

}  // namespace travon::sim
