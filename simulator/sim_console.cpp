/*
 * Keeps the simulated cards with the last snapshot of each and turns typed lines into actions and
 * printable text. AddCard stores an entry with its first snapshot. Changes takes a fresh snapshot
 * of every card, reports each difference from the stored one and then replaces it, so each change
 * is reported once. Execute splits a line into lowercase words and dispatches them. The gbm and ls
 * commands find their throttle card through ThrottleCard and set bits on it. Dynamic casts choose
 * which state of each card is read.
 */
#include "simulator/sim_console.h"

#include <cstdio>
#include <sstream>

#include "simulator/model_cards.h"

namespace travon::sim {

namespace {

// Lowercases ASCII letters only and splits on whitespace: "GBM $20 1 ON" gives gbm, $20, 1, on.
std::vector<std::string> Words(const std::string& line) {
  std::string lower = line;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::istringstream in(lower);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

// Bit 0 comes first: Bits(5, 4, '1', '0') gives "1010".
std::string Bits(int value, int count, char on, char off) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (value >> i) & 1 ? on : off;
  return text;
}

// Every code other than 1 and 3 reads as AUS.
const char* StopName(int code) { return code == 1 ? "BSTOP" : code == 3 ? "FSTOP" : "AUS"; }

}  // namespace

std::string AddressText(int address) {
  char text[8];
  // Masked to one byte: 42 gives "$2A", and 300 gives "$2C".
  std::snprintf(text, sizeof text, "$%02X", address & 0xFF);
  return text;
}

std::string ThrottleText(int byte) {
  // Bits 0-4 are the speed and bits 6-7 the direction; bit 5 is ignored. 0xC5 gives "forward 5",
  // 0x45 gives "backward 5", and directions 0 and 2 give stop.
  const int speed = byte & 0x1F;
  const int dir = (byte >> 6) & 3;
  if (dir == 3) return "forward " + std::to_string(speed);
  if (dir == 1) return "backward " + std::to_string(speed);
  return "stop (" + std::to_string(speed) + ")";
}

void SimConsole::AddCard(int address, const std::string& class_name, std::shared_ptr<SimulatedCardBase> card) {
  entries_.push_back({address, class_name, std::move(card)});
  // Taking the snapshot now means the first Changes reports only what changes after the card was
  // added.
  last_[address] = Take(entries_.back());
}

std::string SimConsole::HelpText() {
  return "Commands (addresses as $20, 0x20 or 32; the address may be left out when there is one throttle card):\n"
         "  gbm [ADDRESS] N [on|off]  occupancy detector N (1-4) of a throttle card; toggles without on/off\n"
         "  ls [ADDRESS] N [on|off]   light barrier N (1-8): on = interrupted (a train is in it); toggles\n"
         "  show                      the cards and their state\n"
         "  help                      this text\n"
         "  quit                      ends the simulator (Ctrl-D too)\n"
         "Changes the programs make (outputs, pulses, throttles, stop modes) are printed as they happen.\n";
}

SimConsole::Snapshot SimConsole::Take(const Entry& e) {
  Snapshot s;
  // The first matching cast decides; a card of none of these types gives an empty snapshot, which
  // never reports a change.
  if (auto* dun = dynamic_cast<SimulatedDun01*>(e.Card.get())) {
    for (int i = 1; i <= 4; ++i) s.Throttles.push_back(dun->ThrottleByte(i));
    for (int i = 1; i <= 8; ++i) s.StopCodes.push_back(dun->StopCode(i));
  } else if (auto* vex2 = dynamic_cast<SimulatedVex02*>(e.Card.get())) {
    s.Outputs = vex2->Outputs();
    for (int i = 0; i < 16; ++i) s.Pulses.push_back(vex2->PulseCount(i));
  } else if (auto* vex1 = dynamic_cast<SimulatedVex01*>(e.Card.get())) {
    s.Outputs = vex1->Outputs();
    for (int i = 0; i < 16; ++i) s.Pulses.push_back(vex1->PulseCount(i));
  } else if (auto* ports = dynamic_cast<SimulatedIfcPorts*>(e.Card.get())) {
    s.Outputs = ports->Outputs();
  }
  return s;
}

std::string SimConsole::Changes() {
  std::string out;
  for (const Entry& e : entries_) {
    const Snapshot now = Take(e);
    Snapshot& before = last_[e.Address];
    const std::string who = e.ClassName + " " + AddressText(e.Address) + ": ";
    for (int bit = 0; bit < 16; ++bit) {
      const bool was = (before.Outputs >> bit) & 1;
      const bool is = (now.Outputs >> bit) & 1;
      if (was != is) out += who + "output " + std::to_string(bit) + " " + OnOff(is) + "\n";
    }
    // A changed count prints one "pulsed" line, however many pulses happened in between.
    for (std::size_t i = 0; i < now.Pulses.size() && i < before.Pulses.size(); ++i)
      if (now.Pulses[i] != before.Pulses[i]) out += who + "output " + std::to_string(i) + " pulsed\n";
    for (std::size_t i = 0; i < now.Throttles.size() && i < before.Throttles.size(); ++i)
      if (now.Throttles[i] != before.Throttles[i])
        out += who + "throttle " + std::to_string(i + 1) + " " + ThrottleText(now.Throttles[i]) + "\n";
    for (std::size_t i = 0; i < now.StopCodes.size() && i < before.StopCodes.size(); ++i)
      if (now.StopCodes[i] != before.StopCodes[i])
        out += who + "light barrier " + std::to_string(i + 1) + " stop mode " + StopName(now.StopCodes[i]) + "\n";
    // Stored so the next call compares against this state.
    before = now;
  }
  return out;
}

std::string SimConsole::ShowText() const {
  std::string out;
  if (entries_.empty()) return "no cards\n";
  for (const Entry& e : entries_) {
    out += e.ClassName + " " + AddressText(e.Address) + ":";
    if (auto* dun = dynamic_cast<SimulatedDun01*>(e.Card.get())) {
      out += " detectors 1-4 " + Bits(dun->Detectors(), 4, '1', '0') + " (1 = occupied)";
      // A light barrier is interrupted while its bit is clear.
      out += ", light barriers 1-8 " + Bits(static_cast<std::uint8_t>(~dun->LightBarriers()), 8, '1', '0') +
             " (1 = interrupted)\n  throttles";
      for (int i = 1; i <= 4; ++i) out += (i > 1 ? ", " : " ") + std::to_string(i) + " " + ThrottleText(dun->ThrottleByte(i));
    } else if (auto* vex2 = dynamic_cast<SimulatedVex02*>(e.Card.get())) {
      out += " outputs 0-15 " + Bits(vex2->Outputs(), 16, '1', '0');
    } else if (auto* vex1 = dynamic_cast<SimulatedVex01*>(e.Card.get())) {
      out += " outputs 0-15 " + Bits(vex1->Outputs(), 16, '1', '0');
    } else if (auto* ports = dynamic_cast<SimulatedIfcPorts*>(e.Card.get())) {
      out += " outputs 0-7 " + Bits(ports->Outputs(), 8, '1', '0');
    }
    out += "\n";
  }
  return out;
}

const SimConsole::Entry* SimConsole::ThrottleCard(const std::string& address, std::string& error) const {
  std::vector<const Entry*> found;
  // An empty address means any throttle card; "$20" wants 32.
  const int wanted = address.empty() ? -1 : ParseSimNumber(address, 255);
  if (!address.empty() && wanted < 0) {
    error = "not an address: " + address + "\n";
    return nullptr;
  }
  for (const Entry& e : entries_)
    if (dynamic_cast<SimulatedDun01*>(e.Card.get()) && (wanted < 0 || e.Address == wanted)) found.push_back(&e);
  // Exactly one match is needed; none or several gives an error text instead.
  if (found.size() == 1) return found.front();
  if (found.empty())
    error = wanted < 0 ? "no throttle card\n" : "no throttle card at " + AddressText(wanted) + "\n";
  else
    error = "several throttle cards: name the address\n";
  return nullptr;
}

std::string SimConsole::SetInput(const std::vector<std::string>& words, bool detector) {
  // words: command, [address], number, [on|off]
  std::vector<std::string> args(words.begin() + 1, words.end());
  std::string state;
  // A trailing on or off is removed first, leaving [ADDRESS] N.
  if (!args.empty() && (args.back() == "on" || args.back() == "off")) {
    state = args.back();
    args.pop_back();
  }
  if (args.empty() || args.size() > 2) return "usage: " + words[0] + " [ADDRESS] N [on|off]\n";
  std::string error;
  // With two words left, the first is the address; with one, it is only the number.
  const Entry* card = ThrottleCard(args.size() == 2 ? args[0] : std::string(), error);
  if (!card) return error;
  const int count = detector ? 4 : 8;
  const int n = ParseSimNumber(args.back(), 255);
  if (n < 1 || n > count)
    return (detector ? "detector" : "light barrier") + std::string(" must be 1 to ") + std::to_string(count) + "\n";
  // ThrottleCard returns only SimulatedDun01 entries, so this cast holds.
  auto& dun = static_cast<SimulatedDun01&>(*card->Card);
  const int bit = n - 1;
  bool on;
  if (detector) {
    const int bits = dun.Detectors();
    // Without on or off the bit toggles: an occupied detector becomes free.
    on = state.empty() ? !((bits >> bit) & 1) : state == "on";
    dun.SetDetectors(static_cast<std::uint8_t>(on ? bits | (1 << bit) : bits & ~(1 << bit)));
    return card->ClassName + " " + AddressText(card->Address) + ": detector " + std::to_string(n) + " " +
           (on ? "occupied" : "free") + "\n";
  }
  const int bits = dun.LightBarriers();
  // Toggle with bits 0xFF and "ls 3": bit 2 is set (clear), so on is true and bit 2 is cleared,
  // giving 0xFB (interrupted).
  on = state.empty() ? ((bits >> bit) & 1) : state == "on";  // interrupted = bit clear
  dun.SetLightBarriers(static_cast<std::uint8_t>(on ? bits & ~(1 << bit) : bits | (1 << bit)));
  return card->ClassName + " " + AddressText(card->Address) + ": light barrier " + std::to_string(n) + " " +
         (on ? "interrupted" : "clear") + "\n";
}

// Empty or blank lines print nothing; quit and exit only set the flag.
std::string SimConsole::Execute(const std::string& line, bool& quit) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return {};
  const std::string verb = words[0];
  if (verb == "help" || verb == "?") return HelpText();
  if (verb == "show") return ShowText();
  if (verb == "quit" || verb == "exit") {
    quit = true;
    return {};
  }
  // gbm and detector, like ls and barrier, are the same command.
  if (verb == "gbm" || verb == "detector") return SetInput(words, true);
  if (verb == "ls" || verb == "barrier") return SetInput(words, false);
  return "unknown command: " + verb + " (type help)\n";
}

}  // namespace travon::sim
