#pragma once
// The log pane's words for ports the user may not open. One line per advice names the ports that
// share it, in the order given; a run of three or more numbered names of one stem, as the serial
// ports of a PC have them, is named by its first and last:
//   "Keine Berechtigung für die Schnittstelle /dev/ttyUSB0: nur root darf sie öffnen (...)."
//   "Keine Berechtigung für die Schnittstellen /dev/ttyS0 bis /dev/ttyS31: der Gruppe dialout ...."

#include <string>
#include <vector>

#include "bus/permission_advice.h"

namespace travon {

std::vector<std::string> PermissionRefusalLines(const std::vector<PermissionRefusal>& refusals);

}  // namespace travon
