#pragma once
// Models of the four card types for the card simulator: each keeps its own state and answers
// queries and actions the way the card classes expect. Thread-safe: the simulator calls Respond
// on its thread while tests read and change the state.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "simulator/card_simulator.h"

namespace travon::sim {

// Shared frame handling: identification ("?" AA "01"), the request fields, reply building.
class SimulatedCardBase : public SimulatedCard {
 public:
  SimulatedCardBase(std::string type, std::string version);
  std::optional<SimAnswer> Respond(const std::string& request) final;
  std::optional<int> TakeNewAddress() final;

  // Address change: the card answers "!" AA "020000" with "#" AA "02" code "00" and moves to NN
  // on "!" AA "02" code NN, confirming from its new address with "#" NN "02" code NN. A code
  // "00" is no code; a card that does not confirm stays silent on the second request and stays.
  void SetAddressCode(const std::string& code);
  void SetConfirmsAddressChange(bool confirms);

 protected:
  struct Request {
    char kind;            // '!' or '?'
    std::string aa;       // address field as received
    int code;             // CC
    int hh;               // first data byte
    int ll;               // second data byte
    int data;             // hh * 256 + ll
  };
  // The card's own commands; nullopt: the card stays silent. Called with the lock held.
  virtual std::optional<std::string> Handle(const Request& r) = 0;
  // "#" AA CC followed by the data digits.
  static std::string Reply(const Request& r, int code, const std::string& data);

  mutable std::mutex lock_;

 private:
  std::optional<SimAnswer> ChangeAddress(const Request& r);

  std::string type_;
  std::string version_;
  std::string address_code_ = "5A";
  bool confirms_ = true;
  bool code_sent_ = false;
  std::optional<int> new_address_;
};

// Port expansion on the interface card: eight outputs.
class SimulatedIfcPorts : public SimulatedCardBase {
 public:
  SimulatedIfcPorts() : SimulatedCardBase("IFCPORTS", "1") {}
  std::uint16_t Outputs() const;
  void SetOutputs(std::uint16_t value);

 protected:
  std::optional<std::string> Handle(const Request& r) override;

 private:
  std::uint16_t outputs_ = 0;
};

// Sixteen outputs with one pulse duration.
class SimulatedVex01 : public SimulatedCardBase {
 public:
  SimulatedVex01() : SimulatedCardBase("VEX01", "3") {}
  std::uint16_t Outputs() const;
  void SetOutputs(std::uint16_t value);
  int PulseDuration() const;
  int PulseCount(int output) const;

 protected:
  std::optional<std::string> Handle(const Request& r) override;

 private:
  std::uint16_t outputs_ = 0;
  int pulse_ms_ = 250;
  std::array<int, 16> pulses_{};
};

// Type-2 switch card with its settings, dump, save and restore.
class SimulatedVex02 : public SimulatedCardBase {
 public:
  SimulatedVex02();
  std::uint16_t Outputs() const;
  void SetOutputs(std::uint16_t value);
  std::uint16_t Blinking() const;
  std::uint16_t Invertiert() const;
  std::uint16_t Typ1() const;
  std::uint16_t Typ2() const;
  int Timing1(int output) const;
  int Timing2(int output) const;
  void SetSettings(std::uint16_t invertiert, std::uint16_t typ1, std::uint16_t typ2);
  void SetTiming(int output, int t1, int t2);
  int SaveCount() const;
  // Pulses (trigger requests) received for output 0..15.
  int PulseCount(int output) const;

 protected:
  std::optional<std::string> Handle(const Request& r) override;

 private:
  void RestoreDefaults();
  std::uint16_t outputs_ = 0;
  std::uint16_t blinking_ = 0;
  std::uint16_t invertiert_ = 0xFFFF;
  std::uint16_t typ1_ = 0;
  std::uint16_t typ2_ = 0;
  std::array<int, 16> timing1_{};
  std::array<int, 16> timing2_{};
  std::array<int, 16> pulses_{};
  int saves_ = 0;
};

// Throttle card: four throttles, four detectors, eight light barriers.
class SimulatedDun01 : public SimulatedCardBase {
 public:
  SimulatedDun01();
  std::uint8_t Detectors() const;
  void SetDetectors(std::uint8_t bits);
  std::uint8_t LightBarriers() const;
  void SetLightBarriers(std::uint8_t bits);
  // Throttle byte (direction in bits 6..7, speed in bits 0..4) of throttle 1..4.
  int ThrottleByte(int throttle) const;
  // Stop wire code (0, 1, 3) and assigned throttle (1..4) of sensor 1..8.
  int StopCode(int sensor) const;
  int Assignment(int sensor) const;

 protected:
  std::optional<std::string> Handle(const Request& r) override;

 private:
  std::uint8_t detectors_ = 0;
  std::uint8_t barriers_ = 0;
  std::array<int, 4> throttles_{};
  std::array<int, 8> stop_codes_{};
  std::array<int, 8> assignments_{};
};

}  // namespace travon::sim
