// Test main for the dispatcher and track-user windows: one QApplication on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/main_thread.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
