#pragma once
// Collects the reports of the error channel for the lifetime of the object.

#include <string>
#include <vector>

#include "core/error_channel.h"

namespace travon {

class ErrorCapture {
 public:
  ErrorCapture()
      : hook_(this, [this](const std::string& msg, std::uint8_t) { messages.push_back(msg); }) {}
  std::vector<std::string> messages;

 private:
  ScopedErrorHook hook_;
};

}  // namespace travon
