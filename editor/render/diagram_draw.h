#pragma once
// The editor's image of the diagram and the diagram bitmap file.

#include <QImage>
#include <QPainter>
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
// be made is reported and left empty. Canvas and ShowAirLines are restored in every case.
void Export_Bitmap(TGlMatrix& matrix, QImage* bitmap, std::int32_t page);

// Writes the diagram file and, when ExportBitmap is set, the ".bmp" beside it. False with a
// report when either could not be written; a bitmap that could not be written leaves the
// previous ".bmp" as it was. The bitmap is rendered into *bitmap when given (an image the caller
// keeps between saves, so a large diagram is not allocated anew each time), else into a fresh one.
bool SaveToFile(TGlMatrix& matrix, const std::string& file_name, QImage* bitmap = nullptr);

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

}  // namespace travon
