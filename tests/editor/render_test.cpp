// Pixel checks of the diagram drawing, the editor's image, the inverting marks and the bitmap file.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <csignal>
#include <sys/resource.h>

#include "core/file_lookup.h"
#include "core/paint/colors.h"
#include "core/track_network.h"
#include "editor/render/control_draw.h"
#include "editor/render/control_pictures.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/model_save.h"
#include "editor/render/win_canvas.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kCyan = qRgb(0, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kSilver = qRgb(192, 192, 192);

QRgb Px(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

TGlMatrix& Small(TGlMatrix& m, int w, int cols, int rows) {
  m.Width = w;
  m.Cols = cols;
  m.Rows = rows;
  return m;
}

TEST(DiagramRender, StraightAtRotationOneIsAVerticalLineOfPenWidthFive) {
  TGlMatrix m;
  Small(m, 32, 6, 6).PlaceItem(1, 2, 3)->SetRotation(1);
  QImage image;
  Export_Bitmap(m, &image, -1);
  // Line from (80, 128) to (80, 96), width 5: columns 78..82.
  for (int y : {100, 112, 124}) {
    for (int x = 78; x <= 82; ++x) EXPECT_EQ(Px(image, x, y), kBlack) << x << "," << y;
    EXPECT_EQ(Px(image, 77, y), kGreen);
    EXPECT_EQ(Px(image, 83, y), kGreen);
  }
  EXPECT_EQ(Px(image, 70, 112), kGreen);
  EXPECT_EQ(Px(image, 80, 60), kGreen);
  EXPECT_EQ(Px(image, 80, 160), kGreen);
}

TEST(DiagramRender, EverySymbolTouchesItsRouteEdges) {
  // At rotation r an element reaches the edge midpoints of its routes turned r times.
  for (int type = 1; type <= 11; ++type) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      TGlMatrix m;
      Small(m, 32, 3, 3).PlaceItem(type, 1, 1)->SetRotation(rotation);
      QImage image;
      Export_Bitmap(m, &image, -1);
      const auto& routes = GLMConnections();
      for (int row = 0; row < 6; ++row) {
        const int edge = routes[row][type];
        if (edge < 1) continue;
        const TPoint p = GLMRotateInCell(GLMNamedPoint(edge, 32), rotation, 32);
        // Pixel one step inside the cell from the edge midpoint towards the centre.
        const int x = 32 + p.X + (p.X < 16 ? 1 : p.X > 16 ? -2 : 0);
        const int y = 32 + p.Y + (p.Y < 16 ? 1 : p.Y > 16 ? -2 : 0);
        EXPECT_EQ(Px(image, x, y), kBlack) << "type " << type << " rotation " << rotation << " edge " << edge;
      }
    }
  }
}

TEST(DiagramRender, SeparatorIsANavySquareFilledCyan) {
  TGlMatrix m;
  Small(m, 32, 6, 6).AddSeparatorAt(64, 112);
  ASSERT_EQ(m.Trenner[0].X, 4);
  ASSERT_EQ(m.Trenner[0].Y, 7);
  QImage image;
  Export_Bitmap(m, &image, -1);
  // Square from (60, 108) to (68, 116): outline on 60 and 67, 108 and 115.
  for (int i = 60; i <= 67; ++i) {
    EXPECT_EQ(Px(image, i, 108), kNavy) << i;
    EXPECT_EQ(Px(image, i, 115), kNavy) << i;
  }
  for (int i = 108; i <= 115; ++i) {
    EXPECT_EQ(Px(image, 60, i), kNavy) << i;
    EXPECT_EQ(Px(image, 67, i), kNavy) << i;
  }
  for (int y = 109; y <= 114; ++y)
    for (int x = 61; x <= 66; ++x) EXPECT_EQ(Px(image, x, y), kCyan) << x << "," << y;
  EXPECT_EQ(Px(image, 59, 112), kGreen);
  EXPECT_EQ(Px(image, 68, 112), kGreen);
  EXPECT_EQ(Px(image, 64, 107), kGreen);
  EXPECT_EQ(Px(image, 64, 116), kGreen);
}

