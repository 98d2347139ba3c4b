/*
 * Collects error reports for a test: the hook made with the object appends each message and its
 * kind to entries, and Texts() returns only the messages, in arrival order.
 */
#pragma once
// Every report through ShowError while the object lives.

#include <cstdint>
#include <string>
#include <vector>

#include "core/error_channel.h"

namespace travon::test {

class ErrorLog {
 public:
  ErrorLog() : hook_(this, [this](const std::string& msg, std::uint8_t kind) { entries.push_back({msg, kind}); }) {}
  struct Entry {
    std::string text;
    std::uint8_t kind;
  };
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : entries) texts.push_back(e.text);
    return texts;
  }
  std::vector<Entry> entries;

 private:
  // Declared after entries, so it is destroyed before the vector its callback writes to.
  ScopedErrorHook hook_;
};

}  // namespace travon::test
