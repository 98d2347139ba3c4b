// Test main for the painting helpers: a runtime folder of its own and one QGuiApplication on the
// offscreen platform (fonts).
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/main_thread.h"
#include "tests/support/main/own_runtime_folder.h"

int main(int argc, char** argv) {
  const travon::test::OwnRuntimeFolder runtime;
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