TEST(DiagramRender, SizesOfPenAndSeparator) {
  const int widths[] = {16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96};
  const int pens[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const int sides[] = {3, 3, 4, 5, 5, 6, 6, 7, 7, 8, 8};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(ElementPenWidth(widths[i]), pens[i]);
    EXPECT_EQ(SeparatorHalfSide(widths[i]), sides[i]);
  }
}

TEST(DiagramRender, AirLineAndGridOnTheImageButNotInTheBitmap) {
  TGlMatrix m;
  Small(m, 16, 10, 4).AddAirLine({1, 1}, {5, 1});  // (24, 24) to (88, 24), width 3, red
  QImage image;
  ASSERT_TRUE(RedrawDiagram(m, image, true));
  ASSERT_EQ(image.size(), QSize(160, 64));
  for (int y = 23; y <= 25; ++y) EXPECT_EQ(Px(image, 50, y), kRed) << y;
  EXPECT_EQ(Px(image, 50, 21), kGreen);
  EXPECT_EQ(Px(image, 50, 27), kGreen);
  EXPECT_EQ(Px(image, 16, 5), kSilver);   // grid line at x = 16
  EXPECT_EQ(Px(image, 5, 48), kSilver);   // and at y = 48
  EXPECT_EQ(Px(image, 159, 5), kGreen);   // no line at the right border
  EXPECT_EQ(Px(image, 5, 63), kGreen);

  QImage bitmap;
  Export_Bitmap(m, &bitmap, -1);
  EXPECT_EQ(Px(bitmap, 50, 24), kGreen);
  EXPECT_EQ(Px(bitmap, 16, 5), kGreen);
  EXPECT_TRUE(m.ShowAirLines);  // restored after the export
  EXPECT_EQ(m.Canvas, nullptr);

  QImage plain;
  ASSERT_TRUE(RedrawDiagram(m, plain, false));  // "Kein Raster"
  EXPECT_EQ(Px(plain, 16, 5), kGreen);
  EXPECT_EQ(Px(plain, 50, 24), kRed);
}

TEST(DiagramRender, GridLiesOverTheTrackAndUnderTheControls) {
  TGlMatrix m;
  Small(m, 16, 10, 4).PlaceItem(1, 1, 1);  // straight from (16, 24) to (32, 24), width 3
  m.PlaceItem(1, 2, 1);
  m.Comps.CreateByClassName({40, 40}, "TGLMLabel");  // yellow over the grid line y = 48
  QImage image;
  ASSERT_TRUE(RedrawDiagram(m, image, true));
  EXPECT_EQ(Px(image, 28, 24), kBlack);
  EXPECT_EQ(Px(image, 32, 24), kSilver);  // grid line x = 32 crosses the track
  EXPECT_EQ(Px(image, 32, 23), kSilver);
  EXPECT_EQ(Px(image, 48, 44), qRgb(255, 255, 0));
  EXPECT_EQ(Px(image, 145, 48), qRgb(255, 255, 0));  // label edge lies over grid line x = 144
  EXPECT_EQ(Px(image, 144, 48), qRgb(255, 255, 0));
}

TEST(DiagramRender, DrawAllTakesOnePageOrAll) {
  TGlMatrix m;
  Small(m, 16, 4, 1);
  m.PlaceItem(1, 0, 0);
  m.PlaceItem(1, 2, 0)->Page = 1;
  QImage page1;
  Export_Bitmap(m, &page1, 1);
  EXPECT_EQ(Px(page1, 8, 8), kGreen);
  EXPECT_EQ(Px(page1, 40, 8), kBlack);
  QImage all;
  Export_Bitmap(m, &all, -1);
  EXPECT_EQ(Px(all, 8, 8), kBlack);
}

