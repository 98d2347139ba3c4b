#pragma once
// Error channel and debug output: ShowError / ShowMsg, the process-wide ErrorHook,
// DebugOut to the optional debug library libWexlog.so (or stderr), developer mode.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace travon {

// Message kinds passed to ShowError and the hook.
enum : std::uint8_t { mkNone = 0, mkError = 1, mkWarning = 2, mkInformation = 3, mkText = 4 };

// A method reference: the receiver identifies who installed it, Method does the work.
struct TErrorHook {
  const void* Receiver = nullptr;
  std::function<void(const std::string& msg, std::uint8_t kind)> Method;
  // Set when its operation part is not empty.
  explicit operator bool() const { return static_cast<bool>(Method); }
};

TErrorHook GetErrorHook();
void SetErrorHook(TErrorHook hook);

// Installs a hook for the lifetime of the object and keeps the one it replaced. On destruction the
// previous hook comes back only while this installation is still the current hook.
class ScopedErrorHook {
 public:
  ScopedErrorHook(const void* receiver, std::function<void(const std::string&, std::uint8_t)> method);
  ~ScopedErrorHook();
  ScopedErrorHook(const ScopedErrorHook&) = delete;
  ScopedErrorHook& operator=(const ScopedErrorHook&) = delete;

 private:
  TErrorHook previous_;
  const void* previous_installer_ = nullptr;
  const void* receiver_;
};

// Reports a message: to the hook when one is set, else as a message box (ShowMsg).
// Called off the main thread, the report is handed to the main thread and the caller waits.
void ShowError(const std::string& msg, std::uint8_t kind = mkError);
// Inside a catch block: reports the exception being handled as "<where>: <message>" (the
// message "unbekannter Fehler" for an exception of no standard type). Never throws.
void ShowCaughtError(const std::string& where, std::uint8_t kind = mkError);
// Runs work and reports whatever it throws as where + ": " + its message; nothing is let through
// (window handlers run inside the event loop).
template <typename Work>
void RunReportingErrors(const std::string& where, Work&& work) {
  try {
    work();
  } catch (...) {
    ShowCaughtError(where);
  }
}
// Modal message box with OK through the program's dialog interface (stderr without one).
void ShowMsg(const std::string& text);

void DebugOut(const std::string& line);
void DebugOutLines(const std::string& text);
bool DebugLibLoaded();
bool DevEnvironmentPresent();

// The ten text-channel records handed by address to the debug library, which sets them up.
struct TDebugChannel {
  void* Handle;
  std::uint32_t Kind;
  std::uint32_t Flags;
  char Name[48];
};
inline constexpr int kDebugChannelCount = 10;

// The library's exports: "DBVantorVersion23", "OpenDebugChannels", "CloseDebugChannels".
// The output argument is the address of the stream DebugOut writes to while the library is loaded.
using TDBVantorVersion23Proc = void (*)();
using TDebugChannelsProc = void (*)(std::FILE** output, TDebugChannel* channels);

// The cached library handle, or the result of a fresh load attempt (not stored) when none is cached.
void* VantorDebugDLL_GetHandle();
void DynDBVantorVersion23();
void DynOpenDebugChannels(std::FILE** output, TDebugChannel* channels);
void DynCloseDebugChannels(std::FILE** output, TDebugChannel* channels);

// Start-up and end work: version and channel opening, channel closing and forgetting the handle.
void OpenDebugOutput();
void CloseDebugOutput();
void ClearDebugLibHandle();

// Tests only: the folder searched for libWexlog.so and devmode in place of the program's
// (an empty text goes back to the program's folder).
void SetProgramFolderForTesting(const std::string& folder);

}  // namespace travon
