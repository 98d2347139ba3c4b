#pragma once
// The line the main window's log pane gets for a report through the error channel. No Qt.

#include <cstdint>
#include <ctime>
#include <string>

namespace travon {

// An error (kind 1) is preceded by the date and time in the process's formats and "| ";
// every other kind is the message unchanged.
std::string LogLine(const std::string& msg, std::uint8_t kind, const std::tm& now);

}  // namespace travon
