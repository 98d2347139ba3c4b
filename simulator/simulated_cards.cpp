/*
 * Simulated bus cards answer nine-character request frames with reply text and keep card state
 * that tests can read and set. Respond parses a frame into a Request and answers the
 * identification query itself. It also runs the two-step address change and passes every other
 * frame to the subclass Handle, which runs with lock_ held and returns reply data, or nothing for
 * silence. Every accessor takes the same lock. Replies are built as '#', the received address
 * text, two hex code digits and the data.
 */
#include "simulator/simulated_cards.h"

#include <cstdio>
#include <utility>

#include "bus/vex02.h"

namespace travon::sim {

namespace {

// Formats value as uppercase hex, zero-padded to digits: Hex(54, 2) gives "36" and Hex(1, 4) gives
// "0001". Larger values are not cut down to digits.
std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Value of two hexadecimal characters, -1 when they are not.
int HexByte(const std::string& text, std::size_t at) {
  if (at + 2 > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + 2; ++i) {
    const char c = text[i];
    int digit;
    // Only uppercase letters count, so "5a" yields -1.
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return -1;
    // For example "5A" gives 5, then 5 * 16 + 10 = 90.
    value = value * 16 + digit;
  }
  return value;
}

std::uint16_t SetBit(std::uint16_t word, int bit, bool on) {
  // For example SetBit(0x0001, 3, true) gives 0x0009; with on false, bit 3 is cleared and the
  // other bits are kept.
  return static_cast<std::uint16_t>(on ? word | (1u << bit) : word & ~(1u << bit));
}

}  // namespace

SimulatedCardBase::SimulatedCardBase(std::string type, std::string version)
    : type_(std::move(type)), version_(std::move(version)) {}

std::optional<SimAnswer> SimulatedCardBase::Respond(const std::string& request) {
  // A request is "!" or "?", AA, CC and four data digits.
  if (request.size() != 9 || (request[0] != '!' && request[0] != '?')) return std::nullopt;
  // The address field stays text and is never checked, so replies echo whatever two characters
  // came in. Code, hh and ll are parsed from the three digit pairs after it.
  Request r{request[0], request.substr(1, 2), HexByte(request, 3), HexByte(request, 5), HexByte(request, 7), 0};
  if (r.code < 0 || r.hh < 0 || r.ll < 0) return std::nullopt;
  r.data = r.hh * 256 + r.ll;
  // Answered before the lock is taken and for any data digits; for example "?21010000" to a VEX02
  // card gives "#2101[VEX02.2]".
  if (r.kind == '?' && r.code == 0x01) return SimAnswer::Reply("#" + r.aa + "01[" + type_ + "." + version_ + "]");
  const std::lock_guard guard(lock_);
  // Address changes never reach Handle, but a '?' with code 02 does.
  if (r.kind == '!' && r.code == 0x02) return ChangeAddress(r);
  std::optional<std::string> reply = Handle(r);
  if (!reply) return std::nullopt;
  return SimAnswer::Reply(*reply);
}

std::optional<SimAnswer> SimulatedCardBase::ChangeAddress(const Request& r) {
  // First step, with data 0000, shows the code: with code "5A", "!21020000" gets "#21025A00" and
  // arms the second step.
  if (r.data == 0) {
    // A code of "00" never arms the second step, so such a card answers the first step but stays
    // silent on every second one.
    code_sent_ = address_code_ != "00";
    return SimAnswer::Reply("#" + r.aa + "02" + address_code_ + "00");
  }
  // The second step needs the armed flag, hh printed as two hex digits equal to the code,
  // confirmation on, and a new address of at least 1. Otherwise the card is silent and the flag
  // stays as it was.
  if (!code_sent_ || Hex(r.hh, 2) != address_code_ || !confirms_ || r.ll < 1) return std::nullopt;
  code_sent_ = false;
  new_address_ = r.ll;
  // For example "!21025A36" stores 54 and replies "#36025A36" from the new address.
  return SimAnswer::Reply("#" + Hex(r.ll, 2) + "02" + address_code_ + Hex(r.ll, 2));
}

std::optional<int> SimulatedCardBase::TakeNewAddress() {
  const std::lock_guard guard(lock_);
  // Hands out a pending address once and clears it, so each change is reported a single time.
  return std::exchange(new_address_, std::nullopt);
}

void SimulatedCardBase::SetAddressCode(const std::string& code) {
  const std::lock_guard guard(lock_);
  address_code_ = code;
}

void SimulatedCardBase::SetConfirmsAddressChange(bool confirms) {
  const std::lock_guard guard(lock_);
  confirms_ = confirms;
}

std::string SimulatedCardBase::Reply(const Request& r, int code, const std::string& data) {
  return "#" + r.aa + Hex(code, 2) + data;
}

// --- port expansion ---

std::uint16_t SimulatedIfcPorts::Outputs() const {
  const std::lock_guard guard(lock_);
  return outputs_;
}

void SimulatedIfcPorts::SetOutputs(std::uint16_t value) {
  const std::lock_guard guard(lock_);
  // Only the low eight bits are kept.
  outputs_ = static_cast<std::uint16_t>(value & 0xFF);
}

std::optional<std::string> SimulatedIfcPorts::Handle(const Request& r) {
  if (r.kind == '!' && r.code >= 0x10 && r.code <= 0x17) {
    // Any ll other than 1 switches the output off.
    outputs_ = SetBit(outputs_, r.code - 0x10, r.ll == 1);
    return Reply(r, r.code, Hex(r.ll, 4));
  }
  if (r.kind == '?' && r.code == 0x20) return Reply(r, 0x20, Hex(outputs_, 4));
  return std::nullopt;
}

// --- Vex01 ---

std::uint16_t SimulatedVex01::Outputs() const {
  const std::lock_guard guard(lock_);
  return outputs_;
}

void SimulatedVex01::SetOutputs(std::uint16_t value) {
  const std::lock_guard guard(lock_);
  outputs_ = value;
}

int SimulatedVex01::PulseDuration() const {
  const std::lock_guard guard(lock_);
  return pulse_ms_;
}

int SimulatedVex01::PulseCount(int output) const {
  const std::lock_guard guard(lock_);
  return pulses_.at(static_cast<std::size_t>(output));
}

std::optional<std::string> SimulatedVex01::Handle(const Request& r) {
  if (r.kind == '!' && r.code >= 0x10 && r.code <= 0x1F) {
    outputs_ = SetBit(outputs_, r.code - 0x10, r.ll == 1);
    return Reply(r, r.code, Hex(r.ll, 4));
  }
  if (r.kind == '!' && r.code >= 0x30 && r.code <= 0x3F) {
    // Pulse codes only count, per output code - 0x30, and leave outputs_ unchanged.
    ++pulses_[static_cast<std::size_t>(r.code - 0x30)];  // the pulse ends by itself
    return Reply(r, r.code, "0001");
  }
  if (r.kind == '?' && r.code == 0x20) return Reply(r, 0x20, Hex(outputs_, 4));
  // Code 50 answers either kind. '!' first sets the duration from all four data digits:
  // "!21500190" stores 400 and replies "#21500190".
  if (r.code == 0x50) {
    if (r.kind == '!') pulse_ms_ = r.data;
    return Reply(r, 0x50, Hex(pulse_ms_, 4));
  }
  return std::nullopt;
}

// --- Vex02 ---

SimulatedVex02::SimulatedVex02() : SimulatedCardBase("VEX02", "2") { RestoreDefaults(); }

// Resets only settings and timings; outputs, blinking, pulse counts and save counts stay. It runs
// from the constructor and, with the lock held, from the restore command.
void SimulatedVex02::RestoreDefaults() {
  invertiert_ = 0xFFFF;
  typ1_ = 0;
  typ2_ = 0;
  timing1_.fill(3);
  timing2_.fill(8);
}

std::uint16_t SimulatedVex02::Outputs() const {
  const std::lock_guard guard(lock_);
  return outputs_;
}

void SimulatedVex02::SetOutputs(std::uint16_t value) {
  const std::lock_guard guard(lock_);
  outputs_ = value;
}

std::uint16_t SimulatedVex02::Blinking() const {
  const std::lock_guard guard(lock_);
  return blinking_;
}

std::uint16_t SimulatedVex02::Invertiert() const {
  const std::lock_guard guard(lock_);
  return invertiert_;
}

std::uint16_t SimulatedVex02::Typ1() const {
  const std::lock_guard guard(lock_);
  return typ1_;
}

std::uint16_t SimulatedVex02::Typ2() const {
  const std::lock_guard guard(lock_);
  return typ2_;
}

int SimulatedVex02::Timing1(int output) const {
  const std::lock_guard guard(lock_);
  return timing1_.at(static_cast<std::size_t>(output));
}

int SimulatedVex02::Timing2(int output) const {
  const std::lock_guard guard(lock_);
  return timing2_.at(static_cast<std::size_t>(output));
}

void SimulatedVex02::SetSettings(std::uint16_t invertiert, std::uint16_t typ1, std::uint16_t typ2) {
  const std::lock_guard guard(lock_);
  invertiert_ = invertiert;
  typ1_ = typ1;
  typ2_ = typ2;
}

void SimulatedVex02::SetTiming(int output, int t1, int t2) {
  const std::lock_guard guard(lock_);
  timing1_.at(static_cast<std::size_t>(output)) = t1;
  timing2_.at(static_cast<std::size_t>(output)) = t2;
}

int SimulatedVex02::SaveCount() const {
  const std::lock_guard guard(lock_);
  return saves_;
}

int SimulatedVex02::PulseCount(int output) const {
  const std::lock_guard guard(lock_);
  return pulses_.at(static_cast<std::size_t>(output));
}

std::optional<std::string> SimulatedVex02::Handle(const Request& r) {
  const int code = r.code;
  // The dump holds six items, then sixteen timing1 and sixteen timing2 values.
  if (r.kind == '?' && code == 0x03 && r.data == 0) {
    // Settings dump: the frame, then blank-separated items (2 and 6 are not settings).
    std::string dump = Reply(r, 0x03, "0000");
    for (const std::string& item : {Hex(outputs_, 4), Hex(blinking_, 4), Hex(invertiert_, 4), Hex(typ1_, 4),
                                    Hex(typ2_, 4), std::string("00")})
      dump += " " + item;
    for (int t : timing1_) dump += " " + Hex(t, 2);
    for (int t : timing2_) dump += " " + Hex(t, 2);
    return dump;
  }
  // Restore and save act only when all four data digits equal their constant. Other data falls
  // through to silence.
  if (r.kind == '!' && code == 0x03 && r.data == kVex02RestoreConfirmation) {
    RestoreDefaults();
    return Reply(r, 0x03, Hex(r.data, 4));
  }
  if (r.kind == '!' && code == 0x04 && r.data == kVex02SaveConfirmation) {
    ++saves_;
    return Reply(r, 0x04, Hex(r.data, 4));
  }
  // Past here only '!' requests and the '?' read of code 20 are handled, so for example '?' with
  // code 0A is silent.
  if (r.kind != '!' && code != 0x20) return std::nullopt;
  // Code 0A writes invertiert_, 0B writes typ1_ and 0C writes typ2_ from all four digits;
  // "!210B00FF" sets typ1_ to 0x00FF.
  if (code >= 0x0A && code <= 0x0C) {
    (code == 0x0A ? invertiert_ : code == 0x0B ? typ1_ : typ2_) = static_cast<std::uint16_t>(r.data);
    return Reply(r, code, Hex(r.data, 4));
  }
  if (code >= 0x10 && code <= 0x1F) {
    outputs_ = SetBit(outputs_, code - 0x10, r.ll == 1);
    return Reply(r, code, Hex(r.ll, 4));
  }
  if (code == 0x20) {
    // '!' replaces all sixteen outputs at once, and both kinds reply with the current word.
    if (r.kind == '!') outputs_ = static_cast<std::uint16_t>(r.data);
    return Reply(r, 0x20, Hex(outputs_, 4));
  }
  if (code >= 0x30 && code <= 0x3F) {
    ++pulses_[static_cast<std::size_t>(code - 0x30)];  // the pulse ends by itself
    return Reply(r, code, "0001");
  }
  if (code >= 0x40 && code <= 0x4F) {
    blinking_ = SetBit(blinking_, code - 0x40, r.ll == 1);
    return Reply(r, code, Hex(r.ll, 4));
  }
  if (code >= 0x70 && code <= 0x7F) {
    const int offset = code - 0x70;
    // hh selects bits and ll gives their values, both shifted by code - 0x70. For code 74, hh 0F
    // and ll 05, the mask is 0xF0 and the bits are 0x50, so outputs 4..7 become 0101 and the rest
    // stay. Bits shifted past bit 15 are lost in the cast.
    const unsigned mask = static_cast<unsigned>(r.hh) << offset;
    const unsigned bits = (static_cast<unsigned>(r.ll) << offset) & mask;
    outputs_ = static_cast<std::uint16_t>((outputs_ & ~mask) | bits);
    return Reply(r, code, Hex(outputs_, 4));
  }
  if (code >= 0x80 && code <= 0x8F) {
    const auto i = static_cast<std::size_t>(code - 0x80);
    // hh goes to timing1 and ll goes to timing2 of output code - 0x80.
    timing1_[i] = r.hh;
    timing2_[i] = r.ll;
    return Reply(r, code, Hex(r.data, 4));
  }
  return std::nullopt;
}

// --- Dun01 ---

SimulatedDun01::SimulatedDun01() : SimulatedCardBase("DUN01", "12") {
  // Sensors 1..8 start on throttles 1, 2, 3, 4, 1, 2, 3, 4.
  for (std::size_t i = 0; i < assignments_.size(); ++i) assignments_[i] = static_cast<int>(i % 4) + 1;
}

std::uint8_t SimulatedDun01::Detectors() const {
  const std::lock_guard guard(lock_);
  return detectors_;
}

void SimulatedDun01::SetDetectors(std::uint8_t bits) {
  const std::lock_guard guard(lock_);
  // The high nibble is dropped, leaving four detector bits.
  detectors_ = static_cast<std::uint8_t>(bits & 0x0F);
}

std::uint8_t SimulatedDun01::LightBarriers() const {
  const std::lock_guard guard(lock_);
  return barriers_;
}

void SimulatedDun01::SetLightBarriers(std::uint8_t bits) {
  const std::lock_guard guard(lock_);
  barriers_ = bits;
}

int SimulatedDun01::ThrottleByte(int throttle) const {
  const std::lock_guard guard(lock_);
  // Numbering starts at 1; 0 wraps to a huge index and at throws, as it does past the end.
  return throttles_.at(static_cast<std::size_t>(throttle - 1));
}

int SimulatedDun01::StopCode(int sensor) const {
  const std::lock_guard guard(lock_);
  return stop_codes_.at(static_cast<std::size_t>(sensor - 1));
}

int SimulatedDun01::Assignment(int sensor) const {
  const std::lock_guard guard(lock_);
  return assignments_.at(static_cast<std::size_t>(sensor - 1));
}

std::optional<std::string> SimulatedDun01::Handle(const Request& r) {
  // Only codes 52 and 53 use this check.
  const bool sensor = r.hh >= 1 && r.hh <= 8;
  switch (r.code) {
    case 0x10:
      return r.kind == '?' ? std::optional(Reply(r, 0x10, "00" + Hex(detectors_, 2))) : std::nullopt;
    case 0x11:
      return r.kind == '?' ? std::optional(Reply(r, 0x11, "00" + Hex(barriers_, 2))) : std::nullopt;
    case 0x12:
      // Barriers form the high byte and detectors the low byte: barriers 0x81 with detectors 0x05
      // give "8105".
      return r.kind == '?' ? std::optional(Reply(r, 0x12, Hex(barriers_, 2) + Hex(detectors_, 2))) : std::nullopt;
    case 0x20:
      // hh 0 sets all four throttles, 1..4 sets one, and above 4 is silent, as is '?'.
      if (r.kind != '!' || r.hh > 4) return std::nullopt;
      for (std::size_t i = 0; i < throttles_.size(); ++i)
        if (r.hh == 0 || static_cast<int>(i) == r.hh - 1) throttles_[i] = r.ll & 0xDF;
      // Bit 5 of ll is cleared before storing and echoing, so FF becomes DF.
      return Reply(r, 0x20, Hex(r.hh, 2) + Hex(r.ll & 0xDF, 2));
    case 0x52:
      if (!sensor) return std::nullopt;
      if (r.kind == '!') {
        // Stop codes other than 0, 1 and 3 are silent and change nothing.
        if (r.ll != 0 && r.ll != 1 && r.ll != 3) return std::nullopt;
        stop_codes_[static_cast<std::size_t>(r.hh - 1)] = r.ll;
      }
      // Both kinds reply with the sensor and its current value, so '?' reads it.
      return Reply(r, 0x52, Hex(r.hh, 2) + Hex(stop_codes_[static_cast<std::size_t>(r.hh - 1)], 2));
    case 0x53:
      if (!sensor) return std::nullopt;
      if (r.kind == '!') {
        // Assignments outside 1..4 are refused with silence.
        if (r.ll < 1 || r.ll > 4) return std::nullopt;
        assignments_[static_cast<std::size_t>(r.hh - 1)] = r.ll;
      }
      return Reply(r, 0x53, Hex(r.hh, 2) + Hex(assignments_[static_cast<std::size_t>(r.hh - 1)], 2));
    default:
      return std::nullopt;
  }
}

}  // namespace travon::sim
