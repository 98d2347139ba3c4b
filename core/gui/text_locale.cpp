/*
 * Switches only LC_CTYPE to C.UTF-8, and only when the codeset is not UTF-8.
 */
#include "core/gui/text_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace travon {

void UseUtf8Characters() {
  if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace travon
