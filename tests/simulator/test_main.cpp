// Test main for the simulator and the demo model: a QApplication on the offscreen platform, for
// the editor's control pictures of the demo model's generator and for the main window, whose
// waits process the window messages through the main-thread pump.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/gui/main_thread_pump.h"
#include "core/main_thread.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  travon::InstallMainThreadPump();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
