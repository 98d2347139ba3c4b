#pragma once
// Type-2 turnout and signal card: sixteen outputs switched, pulsed, blinking or set in groups,
// plus settings kept in the card's memory (inversion mask, two flag words, two timings per output).

#include <array>
#include <cstdint>

#include "bus/base_modul.h"

namespace travon {

// Data of the save request (code $04) and the restore request (code $03); the card repeats
// them in its acknowledgement.
inline constexpr int kVex02SaveConfirmation = 0x5AA5;
inline constexpr int kVex02RestoreConfirmation = 0xA55A;

class TVex02 : public TBaseModul {
 public:
  TVex02(TSer485BusMaster* bus_master, int address);

  std::uint16_t Ports = 0;
  std::uint16_t Invertiert = 0xFFFF;
  std::uint16_t Typ1 = 0;
  std::uint16_t Typ2 = 0;
  // Timing values in units of 50 ms, 0..255 each.
  std::array<int, 16> TVTrigger1{};
  std::array<int, 16> TVTrigger2{};

  // Control path.
  bool GetPort(int n) const;
  void SetPort(int n, bool on, bool conditional);
  void TogglePort(int n, bool conditional);
  void TriggerPort(int n);
  void BlinkPort(int n, bool on, bool conditional);
  // Throws std::range_error when, with polling off, the masked value does not fit in 16 bits.
  void SetMasked(int offset, int mask, int value, bool conditional);

  // Configuration program.
  void SetPorts(std::uint16_t value);
  void SetInvertiert(std::uint16_t value);
  void SetTyp1(std::uint16_t value);
  void SetTyp2(std::uint16_t value);
  void SendPorts();
  void SendInvertiert();
  void SendTyp1();
  void SendTyp2();
  // Index outside 0..15 throws std::out_of_range; a value outside 0..255 is refused and reported.
  int GetTVTrigger1(int i) const;
  int GetTVTrigger2(int i) const;
  void SetTVTrigger1(int i, int value);
  void SetTVTrigger2(int i, int value);
  void SendPortTiming(int i);
  void LoadAVRDump();
  void SaveDumpToEE();
  void ResetFirmWare();

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  std::string GetCommandList() override;
  std::string ClassName() const override { return "TVex02"; }

 private:
  void SwitchPort(int code_base, int n, bool on, bool conditional);
  void SetWord(std::uint16_t& word, std::uint16_t value, int code);
  void SendWord(int code, std::uint16_t value);
  void SetTiming(std::array<int, 16>& timings, int i, int value, const char* operation);
  // Settings dump; false when an item did not fit its field (reported, no OnChange).
  bool TakeDump(const std::string& reply);
 protected:
  void CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) override;
};

}  // namespace travon
