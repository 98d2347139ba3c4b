// Full redraw of the editor's image and the bitmap export of a large diagram:
// 480 x 120 cells at cell size 32 (15360 x 3840 pixels) with 10,000 track elements.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/render/control_pictures.h"
#include "editor/render/diagram_draw.h"

namespace {

using namespace travon;

void EnsureApplication() {
  static std::unique_ptr<QGuiApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_diagram_render";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

struct LargeDiagram {
  ControlPictures pictures;
  TGlMatrix matrix;

  LargeDiagram() : pictures(MakeControlPictures()) {
    AssignControlPictures(matrix.Comps, pictures);
    matrix.Width = 32;
    matrix.Cols = 480;
    matrix.Rows = 120;
    // 10,000 elements spread over the grid (every 5th cell of 57,600), all types and rotations.
    for (int i = 0; i < 10000; ++i) {
      const int cell = i * 5 + (i % 3);
      TGLMItem* item = matrix.PlaceItem(1 + i % 11, cell % 480, cell / 480);
      item->SetRotation(i / 11);
    }
    for (int i = 0; i < 1000; ++i) matrix.AddSeparatorAt((i * 37 % 480) * 32, (i * 13 % 120) * 32 + 16);
    for (int i = 0; i < 100; ++i) matrix.AddAirLine({i * 4, i % 120}, {i * 4 + 2, (i * 7) % 120});
    const char* classes[] = {"TGLMLabel", "TGLMRegler", "TGLMLS", "TGLMRelBtn", "TGLMEkuBtn", "TGLMButton",
                             "TGLMStaticText"};
    for (int i = 0; i < 200; ++i) matrix.Comps.CreateByClassName({(i * 73) % 15000, (i * 41) % 3700}, classes[i % 7]);
  }
};

LargeDiagram& Diagram() {
  EnsureApplication();
  static LargeDiagram diagram;
  return diagram;
}

// Redraw and export are reported against their targets (milliseconds per run).
constexpr double kRedrawTargetMs = 50;
constexpr double kExportTargetMs = 500;

void ReportTarget(benchmark::State& state, double target_ms) {
  state.counters["target_ms"] = target_ms;
  state.SetLabel("target < " + std::to_string(static_cast<int>(target_ms)) + " ms");
}

void BM_FullRedraw(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  // The editor keeps its image between redraws; the first one maps the memory.
  QImage image;
  RedrawDiagram(d.matrix, image, true);
  for (auto _ : state) {
    RedrawDiagram(d.matrix, image, true);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pixels"] = static_cast<double>(image.width()) * image.height();
  ReportTarget(state, kRedrawTargetMs);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The export as a save makes it: rendered into the bitmap kept between saves, then written as a
// 24-bit ".bmp" (temporary file renamed over the target).
void BM_ExportToBmpFile(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  const std::string file = std::filesystem::temp_directory_path() / ("bench_diagram_" + std::to_string(::getpid()) + ".bmp");
  QImage bitmap;
  Export_Bitmap(d.matrix, &bitmap, -1);
  for (auto _ : state) {
    Export_Bitmap(d.matrix, &bitmap, -1);
    if (!SaveBmp24(file, bitmap)) state.SkipWithError("cannot write the bitmap file");
  }
  std::filesystem::remove(file);
  ReportTarget(state, kExportTargetMs);
}
BENCHMARK(BM_ExportToBmpFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The parts for comparison: the first export into a fresh bitmap, and the bytes built in memory.
void BM_ExportIntoFreshBitmap(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  for (auto _ : state) {
    QImage bitmap;
    Export_Bitmap(d.matrix, &bitmap, -1);
    benchmark::DoNotOptimize(bitmap.constBits());
  }
}
BENCHMARK(BM_ExportIntoFreshBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeBmpInMemory(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  QImage bitmap;
  Export_Bitmap(d.matrix, &bitmap, -1);
  for (auto _ : state) {
    const std::string bytes = EncodeBmp24(bitmap);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_EncodeBmpInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
