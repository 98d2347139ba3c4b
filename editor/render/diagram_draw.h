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

// Grid lines in RastColor every Width pixels over the whole image.
void DrawGrid(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size);

// Rebuilds the editor's image: background, elements, separators and air lines, the grid (when
// show_grid), then the controls. An image of the right size is reused. False with a report
// when the image cannot be allocated.
bool RedrawDiagram(TGlMatrix& matrix, QImage& image, bool show_grid);

// A 24-bit uncompressed Windows bitmap file of the image.
std::string EncodeBmp24(const QImage& image);
bool SaveBmp24(const std::string& file_name, const QImage& image, std::string* error = nullptr);

}  // namespace travon
