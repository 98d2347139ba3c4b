#pragma once
// Throttle card: four throttles, four occupancy detectors and eight light barriers.

#include <array>
#include <cstdint>
#include <string>

#include "bus/base_modul.h"

namespace travon {

// Index 0..2 of a stop wire code (code and 3 among 0, 1, 3); 0 for any other code.
int StopCodeIndex(int code);
bool InRange(int value, int lo, int hi);
// Index 0..2 of "AUS", "BSTOP", "FSTOP" (trimmed, upper case); 0 for any other name.
int LSModeIndex(const std::string& name);
// Button status of the throttle control for a direction code: 1 backward, 3 forward, else 2.
int DirToButtonStatus(int dir);

class TDun01 : public TBaseModul {
 public:
  TDun01(TSer485BusMaster* bus_master, int address);

  std::uint16_t LS = 0;
  std::array<std::uint8_t, 8> SensorStop{};
  std::uint8_t SensorInputMask = 0;
  std::array<std::uint8_t, 8> SenZuord{};
  std::uint8_t GBM = 0;
  std::array<std::uint8_t, 4> Speed{};
  std::array<std::uint8_t, 4> Dir{};
  TNotifyEvent OnSpeedChanged;
  TNotifyEvent OnGBMChanged;
  TNotifyEvent OnLSChanged;
  TNotifyEvent OnSettingsChanged;

  // Requests (indexes 0-based). Values that do not fit the wire are refused and reported.
  void RequestGBM();
  void RequestSensors();
  void SendSpeed(int i);
  void SetSpeedDir(int i, int speed, int dir);
  void SendSensorStop(int i, int mode);
  void RequestSensorStop(int i);
  void RequestSensorAssignment(int i);
  void SetSenZuord(int i, int throttle);

  // State (numbers 1-based).
  void SetSpeed(int fr_nr, int fahrstufe);
  int GetSpeed(int fr_nr) const;
  int GetSpeedStep(int i) const;
  int GetDir(int i) const;
  int GetSenZuord(int i) const;
  void SetSensorStop(int sen_nr, int event_nr);
  int GetSensorStop(int sen_nr) const;
  int GetGBM(int gbm_nr) const;
  int GetSensor(int sen_nr) const;

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  std::string GetCommandList() override;
  std::string ClassName() const override { return "TDun01"; }

 private:
  void Fire(const TNotifyEvent& event);
 protected:
  void CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) override;
};

}  // namespace travon
