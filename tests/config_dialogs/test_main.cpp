// Test main for the card dialogs: one QApplication on the offscreen platform, bus replies
// handed to the main thread through its event loop.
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
