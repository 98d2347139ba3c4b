/*
 * Reads the signal-timer keys of a model INI file into the object, using the values already held
 * as defaults for missing keys.
 */
#include "dispatcher/signal_timer.h"

#include "core/conversions.h"
#include "core/file_lookup.h"
#include "core/ini_file.h"

namespace travon {

namespace {
const char kSection[] = "SignalTimer";
constexpr int kMinTimer = 10;
}  // namespace

void TSignalTimer::LoadFromIni(const std::string& name) {
  const std::string given = name.empty() ? IniFileName : name;
  if (given.empty()) return;
  const std::string file = ChangeFileExtNoCase(given, ".ini");
  if (!FileExistsNoCase(file)) return;
  try {
    // Stored before reading, so a file that fails to parse is still remembered for a later call
    // without a name.
    IniFileName = file;
    const TMemIniFile ini(file);
    STFileName = ini.ReadString(kSection, "STFileName", STFileName);
    Timer = ini.ReadInteger(kSection, "Timer", Timer);
    // A stored Timer of 5, for example, becomes 10.
    if (Timer < kMinTimer) Timer = kMinTimer;
    Repeater = ini.ReadInteger(kSection, "Repeater", Repeater);
  } catch (...) {
    // A damaged file keeps what was read before the failure.
  }
}

bool TSignalTimer::IsSTFile(const std::string& file_name) const {
  return !file_name.empty() && !STFileName.empty() && SameTextAscii(file_name, STFileName);
}

}  // namespace travon
