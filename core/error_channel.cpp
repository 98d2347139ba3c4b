#include "core/error_channel.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/dialogs.h"
#include "core/file_lookup.h"
#include "core/main_thread.h"
#include "core/text_codec.h"

namespace travon {

namespace {

constexpr const char* kLibraryName = "libWexlog.so";
constexpr const char* kDevModeName = "devmode";

// The hook slot: the hook and the ScopedErrorHook that installed it (none for SetErrorHook).
struct HookSlot {
  TErrorHook hook;
  const void* installer = nullptr;
};

struct HookState {
  std::mutex mutex;
  HookSlot current;
  std::vector<ScopedErrorHook*> scopes;  // live installations
};

HookState& Hooks() {
  static HookState state;
  return state;
}

struct DebugState {
  std::atomic<void*> handle{nullptr};
  std::mutex output_mutex;
  std::FILE* output = stdout;
  TDebugChannel DebugChannels[kDebugChannelCount] = {};  // handed to the library, which sets them up
  std::mutex folder_mutex;
  std::string test_folder;
};

DebugState& Debug() {
  static DebugState state;
  return state;
}

std::string TestFolder() {
  DebugState& d = Debug();
  std::lock_guard lock(d.folder_mutex);
  return d.test_folder;
}

// The folder of the debug library and of the developer-mode switch.
std::string ProgramFolder() {
  std::string folder = TestFolder();
  return folder.empty() ? BesideProgramFolder() : folder;
}

std::string JoinPath(const std::string& folder, const char* name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unbekannter Fehler";
  }
}

}  // namespace

TErrorHook GetErrorHook() {
  HookState& h = Hooks();
  std::lock_guard lock(h.mutex);
  return h.current.hook;
}

void SetErrorHook(TErrorHook hook) {
  HookState& h = Hooks();
  std::lock_guard lock(h.mutex);
  h.current.hook = std::move(hook);
  h.current.installer = nullptr;
}

// Each installation keeps the slot it replaced. Leaving while it is current puts that slot back;
// leaving while another is current hands the kept slot to the installation that replaced this one,
// so a hook is never restored after its owner has gone.
ScopedErrorHook::ScopedErrorHook(const void* receiver, std::function<void(const std::string&, std::uint8_t)> method)
    : receiver_(receiver) {
  HookState& h = Hooks();
  std::lock_guard lock(h.mutex);
  previous_ = std::move(h.current.hook);
  previous_installer_ = h.current.installer;
  h.current.hook = TErrorHook{receiver, std::move(method)};
  h.current.installer = this;
  h.scopes.push_back(this);
}

ScopedErrorHook::~ScopedErrorHook() {
  HookState& h = Hooks();
  std::lock_guard lock(h.mutex);
  if (h.current.installer == this) {
    h.current.hook = std::move(previous_);
    h.current.installer = previous_installer_;
  } else {
    for (ScopedErrorHook* scope : h.scopes) {
      if (scope->previous_installer_ == this) {
        scope->previous_ = std::move(previous_);
        scope->previous_installer_ = previous_installer_;
        break;
      }
    }
  }
  h.scopes.erase(std::remove(h.scopes.begin(), h.scopes.end(), this), h.scopes.end());
}

// The executor runs the report on the main thread, or at once while none is declared yet
// (start-up, command-line tools), so a report never waits for a thread that does not exist.
void ShowError(const std::string& msg, std::uint8_t kind) {
  RunOnMainThread([&] {
    const TErrorHook hook = GetErrorHook();
    if (hook)
      hook.Method(msg, kind);
    else
      ShowMsg(msg);
  });
}

void ShowCaughtError(const std::string& where, std::uint8_t kind) {
  std::string message;
  try {
    throw;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unbekannter Fehler";
  }
  try {
    ShowError(where + ": " + message, kind);
  } catch (...) {
    // The report itself failed (a hook that throws): there is no channel left to tell.
  }
}

void ShowMsg(const std::string& text) {
  RunOnMainThread([&] { Dialogs().ShowMessage(text); });
}

