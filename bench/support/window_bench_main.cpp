// Entry of the benchmarks that run real windows: offscreen unless a platform is named, with the
// main thread's executor served by the Qt event loop as in the programs.
#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include "core/gui/main_thread_pump.h"
#include "core/main_thread.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  travon::InstallMainThreadPump();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
