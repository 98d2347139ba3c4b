#pragma once
// The editor's image of the diagram and the diagram bitmap file.

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>

#include "editor/model/gl_matrix.h"

namespace travon {

// Pen width of the track symbols and half-side of a separator square for cell size w.
int ElementPenWidth(int w);
int SeparatorHalfSide(int w);

// One element, separator or air line on the canvas or, without one, on its matrix's Canvas;
// nothing without either. An element leaves the pen at its width.
void Draw(const TGLMItem& item, QPainter* canvas);
void Draw(const TGLMTrenner& separator, QPainter* canvas);
void Draw(const TGLMLuftLin& air_line, QPainter* canvas);

// On the matrix's Canvas: the elements of the page (every page below 0), then its separators,
// then, when ShowAirLines is set, its air lines. On an image drawn in one opaque colour (the
// editor's image, the bitmap) the elements are stamped from pictures made once per type,
// rotation and cell size, pixel for pixel what DrawAllOneByOne strokes.
void DrawAll(TGlMatrix& matrix, std::int32_t page);
// The same, every element stroked on its own (any canvas).
void DrawAllOneByOne(TGlMatrix& matrix, std::int32_t page);
// The separators and (when ShowAirLines is set) the air lines of the page on the matrix's Canvas.
void DrawSeparatorsAndAirLines(TGlMatrix& matrix, std::int32_t page);

// Renders the page into the bitmap: W*Cols x W*Rows of BGColor, elements and separators (no air
// lines, grid or controls). An image of that size and format is reused. A bitmap that cannot
// be made is reported and left as it was. The matrix's Canvas and ShowAirLines stay as they are.
void Export_Bitmap(TGlMatrix& matrix, QImage* bitmap, std::int32_t page);

// The bitmap of a page made band by band: any run of rows pixel for pixel what Export_Bitmap
// puts there, so the file can be written without an image of the whole diagram. Holds the
// element pictures and the elements and separators of the page sorted by row; the matrix must
// not change while the bands are made.
class DiagramBands {
 public:
  DiagramBands(const TGlMatrix& matrix, std::int32_t page);
  ~DiagramBands();
  DiagramBands(const DiagramBands&) = delete;
  DiagramBands& operator=(const DiagramBands&) = delete;

  // W*Cols x W*Rows; empty when a bitmap of that size cannot be made.
  QSize Size() const;
  // Draws rows top .. top + band.height() - 1 of the bitmap into band, a 32-bit image as wide
  // as the bitmap.
  void Render(QImage& band, int top) const;

 private:
  struct Index;
  std::unique_ptr<Index> index_;
};

// Writes the diagram file and, when ExportBitmap is set, the ".bmp" beside it. False with a
// report when either could not be written; a bitmap that could not be made or written leaves
// the previous ".bmp" as it was.
bool SaveToFile(TGlMatrix& matrix, const std::string& file_name);

enum class BitmapSave { Written, NotMade, NotWritten };
// Writes the page's bitmap as a 24-bit ".bmp" file, made and written band by band of at most
// band_rows rows (0: bands of about a megabyte), so no more than one band is held besides the
// file's bytes of that band. NotMade: a bitmap of that size cannot be made, reported as by
// Export_Bitmap. NotWritten: the file could not be written, the reason in *error. Either way
// the previous file stays as it was.
BitmapSave SaveDiagramBmp(const TGlMatrix& matrix, std::int32_t page, const std::string& file_name,
                          std::string* error = nullptr, int band_rows = 0);

// Grid lines in RastColor every Width pixels over the whole image: a line at the left and top
// border of every cell. Set straight into the pixels where the painter allows it.
void DrawGrid(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size);
// The same, each line drawn through the painter.
void DrawGridLineByLine(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size);

// Rebuilds the editor's image: background, elements, separators and air lines, the grid (when
// show_grid), then the controls. An image of the right size is reused. False with a report
// when the image cannot be allocated.
bool RedrawDiagram(TGlMatrix& matrix, QImage& image, bool show_grid);

// A 24-bit uncompressed Windows bitmap file of the image. SaveBmp24 writes the rows to the file
// as they are encoded, through a temporary file renamed over the target: a failed write leaves
// the old file (or none) as it was.
std::string EncodeBmp24(const QImage& image);
bool SaveBmp24(const std::string& file_name, const QImage& image, std::string* error = nullptr);

// The same file for a picture of width x height pixels that paint draws band by band into a
// band image the writer owns: paint(band, top) fills rows top .. top + band.height() - 1, the
// bottom band first, each band at most band_rows rows (0: about a megabyte of pixels). Only
// that band and its encoded bytes are held. Exceptions of paint or of making the band pass to
// the caller; SaveBmp24Bands then leaves the old file as it was.
using BandPainter = std::function<void(QImage& band, int top)>;
int DefaultBandRows(int width);
bool SaveBmp24Bands(const std::string& file_name, int width, int height, int band_rows, const BandPainter& paint,
                    std::string* error = nullptr);

}  // namespace travon
