/*
 * Draws 24-pixel tool button pictures: an element type drawn by the diagram's own Draw on a
 * throwaway matrix with a cell width of 24, or a short bold text centred on white.
 */
#include "editor/window/tool_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "editor/model/gl_matrix.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {
constexpr int kIconSize = 24;
}

QIcon ElementToolIcon(int type) {
  QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  TGlMatrix matrix;
  matrix.Width = kIconSize;
  TGLMItem item(&matrix);
  item.Type = static_cast<std::uint8_t>(type);
  QPainter painter(&image);
  PrepareDiagramPainter(painter);
  Draw(item, &painter);
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

QIcon GlyphToolIcon(const QString& text) {
  QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Texts longer than two characters get 6 points instead of 8 so they fit the 24 pixels.
  painter.setFont(SansSerifFont(text.size() > 2 ? 6 : 8, true));
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, text);
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace travon
