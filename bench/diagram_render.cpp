// Saving a large diagram and the full redraw of the editor's image: 480 x 120 cells at cell
// size 32 (15360 x 3840 pixels) with 10,000 track elements. The saves report their time and the
// resident memory before, after and at the peak of the save against their targets.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/render/control_pictures.h"
#include "core/track_network.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/model_save.h"
#include "tests/support/process_memory.h"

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
  TGleisNetz network;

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

// Redraw and save are reported against their targets (milliseconds per run).
constexpr double kRedrawTargetMs = 50;
constexpr double kSaveTargetMs = 500;

void ReportTarget(benchmark::State& state, double target_ms) {
  state.counters["target_ms"] = target_ms;
  state.SetLabel("target < " + std::to_string(static_cast<int>(target_ms)) + " ms");
}

// The editor's picture, drawn once and kept as the editor keeps it.
const QImage& EditorPicture() {
  static QImage picture = [] {
    QImage image;
    RedrawDiagram(Diagram().matrix, image, true);
    return image;
  }();
  return picture;
}

// A folder of its own for the model files, removed at the end.
class ModelFolder {
 public:
  ModelFolder() : path_(std::filesystem::temp_directory_path() / ("bench_diagram_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ModelFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Ini() const { return path_ / "Gross.INI"; }
  std::string Bmp() const { return path_ / "Gross.bmp"; }
  std::string Folder() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

bool SaveTheModel(LargeDiagram& d, const ModelFolder& folder) {
  return SaveModel(d.matrix, d.network, folder.Ini(), {"Gross", folder.Folder(), "", ""});
}

double Megabytes(long long kib) { return static_cast<double>(kib) / 1024.0; }

// What a band of the bitmap holds: its pixels and their bytes in the file.
double BandMegabytes(int width) {
  const double rows = DefaultBandRows(width);
  return rows * width * (4.0 + 3.0) / (1024.0 * 1024.0);
}

// Resident memory around each save: before it, after it, and the peak during it, against the
// target that the memory after a save is no more than before it plus one band.
struct MemoryAroundSaves {
  long long largest_growth_kib = 0;
  long long largest_peak_over_kib = 0;
  long long before_kib = 0;
  long long after_kib = 0;
  long long peak_kib = 0;
  bool peak_measured = true;

  template <typename Save>
  void Measure(Save&& save) {
    peak_measured = test::ResetPeakResident() && peak_measured;
    before_kib = test::ResidentKiB();
    save();
    after_kib = test::ResidentKiB();
    peak_kib = test::PeakResidentKiB();
    largest_growth_kib = std::max(largest_growth_kib, after_kib - before_kib);
    largest_peak_over_kib = std::max(largest_peak_over_kib, peak_kib - before_kib);
  }

  void Report(benchmark::State& state, double save_ms) const {
    const double band_mb = BandMegabytes(Diagram().matrix.Width * Diagram().matrix.Cols);
    state.counters["rss_before_MB"] = Megabytes(before_kib);
    state.counters["rss_after_MB"] = Megabytes(after_kib);
    state.counters["growth_MB"] = Megabytes(largest_growth_kib);
    state.counters["band_MB"] = band_mb;
    state.counters["peak_MB"] = Megabytes(peak_kib);
    state.counters["peak_over_before_MB"] = Megabytes(largest_peak_over_kib);
    state.counters["target_ms"] = kSaveTargetMs;
    char label[200];
    std::snprintf(label, sizeof label, "save %.0f ms %s %.0f ms; growth %.2f MB %s band %.2f MB%s", save_ms,
                  save_ms < kSaveTargetMs ? "<" : "NOT <", kSaveTargetMs, Megabytes(largest_growth_kib),
                  Megabytes(largest_growth_kib) <= band_mb ? "<=" : "NOT <=", band_mb,
                  peak_measured ? "" : " (peak since start: clear_refs refused)");
    state.SetLabel(label);
  }
};

// One save of the model, its time given to the benchmark as the iteration's time; returns it in ms.
double TimedSave(benchmark::State& state, LargeDiagram& d, const ModelFolder& folder) {
  const auto start = std::chrono::steady_clock::now();
  if (!SaveTheModel(d, folder)) state.SkipWithError("cannot save the model");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.SetIterationTime(took.count());
  return took.count() * 1000.0;
}

// The first save of a session: the editor has drawn its picture, nothing was saved before. One
// run only, registered first, so that no other benchmark has touched the memory or the bands.
void BM_FirstSaveOfSession(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  benchmark::DoNotOptimize(EditorPicture().constBits());
  ModelFolder folder;
  MemoryAroundSaves memory;
  double ms = 0;
  for (auto _ : state) {
    memory.Measure([&] { ms = TimedSave(state, d, folder); });
  }
  memory.Report(state, ms);
}
BENCHMARK(BM_FirstSaveOfSession)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Every later save of the same model: the ".bmp" (15360 x 3840 pixels, 177 MB) made and written
// band by band through a temporary file renamed over the target, with the diagram file, the
// track-section table and the main INI file.
void BM_Save(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  benchmark::DoNotOptimize(EditorPicture().constBits());
  ModelFolder folder;
  SaveTheModel(d, folder);
  MemoryAroundSaves memory;
  double slowest_ms = 0;
  for (auto _ : state) {
    memory.Measure([&] { slowest_ms = std::max(slowest_ms, TimedSave(state, d, folder)); });
  }
  state.counters["slowest_ms"] = slowest_ms;
  memory.Report(state, slowest_ms);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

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

// The bitmap file alone, made and written band by band.
void BM_SaveBitmapFile(benchmark::State& state) {
  LargeDiagram& d = Diagram();
  ModelFolder folder;
  for (auto _ : state)
    if (SaveDiagramBmp(d.matrix, -1, folder.Bmp()) != BitmapSave::Written)
      state.SkipWithError("cannot write the bitmap file");
  ReportTarget(state, kSaveTargetMs);
}
BENCHMARK(BM_SaveBitmapFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// For comparison, the whole bitmap as one image: made afresh, and encoded in memory.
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
