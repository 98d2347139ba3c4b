#pragma once
// Window handlers run inside Qt's event loop: an exception is reported, never let through.

#include <utility>
#include <string>

#include "core/error_channel.h"

namespace travon {

template <typename Fn>
void Guarded(const char* handler, Fn&& fn) {
  RunReportingErrors(std::string("TfrmGleisMatrix.") + handler, std::forward<Fn>(fn));
}

}  // namespace travon
