// Full redraw of the editor's image and the bitmap export of a large diagram:
// 480 x 120 cells at cell size 32 (15360 x 3840 pixels) with 10,000 track elements.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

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
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A save renders into a fresh bitmap each time.
void BM_ExportBitmap(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  for (auto _ : state) {
    QImage bitmap;
    Export_Bitmap(d.matrix, &bitmap, -1);
    benchmark::DoNotOptimize(bitmap.constBits());
  }
}
BENCHMARK(BM_ExportBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportAndEncodeBmp(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  for (auto _ : state) {
    QImage bitmap;
    Export_Bitmap(d.matrix, &bitmap, -1);
    const std::string bytes = EncodeBmp24(bitmap);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ExportAndEncodeBmp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
