/*
 * Drives one bus card with four throttles, four GBM bits and eight LS bits by queuing text
 * requests built from a kind character, a code and a two-byte hex payload. Setters store values in
 * the Speed, Dir, SensorStop and SenZuord arrays and queue a write; HandleReply parses each reply
 * by code and updates the same arrays and bit fields, firing the matching event and then DoChange
 * when anything changed. SetActive queues a full read-back, and CardTextCommand maps text commands
 * onto the setters and getters after range checks.
 */
#include "bus/dun01.h"

#include <cstdlib>
#include <stdexcept>
#include <type_traits>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"
#include "core/error_channel.h"

namespace travon {

namespace {
// Indexed by the stop mode 0..2 that SendSensorStop sends; StopCodeIndex maps a reply code back to
// that index.
constexpr int kStopCodes[3] = {0x00, 0x01, 0x03};
}

// Only the low two bits count: 0x07 masks to 3 and gives index 2, while 0x02 matches nothing and
// gives 0, the same as code 0.
int StopCodeIndex(int code) {
  for (int i = 0; i < 3; ++i)
    if (kStopCodes[i] == (code & 3)) return i;
  return 0;
}

bool InRange(int value, int lo, int hi) { return lo <= value && value <= hi; }

int LSModeIndex(const std::string& name) {
  const std::string key = UpperCaseAscii(Trim(name));
  if (key == "BSTOP") return 1;
  if (key == "FSTOP") return 2;
  return 0;
}

// Only 1 and 3 pass through; every other direction, 0 and 2 included, becomes 2.
int DirToButtonStatus(int dir) {
  if (dir == 1) return 1;
  if (dir == 3) return 3;
  return 2;
}

TDun01::TDun01(TSer485BusMaster* bus_master, int address) : TBaseModul(bus_master, address) {
  Description = "4 fach Fahrreglerkarte, 4 GBMs4 und 8 Lichtschr. an Serial/RS485";
  // Code 0x12 answers with all LS bits in hh and all GBM bits in ll, which HandleReply takes in
  // one step.
  AddPollCommand(Request('?', 0x12, "0000"), true);
}

void TDun01::RequestGBM() {
  if (Active) Enqueue(Request('?', 0x10, "0000"));
}

void TDun01::RequestSensors() {
  if (Active) Enqueue(Request('?', 0x11, "0000"));
}

void TDun01::SendSpeed(int i) {
  if (!Active || !InRange(i, 0, 3)) return;
  const auto k = static_cast<std::size_t>(i);
  // The second byte holds direction in bits 6–7 and speed in bits 0–4; index 2 with Dir 3 and
  // Speed 10 sends Hex2(3) and Hex2(202).
  Enqueue(Request('!', 0x20, Hex2(i + 1) + Hex2(Dir[k] * 64 + Speed[k])));
}

// Queues even when the module is not Active, unlike SendSpeed; speed is masked to five bits, so 33
// is stored and sent as 1.
void TDun01::SetSpeedDir(int i, int speed, int dir) {
  if (!CheckRange(i, 0, 3, "SetSpeedDir") || !CheckRange(dir, 0, 3, "SetSpeedDir")) return;
  const auto k = static_cast<std::size_t>(i);
  Speed[k] = static_cast<std::uint8_t>(speed & 31);
  Dir[k] = static_cast<std::uint8_t>(dir);
  Enqueue(Request('!', 0x20, Hex2(i + 1) + Hex2(dir * 64 + (speed & 31))));
}

void TDun01::SendSensorStop(int i, int mode) {
  if (!Active || !CheckRange(i, 0, 7, "SendSensorStop") || !CheckRange(mode, 0, 2, "SendSensorStop")) return;
  // mode indexes kStopCodes, so mode 2 sends code 0x03.
  Enqueue(Request('!', 0x52, Hex2(i + 1) + Hex2(kStopCodes[mode])));
}

void TDun01::RequestSensorStop(int i) {
  if (!Active || !CheckRange(i, 0, 7, "RequestSensorStop")) return;
  Enqueue(Request('?', 0x52, Hex2(i + 1) + "00"));
}

// Not gated on Active, unlike RequestSensorStop.
void TDun01::RequestSensorAssignment(int i) {
  if (!CheckRange(i, 0, 7, "RequestSensorAssignment")) return;
  Enqueue(Request('?', 0x53, Hex2(i + 1) + "00"));
}

void TDun01::SetSenZuord(int i, int throttle) {
  if (!CheckRange(i, 0, 7, "SetSenZuord") || !CheckRange(throttle, 0, 3, "SetSenZuord")) return;
  // Throttles 0..3 go out as 1..4, the only values a 0x53 reply may carry to be stored.
  Enqueue(Request('!', 0x53, Hex2(i + 1) + Hex2(throttle + 1)));
}

// A throttle number outside 1..4 returns silently; the magnitude goes to Speed and the sign to Dir
// (3 for zero or forward, 1 for reverse), so -5 stores Speed 5, Dir 1. DoChange runs before the
// request is queued.
void TDun01::SetSpeed(int fr_nr, int fahrstufe) {
  if (!InRange(fr_nr, 1, 4)) return;
  if (!CheckRange(fahrstufe, -31, 31, "SetSpeed")) return;
  const auto k = static_cast<std::size_t>(fr_nr - 1);
  Speed[k] = static_cast<std::uint8_t>(std::abs(fahrstufe));
  Dir[k] = fahrstufe >= 0 ? 3 : 1;
  DoChange();
  SendSpeed(fr_nr - 1);
}

int TDun01::GetSpeed(int fr_nr) const {
  if (!InRange(fr_nr, 1, 4)) return 0;
  const auto k = static_cast<std::size_t>(fr_nr - 1);
  // Dir 2 or 3 gives the speed as positive, Dir 1 as negative, Dir 0 gives 0 whatever speed is
  // stored.
  if ((Dir[k] & 2) != 0) return Speed[k];
  if (Dir[k] == 1) return -Speed[k];
  return 0;
}

int TDun01::GetSpeedStep(int i) const { return InRange(i, 0, 3) ? Speed[static_cast<std::size_t>(i)] : 0; }
int TDun01::GetDir(int i) const { return InRange(i, 0, 3) ? Dir[static_cast<std::size_t>(i)] : 0; }
int TDun01::GetSenZuord(int i) const { return InRange(i, 0, 7) ? SenZuord[static_cast<std::size_t>(i)] : 0; }

void TDun01::SetSensorStop(int sen_nr, int event_nr) {
  if (!InRange(sen_nr, 1, 8) || !InRange(event_nr, 0, 2)) return;
  DoChange();
  SendSensorStop(sen_nr - 1, event_nr);
}

int TDun01::GetSensorStop(int sen_nr) const {
  return InRange(sen_nr, 1, 8) ? SensorStop[static_cast<std::size_t>(sen_nr - 1)] : 0;
}

int TDun01::GetGBM(int gbm_nr) const { return InRange(gbm_nr, 1, 4) && BitIsOn(GBM, gbm_nr - 1) ? 1 : 0; }

// Inverted: a clear LS bit reads as 1.
int TDun01::GetSensor(int sen_nr) const { return InRange(sen_nr, 1, 8) && !BitIsOn(LS, sen_nr - 1) ? 1 : 0; }

void TDun01::SetActive(bool value) {
  TBaseModul::SetActive(value);
  // Queues 18 requests after activation: GBM, sensors, then assignment and stop for each of the
  // eight sensors.
  if (!Active) return;
  RequestGBM();
  RequestSensors();
  for (int i = 0; i < 8; ++i) RequestSensorAssignment(i);
  for (int i = 0; i < 8; ++i) RequestSensorStop(i);
}

std::string TDun01::GetInfo() {
  return "ClassName=" + ClassName() + kCrLf + GetBaseInfo() + kCrLf + "SensorInputMask=" + IntToStr(SensorInputMask) +
         kCrLf + "SenZuords=" + JoinDecimal(SenZuord);
}

void TDun01::Fire(const TNotifyEvent& event) {
  if (event) event(this);
}

void TDun01::HandleReply(const std::string& request, const std::string& reply) {
  TBaseModul::HandleReply(request, reply);
  TDataReply data;
  if (!ParseDataReply(reply, data)) return;
  const int cc = data.Code;
  const int hh = data.HH;
  const int ll = data.LL;
  bool changed = false;

  // Sets one bit (number 1..count) or the whole byte (number 0); fires the event on a change.
  auto take_bits = [&](auto& field, int count, const TNotifyEvent& event) {
    const auto before = field;
    // hh 0 replaces the whole field with ll; hh 3 with ll 0 turns 0x0F into 0x0B; hh above count
    // leaves the field as it was.
    if (hh == 0)
      field = static_cast<std::remove_reference_t<decltype(field)>>(ll);
    else if (InRange(hh, 1, count))
      field = static_cast<std::remove_reference_t<decltype(field)>>(ll != 0 ? BitOn(field, hh - 1)
                                                                           : BitOff(field, hh - 1));
    if (field != before) {
      Fire(event);
      changed = true;
    }
  };
  // Applies a change to throttle hh (1..4) or all throttles (0).
  auto take_throttles = [&](auto apply) {
    // Numbers from 5 up are reported and change nothing.
    if (hh > 4) {
      ShowError("ERROR TDun01.HandleReply: Fahrregler-Nummer " + IntToStr(hh) + " außerhalb des Bereichs.", mkError);
      return;
    }
    // Comparing whole copies fires OnSpeedChanged once, however many throttles changed.
    const auto speed_before = Speed;
    const auto dir_before = Dir;
    for (std::size_t k = 0; k < 4; ++k)
      if (hh == 0 || static_cast<int>(k) == hh - 1) apply(k);
    if (Speed != speed_before || Dir != dir_before) {
      Fire(OnSpeedChanged);
      changed = true;
    }
  };
  // Notifies a settings-like change: the event when assigned, else OnChange.
  auto notify_or_change = [&](const TNotifyEvent& event) {
    // An assigned event takes the place of DoChange for this change; only a missing event sets
    // changed.
    if (event)
      event(this);
    else
      changed = true;
  };

  switch (cc) {
    case 0x10:
      take_bits(GBM, 4, OnGBMChanged);
      break;
    case 0x11:
      take_bits(LS, 8, OnLSChanged);
      break;
    case 0x12: {
      const std::uint16_t ls_before = LS;
      const std::uint8_t gbm_before = GBM;
      // Both fields are replaced at once, and both events can fire for one reply.
      LS = static_cast<std::uint16_t>(hh);
      GBM = static_cast<std::uint8_t>(ll);
      if (LS != ls_before) notify_or_change(OnLSChanged);
      if (GBM != gbm_before) notify_or_change(OnGBMChanged);
      break;
    }
    case 0x20:
      take_throttles([&](std::size_t k) {
        Speed[k] = static_cast<std::uint8_t>(ll & 31);
        // Mirrors the byte SendSpeed builds: speed from bits 0–4, direction from bits 6–7.
        Dir[k] = static_cast<std::uint8_t>(ll >> 6);
      });
      break;
    case 0x21:
      take_throttles([&](std::size_t k) { Speed[k] = static_cast<std::uint8_t>(ll & 31); });
      break;
    case 0x22:
      // Only bit 7 is read, so Dir becomes 2 or 0 and GetSpeed then reports the speed as positive
      // or as 0.
      take_throttles([&](std::size_t k) { Dir[k] = (ll & 0x80) != 0 ? 2 : 0; });
      break;
    case 0x52:
      if (InRange(hh, 1, 8)) {
        auto& slot = SensorStop[static_cast<std::size_t>(hh - 1)];
        // A reply of 0x03 stores index 2, the same value GetSensorStop returns.
        const auto index = static_cast<std::uint8_t>(StopCodeIndex(ll));
        if (slot != index) {
          slot = index;
          notify_or_change(OnLSChanged);
        }
      }
      break;
    case 0x53:
      // Assignments outside 1..4 are ignored.
      if (InRange(hh, 1, 8) && InRange(ll, 1, 4)) {
        auto& slot = SenZuord[static_cast<std::size_t>(hh - 1)];
        if (slot != ll) {
          slot = static_cast<std::uint8_t>(ll);
          notify_or_change(OnSettingsChanged);
        }
      }
      break;
    case 0x54:
      if (SensorInputMask != ll) {
        SensorInputMask = static_cast<std::uint8_t>(ll);
        notify_or_change(OnSettingsChanged);
      }
      break;
    default:
      break;
  }
  // DoChange runs at most once per reply, after all events.
  if (changed) DoChange();
}

void TDun01::CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) {
  auto require = [](bool ok, const char* message = "Parameters out of Range.") {
    if (!ok) throw std::runtime_error(message);
  };
  // A number too large for its argument is out of range like any other value.
  const auto p = [&](const char* message = "Parameters out of Range.") {
    return NumberArgument(tokens[3], 0, message);
  };
  // An empty fifth token counts as 0, so !Fahrstufe without a value sets speed 0.
  const auto v = [&] { return tokens[4].empty() ? 0 : NumberArgument(tokens[4], 0, "Parameters out of Range."); };
  if (name == "!FAHRSTUFE") {
    const int fr = p();
    const int speed = v();
    // Checking here makes bad values throw instead of reaching SetSpeed, which would return
    // silently.
    require(InRange(fr, 1, 4) && InRange(speed, -31, 31));
    SetSpeed(fr, speed);
  } else if (name == "?FAHRSTUFE") {
    const int fr = p();
    require(InRange(fr, 1, 4));
    answer = IntToStr(GetSpeed(fr));
  } else if (name == "?GBM") {
    const int gbm = p("Paramters out of Range.");
    require(InRange(gbm, 1, 4), "Paramters out of Range.");
    answer = IntToStr(GetGBM(gbm));
  } else if (name == "?SENSOR") {
    const int sensor = p();
    require(InRange(sensor, 1, 8));
    answer = IntToStr(GetSensor(sensor));
  } else if (name == "!SENSORSTOP") {
    const int sensor = p();
    const int event = v();
    require(InRange(sensor, 1, 8) && InRange(event, 0, 2));
    SetSensorStop(sensor, event);
  } else if (name == "?SENSORSTOP") {
    const int sensor = p();
    require(InRange(sensor, 1, 8));
    answer = IntToStr(GetSensorStop(sensor));
  } else {
    // Names other than these six throw; the caller gets no answer text.
    throw std::runtime_error("Unknown Command.");
  }
}

std::string TDun01::GetCommandList() {
  std::string text = TBaseModul::GetCommandList();
  // Each line is preceded by kCrLf and appended after the base class list.
  for (const char* line : {"!Fahrstufe(Ifc,Ma,FrNr,Fahrstufe)", "?Fahrstufe(Ifc,Ma,FrNr)", "?GBM(Ifc,Ma,GBMNr)",
                           "?Sensor(Ifc,Ma,SenNr)", "!SensorSTOP(Ifc,Ma,SenNr,EventNr)", "?SensorSTOP(Ifc,Ma,SenNr)"})
    text += std::string(kCrLf) + line;
  return text;
}

}  // namespace travon
