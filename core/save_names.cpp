#include "core/save_names.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/file_handles.h"

namespace travon {
namespace {

// The first line of a small system file, empty when it cannot be read.
std::string FirstLine(const char* path) {
  FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return {};
  char buffer[128];
  const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
  if (n <= 0) return {};
  std::string line(buffer, static_cast<std::size_t>(n));
  return line.substr(0, line.find('\n'));
}

// The start time of a process (clock ticks after boot), 0 when unknown.
unsigned long long ProcessStart(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // After the command: state is field 3, the start time field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return 0;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

std::optional<unsigned long long> Digits(std::string_view text, std::size_t& pos) {
  const std::size_t begin = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == begin || pos - begin > 19) return std::nullopt;
  return std::strtoull(std::string(text.substr(begin, pos - begin)).c_str(), nullptr, 10);
}

constexpr std::size_t kMachineDigits = 8;

bool IsMachine(std::string_view text) {
  if (text.size() != kMachineDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string ThisMachine() {
  // The machine's id stays across restarts (a save cut short by a power failure is finished after
  // the restart); the namespace tells containers of one machine apart.
  std::string id = FirstLine("/etc/machine-id");
  if (id.empty()) id = FirstLine("/var/lib/dbus/machine-id");
  if (id.empty()) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) id = host;
  }
  char ns[64] = {};
  const ssize_t n = ::readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
  if (n > 0) id += std::string(":") + std::string(ns, static_cast<std::size_t>(n));
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char c : id) {
    hash ^= c;
    hash *= 16777619u;
  }
  char text[kMachineDigits + 1];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

SaveMaker ThisProcess() {
  const pid_t pid = ::getpid();
  return {pid, ProcessStart(pid), ThisMachine()};
}

std::string MakerText(const SaveMaker& maker) {
  return std::to_string(maker.Pid) + "." + std::to_string(maker.Start) + "." + maker.Machine;
}

std::optional<SaveName> ParseSaveName(std::string_view name, std::string_view mark) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  // The mark is the last one that a process id follows (the file's own name may hold it too).
  std::size_t at = name.rfind(mark);
  while (at != std::string_view::npos && at > 1 &&
         !(at + mark.size() < name.size() && name[at + mark.size()] >= '0' && name[at + mark.size()] <= '9')) {
    at = name.rfind(mark, at - 1);
  }
  if (at == std::string_view::npos || at <= 1) return std::nullopt;
  SaveName parsed;
  parsed.File = std::string(name.substr(1, at - 1));
  std::size_t pos = at + mark.size();
  const auto pid = Digits(name, pos);
  if (!pid || *pid == 0 || *pid > 0x7fffffff || pos >= name.size() || name[pos] != '.') return std::nullopt;
  const auto start = Digits(name, ++pos);
  if (!start || pos >= name.size() || name[pos] != '.') return std::nullopt;
  const std::string_view machine = name.substr(pos + 1, kMachineDigits);
  if (!IsMachine(machine)) return std::nullopt;
  pos += 1 + kMachineDigits;
  if (pos >= name.size() || name[pos] != '_' || !Digits(name, ++pos)) return std::nullopt;
  parsed.Maker = {static_cast<pid_t>(*pid), *start, std::string(machine)};
  parsed.Suffix = std::string(name.substr(pos));
  // Nothing but an extension may follow.
  if (!parsed.Suffix.empty() && (parsed.Suffix[0] != '.' || parsed.Suffix.size() < 2 ||
                                 parsed.Suffix.find('.', 1) != std::string::npos)) {
    return std::nullopt;
  }
  return parsed;
}

bool MakerEnded(const SaveMaker& maker, const std::string& this_machine) {
  if (maker.Machine != this_machine) return false;
  if (::kill(maker.Pid, 0) != 0 && errno == ESRCH) return true;
  const unsigned long long start = ProcessStart(maker.Pid);
  return start != 0 && start != maker.Start;
}

}  // namespace travon