TEST(DiagramRender, EmptyExportIsBackgroundOnly) {
  TGlMatrix m;
  Small(m, 32, 120, 30).BGColor = 0x336699;
  m.Comps.CreateByClassName({10, 10}, "TGLMLabel");
  QImage bitmap;
  Export_Bitmap(m, &bitmap, -1);
  ASSERT_EQ(bitmap.size(), QSize(3840, 960));
  const QImage expected = [&] {
    QImage e(3840, 960, QImage::Format_RGB32);
    e.fill(TColorToQColor(0x336699));
    return e;
  }();
  EXPECT_EQ(bitmap, expected);  // controls are not in the bitmap
  EXPECT_EQ(Px(bitmap, 0, 0), qRgb(0x99, 0x66, 0x33));
}

TEST(DiagramRender, NoCanvasDrawsNothing) {
  TGlMatrix m;
  m.PlaceItem(1, 0, 0);
  DrawAll(m, -1);
  Draw(*m.Items[0], nullptr);
  Draw(*m.Comps.CreateByClassName({0, 0}, "TGLMLabel"), nullptr);
  m.Comps.SetSelected(m.Comps.Items[0].get());
  EXPECT_EQ(m.Comps.Selected, m.Comps.Items[0].get());
  Export_Bitmap(m, nullptr, -1);
}

// The stamped elements and the grid set straight into the pixels give exactly the image of the
// elements stroked one by one and the grid drawn line by line: every type and rotation, cells on
// every border of the image, elements of another page, odd cell sizes.
TEST(DiagramRender, FastDrawingIsPixelForPixelTheStraightforwardOne) {
  for (int w : {16, 20, 32, 57, 96}) {
    TGlMatrix m;
    Small(m, w, 13, 9);
    int cell = 0;
    for (int type = 0; type <= 12; ++type)
      for (int rotation = 0; rotation < 4; ++rotation, ++cell) {
        TGLMItem* item = m.PlaceItem(type, cell % 13, (cell / 13) * 2);
        item->SetRotation(rotation);
      }
    m.PlaceItem(10, 12, 8)->SetRotation(3);  // bottom right corner
    m.PlaceItem(6, 0, 8);
    m.PlaceItem(9, 5, 7)->Page = 2;
    m.AddSeparatorAt(w, w / 2);
    m.AddAirLine({0, 1}, {12, 7});
    for (int page : {-1, 2}) {
      QImage fast(m.Width * m.Cols, m.Width * m.Rows, QImage::Format_RGB32), plain;
      fast.fill(Qt::green);
      plain = fast.copy();
      {
        QPainter p(&fast);
        PrepareDiagramPainter(p);
        m.Canvas = &p;
        DrawAll(m, page);
        DrawGrid(p, m, fast.size());
        EXPECT_EQ(p.pen().width(), ElementPenWidth(w));
      }
      {
        QPainter p(&plain);
        PrepareDiagramPainter(p);
        m.Canvas = &p;
        DrawAllOneByOne(m, page);
        DrawGridLineByLine(p, m, plain.size());
      }
      m.Canvas = nullptr;
      EXPECT_EQ(fast, plain) << "cell size " << w << " page " << page;
    }
  }
}

class ControlRender : public ::testing::Test {
 protected:
  void SetUp() override {
    AssignControlPictures(matrix.Comps, pictures);
    Small(matrix, 16, 20, 10);
    matrix.PlaceItem(1, 1, 1);
    matrix.AddSeparatorAt(16, 24);
  }
  ControlPictures pictures = MakeControlPictures();
  TGlMatrix matrix;
};

TEST_F(ControlRender, PicturesHaveTheSizesOfTheLiveControls) {
  EXPECT_EQ(pictures.Speedi.size(), QSize(184, 24));
  EXPECT_EQ(pictures.ComboBox.size(), QSize(69, 21));
  EXPECT_EQ(pictures.BtnWeiche.size(), QSize(17, 16));
  EXPECT_EQ(pictures.BtnEKU.size(), QSize(53, 22));
  EXPECT_EQ(pictures.ButtonON.size(), QSize(75, 21));
}

