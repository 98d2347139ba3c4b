// main() of the test programs with windows: declares the main thread, runs one QApplication on the
// offscreen platform and hands the main-thread executor's jobs to its event loop.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/gui/main_thread_pump.h"
#include "core/main_thread.h"
#include "tests/support/main/own_runtime_folder.h"

int main(int argc, char** argv) {
  const travon::test::OwnRuntimeFolder runtime;
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  travon::InstallMainThreadPump();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
