// Drawing of the layout controls and their selection frames.
#include <algorithm>
#include <cstdlib>

#include "editor/model/gl_components.h"
#include "core/gui/colors.h"
#include "core/gui/draw_line.h"
#include "core/gui/text_measure.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

constexpr std::int32_t kNavy = 0x800000;
constexpr std::int32_t kYellow = 0x00FFFF;

QPainter* CanvasOf(QPainter* canvas, const TGLMCompList* list) {
  if (canvas) return canvas;
  return list ? list->Canvas : nullptr;
}

void DrawCentredText(QPainter& p, const TGLMCompBaseItem& c, const QFont& font, const QColor& color, int y) {
  p.setFont(font);
  SetPenColor(p, color);
  const int x = c.Rect.Left + (c.Width - FontTextWidth(font, c.Text)) / 2;
  WinTextOut(p, x, y, c.Text, color);
}

}  // namespace

void TGLMCompBaseItem::Draw(QPainter* canvas) const {
  QPainter* p = CanvasOf(canvas, List);
  if (!p) return;
  switch (Kind()) {
    case ControlKind::StaticText: {
      PainterStateKeeper keep(*p);
      DrawCentredText(*p, *this, SansSerifFont(12, true, true), TColorToQColor(kNavy), Rect.Top);
      return;
    }
    case ControlKind::Label: {
      PainterStateKeeper keep(*p);
      SetPenColor(*p, TColorToQColor(kYellow));
      p->setBrush(QBrush(TColorToQColor(kYellow), Qt::SolidPattern));
      WinFillRect(*p, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, TColorToQColor(kYellow));
      // 8 point, the style as the canvas has it.
      const QFont font = SansSerifFont(8, p->font().bold(), p->font().italic());
      DrawCentredText(*p, *this, font, Qt::black, Rect.Top);
      return;
    }
    default: break;
  }
  const ControlPicture* picture = Picture();
  if (!picture || !picture->Image) return;
  p->drawImage(Rect.Left, Rect.Top, *picture->Image);
  if (Kind() != ControlKind::Button) return;
  PainterStateKeeper keep(*p);
  const QFont font = SansSerifFont(8);
  const int y = Rect.Top + (Height - FontTextHeight(font, "§")) / 2;
  DrawCentredText(*p, *this, font, Qt::black, y);
}

void TGLMCompBaseItem::DrawSelection(QPainter* canvas) const {
  QPainter* p = CanvasOf(canvas, List);
  if (!p) return;
  PainterStateKeeper keep(*p);
  p->setRenderHint(QPainter::Antialiasing, false);
  SetPenWidth(*p, 3);
  p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  WinRectangle(*p, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  const TPoint corners[4] = {{Rect.Left, Rect.Top},
                             {Rect.Left + std::abs(Rect.Right - Rect.Left), Rect.Top},
                             {Rect.Right, Rect.Bottom},
                             {Rect.Left, Rect.Top + std::abs(Rect.Bottom - Rect.Top)}};
  for (const TPoint& c : corners) WinRectangle(*p, c.X - 4, c.Y - 4, c.X + 4, c.Y + 4);
}

void TGLMCompList::DrawAll(std::int32_t page) {
  for (const auto& c : Items)
    if (page < 0 || c->Page == page) c->Draw(Canvas);
}

void TGLMCompList::SetSelected(TGLMCompBaseItem* control) {
  if (!control && Selected) Selected->DrawSelection(Canvas);
  Selected = control;
  if (control) control->DrawSelection(Canvas);
}

void TGLMCompList::Remove(TGLMCompBaseItem* control) {
  SetSelected(Selected);
  Selected = nullptr;
  std::erase_if(Items, [control](const auto& c) { return c.get() == control; });
}

}  // namespace travon