TEST_F(ControlRender, LabelIsYellowAndPicturesAreDrawnUnscaled) {
  matrix.Comps.CreateByClassName({20, 30}, "TGLMLabel");
  matrix.Comps.CreateByClassName({150, 60}, "TGLMEkuBtn");
  matrix.Comps.CreateByClassName({10, 100}, "TGLMStaticText");
  QImage image;
  ASSERT_TRUE(RedrawDiagram(matrix, image, false));
  EXPECT_EQ(Px(image, 21, 31), qRgb(255, 255, 0));
  EXPECT_EQ(Px(image, 129, 45), qRgb(255, 255, 0));
  EXPECT_EQ(Px(image, 130, 46), kGreen);  // Right and Bottom are not filled
  int dark = 0;
  for (int y = 30; y < 46; ++y)
    for (int x = 20; x < 130; ++x) dark += Px(image, x, y) == kBlack;
  EXPECT_GT(dark, 10);  // the text
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 53; ++x)
      ASSERT_EQ(Px(image, 150 + x, 60 + y), Px(pictures.BtnEKU, x, y)) << x << "," << y;
  int navy = 0;
  for (int y = 100; y < 116; ++y)
    for (int x = 10; x < 120; ++x) navy += Px(image, x, y) == kNavy;
  EXPECT_GT(navy, 10);
}

TEST_F(ControlRender, PictureControlWithoutPictureDrawsNothing) {
  TGLMCompList bare;
  TGLMCompBaseItem* button = bare.CreateByClassName({0, 0}, "TGLMButton");
  button->Width = 75;
  button->Height = 21;
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::green);
  const QImage before = image;
  QPainter painter(&image);
  PrepareDiagramPainter(painter);
  Draw(*button, &painter);
  painter.end();
  EXPECT_EQ(image, before);
}

TEST_F(ControlRender, SelectionFramesAndMarksDrawnTwiceLeaveTheImage) {
  for (const char* name : {"TGLMLabel", "TGLMRegler", "TGLMButton", "TGLMStaticText"})
    matrix.Comps.CreateByClassName({5 + 20 * static_cast<int>(matrix.Comps.Count()), 20}, name);
  QImage image;
  ASSERT_TRUE(RedrawDiagram(matrix, image, true));
  const QImage before = image;
  QPainter painter(&image);
  PrepareDiagramPainter(painter);
  matrix.Comps.Canvas = &painter;
  TGLMCompBaseItem* first = matrix.Comps.Items[0].get();
  matrix.Comps.SetSelected(first);  // frame on
  painter.end();
  EXPECT_NE(image, before);
  EXPECT_NE(Px(image, first->Rect.Left, first->Rect.Top), Px(before, first->Rect.Left, first->Rect.Top));
  painter.begin(&image);
  PrepareDiagramPainter(painter);
  matrix.Comps.SetSelected(nullptr);  // frame off
  for (const auto& c : matrix.Comps.Items) {
    DrawSelection(*c, &painter);
    DrawSelection(*c, &painter);
  }
  painter.end();
  EXPECT_EQ(image, before);

  // Remove erases a drawn frame before the control goes.
  painter.begin(&image);
  PrepareDiagramPainter(painter);
  matrix.Comps.SetSelected(first);
  matrix.Comps.Remove(first);
  painter.end();
  matrix.Comps.Canvas = nullptr;
  EXPECT_EQ(image, before);
  EXPECT_EQ(matrix.Comps.Count(), 3u);
  EXPECT_EQ(matrix.Comps.Selected, nullptr);
}

class BitmapFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  test::TempFolder dir_;
};

