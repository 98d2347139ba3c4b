#include "core/gui/desktop_platform.h"

#include <QByteArray>
#include <QtGlobal>

namespace travon {

void PreferXDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  // Qt tries the platforms in this order and takes the first that starts.
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}

}  // namespace travon