void DebugOut(const std::string& line) {
  DebugState& d = Debug();
  if (d.handle.load() == nullptr) {
    // A debugger output that fails is not reported.
    WriteAllToDescriptor(STDERR_FILENO, ">>>\r\n" + line + "\r\n<<<");
    return;
  }
  std::lock_guard lock(d.output_mutex);
  std::FILE* out = d.output;
  if (out == nullptr) throw std::runtime_error("DebugOut: no output stream");
  static constexpr char kEnd[] = {'\0', '\r', '\n'};
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size() ||
      std::fwrite(kEnd, 1, sizeof kEnd, out) != sizeof kEnd || std::fflush(out) != 0)
    throw std::runtime_error(std::string("DebugOut: ") + std::strerror(errno));
}

// Lines are cut after 251 characters; a character (a whole UTF-8 sequence) is never split.
void DebugOutLines(const std::string& text) {
  std::string line;
  std::size_t line_chars = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const char c = text[i];
    const std::size_t size = Utf8CharSize(text, i);
    if (c == '\0') {
      DebugOut(line);
      return;
    }
    if (c == '\r') {
      // skipped
    } else if (c == '\n') {
      DebugOut(line);
      line.clear();
      line_chars = 0;
    } else if (line_chars > 250) {
      DebugOut(line);
      line.assign(text, i, size);
      line_chars = 1;
    } else {
      line.append(text, i, size);
      ++line_chars;
    }
    i += size;
    if (i == n && c != '\n') DebugOut(line);
  }
}

bool DebugLibLoaded() { return Debug().handle.load() != nullptr; }

bool DevEnvironmentPresent() {
  try {
    std::error_code ec;
    return std::filesystem::exists(JoinPath(ProgramFolder(), kDevModeName), ec);
  } catch (...) {
    return false;  // no folder to ask: developer mode off
  }
}

void* VantorDebugDLL_GetHandle() {
  if (void* handle = Debug().handle.load()) return handle;
  try {
    const std::string path = JoinPath(ProgramFolder(), kLibraryName);
    if (path.front() != '/') return nullptr;  // only an absolute path, never the loader's search
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (...) {
    ShowMsg("VantorDebugDLL_GetHandle: " + ExceptionText(std::current_exception()));
  }
  return nullptr;
}

void DynDBVantorVersion23() {
  void* handle = VantorDebugDLL_GetHandle();
  Debug().handle.store(handle);
  if (handle == nullptr) return;
  auto proc = reinterpret_cast<TDBVantorVersion23Proc>(::dlsym(handle, "DBVantorVersion23"));
  if (proc == nullptr) return;
  try {
    proc();
  } catch (...) {
    ShowMsg("DynDBVantorVersion23: " + ExceptionText(std::current_exception()));
  }
}

void DynOpenDebugChannels(std::FILE** output, TDebugChannel* channels) {
  void* handle = VantorDebugDLL_GetHandle();
  Debug().handle.store(handle);
  if (handle == nullptr) return;
  auto proc = reinterpret_cast<TDebugChannelsProc>(::dlsym(handle, "OpenDebugChannels"));
  if (proc == nullptr) return;
  try {
    proc(output, channels);
  } catch (...) {
    ShowMsg("DynOpenDebugChannels: " + ExceptionText(std::current_exception()));
  }
}

void DynCloseDebugChannels(std::FILE** output, TDebugChannel* channels) {
  void* handle = VantorDebugDLL_GetHandle();
  Debug().handle.store(handle);
  if (handle == nullptr) return;
  auto proc = reinterpret_cast<TDebugChannelsProc>(::dlsym(handle, "CloseDebugChannels"));
  if (proc == nullptr) return;
  try {
    proc(output, channels);
  } catch (...) {
    // the end work goes on
  }
}

void OpenDebugOutput() {
  DebugState& d = Debug();
  DynDBVantorVersion23();
  DynOpenDebugChannels(&d.output, d.DebugChannels);
}

void CloseDebugOutput() {
  DebugState& d = Debug();
  DynCloseDebugChannels(&d.output, d.DebugChannels);
  ClearDebugLibHandle();
}

void ClearDebugLibHandle() { Debug().handle.store(nullptr); }

void SetProgramFolderForTesting(const std::string& folder) {
  DebugState& d = Debug();
  std::lock_guard lock(d.folder_mutex);
  d.test_folder = folder;
}

}  // namespace travon
