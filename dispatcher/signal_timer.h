#pragma once
// Settings of the model INI section "SignalTimer": which timetable file runs as signal timer,
// and its tick interval.

#include <string>

namespace travon {

class TSignalTimer {
 public:
  std::string IniFileName;  // the INI file last read
  std::string STFileName;   // bare file name of the signal-timer timetable
  int Timer = 60;           // tick interval in ms, never below 10 after a read
  int Repeater = 2000;      // stored only

  // Reads the section from the INI file beside name (any extension; '' = IniFileName). A missing
  // file changes nothing; a missing key keeps the value held before; read errors are swallowed.
  void LoadFromIni(const std::string& name = std::string());
  // True when both names are non-empty and equal ignoring case.
  bool IsSTFile(const std::string& file_name) const;
};

}  // namespace travon
