#pragma once
// Window handlers run inside Qt's event loop: an exception is reported, never let through.

#include <exception>
#include <string>

#include "core/error_channel.h"

namespace travon {

template <typename Fn>
void Guarded(const char* handler, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmGleisMatrix.") + handler + ": " + e.what(), mkError);
  }
}

}  // namespace travon
