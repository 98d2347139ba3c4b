// Test main for the editor: one QGuiApplication on the offscreen platform for painting and fonts.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/main_thread.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