std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST_F(BitmapFile, SaveWritesA24BitBitmapBesideTheDiagramFile) {
  TGlMatrix m;
  Small(m, 16, 5, 3).PlaceItem(9, 1, 1);
  m.AddAirLine({0, 0}, {4, 2});
  ASSERT_TRUE(SaveToFile(m, Path("Anlage.GLM")));
  EXPECT_TRUE(std::filesystem::exists(Path("Anlage.GLM")));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("Anlage.bmp"), bytes));
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(U32(bytes, 2), bytes.size());
  EXPECT_EQ(U32(bytes, 18), 80u);
  EXPECT_EQ(U32(bytes, 22), 48u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
  EXPECT_EQ(U32(bytes, 30), 0u);
  EXPECT_EQ(bytes.size(), 54u + 240u * 48u);  // 80 * 3 = 240 bytes per row, no padding needed
  QImage read(QString::fromStdString(Path("Anlage.bmp")));
  QImage exported;
  Export_Bitmap(m, &exported, -1);
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), exported);
  EXPECT_EQ(Px(read, 0, 0), kGreen);

  m.ExportBitmap = false;
  std::filesystem::remove(Path("Anlage.bmp"));
  ASSERT_TRUE(SaveToFile(m, Path("Anlage.GLM")));
  EXPECT_FALSE(std::filesystem::exists(Path("Anlage.bmp")));
}

TEST_F(BitmapFile, RowsArePaddedToFourBytes) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(0, 0, qRgb(1, 2, 3));
  const std::string bytes = EncodeBmp24(image);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  // Bottom-up: the top row comes second, blue first.
  EXPECT_EQ(static_cast<unsigned char>(bytes[54 + 12]), 3);
  EXPECT_EQ(static_cast<unsigned char>(bytes[54 + 13]), 2);
  EXPECT_EQ(static_cast<unsigned char>(bytes[54 + 14]), 1);
}

TEST_F(BitmapFile, ImageThatCannotBeMadeKeepsThePreviousBitmap) {
  ASSERT_TRUE(WriteFileAtomically(Path("Big.bmp"), "previous"));
  TGlMatrix m;
  Small(m, 256, 100000, 100000);
  test::ErrorLog errors;
  EXPECT_FALSE(SaveToFile(m, Path("Big.GLM")));
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind(" TGlMatrix.Export_Bitmap(: ", 0), 0u) << errors.entries[0].text;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("Big.bmp"), bytes));
  EXPECT_EQ(bytes, "previous");
  EXPECT_TRUE(std::filesystem::exists(Path("Big.GLM")));  // the diagram file is written
  EXPECT_TRUE(m.ShowAirLines);
}

// Files of this process may grow to limit bytes only; a write beyond it fails (EFBIG) instead of
// raising SIGXFSZ. Both are restored on leaving.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &kept_);
    kept_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = kept_;
    lowered.rlim_cur = limit;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &kept_);
    std::signal(SIGXFSZ, kept_handler_);
  }
  bool Active() const { return active_; }

 private:
  rlimit kept_{};
  void (*kept_handler_)(int) = SIG_DFL;
  bool active_ = false;
};

TEST_F(BitmapFile, WriteThatFailsHalfwayLeavesTheOldBitmapOrNone) {
  TGlMatrix m;
  Small(m, 16, 40, 20).PlaceItem(9, 1, 1);  // 640 x 320 pixels: about 600 kB of rows
  ASSERT_TRUE(WriteFileAtomically(Path("Old.bmp"), "previous"));
  std::string error;
  {
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Active());
    test::ErrorLog errors;
    EXPECT_FALSE(SaveToFile(m, Path("Old.GLM")));
    ASSERT_EQ(errors.entries.size(), 1u);
    EXPECT_NE(errors.entries[0].text.find("Old.bmp"), std::string::npos) << errors.entries[0].text;
    QImage bitmap;
    Export_Bitmap(m, &bitmap, -1);
    EXPECT_FALSE(SaveBmp24(Path("New.bmp"), bitmap, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("Old.bmp"), bytes));
  EXPECT_EQ(bytes, "previous");
  EXPECT_FALSE(std::filesystem::exists(Path("New.bmp")));
  EXPECT_EQ(dir_.Count(), 2u);  // Old.GLM and Old.bmp, no temporary left

  // Without the limit the same save writes the bitmap, row for row what the export holds.
  QImage kept;
  ASSERT_TRUE(SaveToFile(m, Path("Old.GLM")));
  Export_Bitmap(m, &kept, -1);
  QImage read(QString::fromStdString(Path("Old.bmp")));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), kept);
  ASSERT_TRUE(ReadWholeFile(Path("Old.bmp"), bytes));
  EXPECT_EQ(bytes, EncodeBmp24(kept));
}

