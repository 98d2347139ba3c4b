// A stand-in for the debug-output library: counts the calls of its exports so tests can see them.
// WEXLOG_NO_VERSION leaves out "DBVantorVersion23"; WEXLOG_THROWS makes every export throw.

#include <stdexcept>

#include "core/error_channel.h"

namespace {
int version_calls = 0;
int open_calls = 0;
int close_calls = 0;
std::FILE** last_output = nullptr;
travon::TDebugChannel* last_channels = nullptr;
}  // namespace

extern "C" {

#ifndef WEXLOG_NO_VERSION
__attribute__((visibility("default"))) void DBVantorVersion23() {
  ++version_calls;
#ifdef WEXLOG_THROWS
  throw std::runtime_error("version refused");
#endif
}
#endif

__attribute__((visibility("default"))) void OpenDebugChannels(std::FILE** output, travon::TDebugChannel* channels) {
  ++open_calls;
  last_output = output;
  last_channels = channels;
#ifdef WEXLOG_THROWS
  throw std::runtime_error("open refused");
#endif
  for (int i = 0; i < travon::kDebugChannelCount; ++i) channels[i].Kind = static_cast<std::uint32_t>(i + 1);
}

__attribute__((visibility("default"))) void CloseDebugChannels(std::FILE** output, travon::TDebugChannel* channels) {
  ++close_calls;
  last_output = output;
  last_channels = channels;
#ifdef WEXLOG_THROWS
  throw std::runtime_error("close refused");
#endif
}

// Test access.
__attribute__((visibility("default"))) void WexlogDoubleCalls(int* version, int* open, int* close) {
  *version = version_calls;
  *open = open_calls;
  *close = close_calls;
}

__attribute__((visibility("default"))) void WexlogDoubleArguments(std::FILE*** output, travon::TDebugChannel** channels) {
  *output = last_output;
  *channels = last_channels;
}

}  // extern "C"
