// Writes the demo model into the folder given (models/Demo in the source tree):
//   build/tools/MakeDemoModel models/Demo

#include <QGuiApplication>
#include <cstdio>

#include "tools/demo_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeDemoModel FOLDER\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string error;
  if (!travon::WriteDemoModel(argv[1], error)) {
    std::fprintf(stderr, "MakeDemoModel: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