// The bitmap as a reference: every element stroked on its own, then the separators, on a
// background of BGColor, without air lines.
QImage StrokedBitmap(TGlMatrix& m, std::int32_t page) {
  QImage image(m.Width * m.Cols, m.Width * m.Rows, QImage::Format_RGB32);
  image.fill(TColorToQColor(m.BGColor));
  QPainter p(&image);
  PrepareDiagramPainter(p);
  m.Canvas = &p;
  m.ShowAirLines = false;
  DrawAllOneByOne(m, page);
  m.ShowAirLines = true;
  m.Canvas = nullptr;
  return image;
}

// The file made band by band is byte for byte the file of the whole image, whatever the bands:
// one row each, heights that do not divide the image, one dividing it, exactly the image and
// more than the image; elements and separators that cross the borders of bands and of the
// image, elements of another page.
TEST_F(BitmapFile, BandsMakeTheFileOfTheWholeBitmap) {
  for (int w : {16, 32, 57}) {
    TGlMatrix m;
    Small(m, w, 11, 7);
    int cell = 0;
    for (int type = 1; type <= 11; ++type)
      for (int rotation = 0; rotation < 4; ++rotation, cell += 2)
        m.PlaceItem(type, cell % 11, cell / 11)->SetRotation(rotation);
    m.PlaceItem(10, 10, 6)->SetRotation(3);  // bottom right corner
    m.PlaceItem(7, 0, 0)->SetRotation(2);    // top left corner
    m.PlaceItem(9, 4, 5)->Page = 2;
    for (int y = 0; y <= 14; ++y) m.AddSeparatorAt((y % 11) * w, y * w / 2);  // every half row, both edges
    m.AddSeparatorAt(11 * w, 7 * w);                                           // bottom right corner
    m.AddSeparatorAt(5 * w, 3 * w)->Page = 2;
    m.AddAirLine({0, 0}, {10, 6});
    const int height = w * m.Rows;
    for (int page : {-1, 2}) {
      const std::string whole = EncodeBmp24(StrokedBitmap(m, page));
      QImage exported;
      Export_Bitmap(m, &exported, page);
      EXPECT_EQ(EncodeBmp24(exported), whole) << "cell size " << w << " page " << page;
      for (int band_rows : {1, 2, 7, 13, w, height - 1, height, height + 5, 0}) {
        ASSERT_EQ(SaveDiagramBmp(m, page, Path("Bands.bmp"), nullptr, band_rows), BitmapSave::Written);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(Path("Bands.bmp"), bytes));
        EXPECT_EQ(bytes, whole) << "cell size " << w << " page " << page << " bands of " << band_rows;
      }
    }
  }
  EXPECT_EQ(dir_.Count(), 1u);  // no temporary left
}

// A bitmap that cannot be made keeps the previous ".bmp" of the model; the rest is saved.
TEST_F(BitmapFile, ModelSaveWithABitmapThatCannotBeMadeKeepsThePreviousBitmap) {
  ASSERT_TRUE(WriteFileAtomically(Path("Big.bmp"), "previous"));
  TGlMatrix m;
  TGleisNetz network;
  Small(m, 256, 100000, 100000);
  test::ErrorLog errors;
  EXPECT_TRUE(SaveModel(m, network, Path("Big.ini"), {"Big", dir_.Path(), "", ""}));
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind(" TGlMatrix.Export_Bitmap(: ", 0), 0u) << errors.entries[0].text;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("Big.bmp"), bytes));
  EXPECT_EQ(bytes, "previous");
  for (const char* name : {"Big.INI", "Big.GLM", "Big.GA1"}) EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
  EXPECT_EQ(dir_.Count(), 4u);  // no temporary left
}

}  // namespace
}  // namespace travon
