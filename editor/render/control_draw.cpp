// Drawing of the layout controls and their selection frames.
#include <algorithm>
#include <cstdlib>

#include "editor/render/control_draw.h"

#include "core/paint/colors.h"
#include "core/paint/draw_line.h"
#include "core/paint/text_measure.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

constexpr std::int32_t kNavy = 0x800000;
constexpr std::int32_t kYellow = 0x00FFFF;

// An explicit canvas wins, then the list's canvas. With neither, the drawing functions do nothing.
QPainter* CanvasOf(QPainter* canvas, const TGLMCompList* list) {
  if (canvas) return canvas;
  return list ? list->Canvas : nullptr;
}

void DrawCentredText(QPainter& p, const TGLMCompBaseItem& c, const QFont& font, const QColor& color, int y) {
  p.setFont(font);
  SetPenColor(p, color);
  // Centres on the control's Width: Left 100, Width 80 and a text 30 wide give x = 125.
  const int x = c.Rect.Left + (c.Width - FontTextWidth(font, c.Text)) / 2;
  WinTextOut(p, x, y, c.Text, color);
}

}  // namespace

void Draw(const TGLMCompBaseItem& c, QPainter* canvas) {
  QPainter* p = CanvasOf(canvas, c.List);
  if (!p) return;
  // Static texts and labels are drawn only from their text; every other kind needs a picture.
  switch (c.Kind()) {
    case ControlKind::StaticText: {
      PainterStateKeeper keep(*p);
      DrawCentredText(*p, c, SansSerifFont(12, true, true), TColorToQColor(kNavy), c.Rect.Top);
      return;
    }
    case ControlKind::Label: {
      PainterStateKeeper keep(*p);
      SetPenColor(*p, TColorToQColor(kYellow));
      p->setBrush(QBrush(TColorToQColor(kYellow), Qt::SolidPattern));
      WinFillRect(*p, c.Rect.Left, c.Rect.Top, c.Rect.Right, c.Rect.Bottom, TColorToQColor(kYellow));
      // 8 point, the style as the canvas has it.
      const QFont font = SansSerifFont(8, p->font().bold(), p->font().italic());
      DrawCentredText(*p, c, font, Qt::black, c.Rect.Top);
      return;
    }
    default: break;
  }
  const ControlPicture* picture = c.Picture();
  // Without a picture nothing is drawn, not even a button's caption.
  if (!picture || !picture->Image) return;
  p->drawImage(c.Rect.Left, c.Rect.Top, *picture->Image);
  if (c.Kind() != ControlKind::Button) return;
  PainterStateKeeper keep(*p);
  const QFont font = SansSerifFont(8);
  // The height of "§" stands for the line height: Top 20, Height 24 and a text 14 high give y =
  // 25.
  const int y = c.Rect.Top + (c.Height - FontTextHeight(font, "§")) / 2;
  DrawCentredText(*p, c, font, Qt::black, y);
}

void DrawSelection(const TGLMCompBaseItem& c, QPainter* canvas) {
  QPainter* p = CanvasOf(canvas, c.List);
  if (!p) return;
  PainterStateKeeper keep(*p);
  p->setRenderHint(QPainter::Antialiasing, false);
  SetPenWidth(*p, 3);
  // Not-source-XOR-destination restores the pixels when the same frame is drawn a second time, so
  // calling this twice removes the frame.
  p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  const TRect& r = c.Rect;
  WinRectangle(*p, r.Left, r.Top, r.Right, r.Bottom);
  const TPoint corners[4] = {{r.Left, r.Top},
                             {r.Left + std::abs(r.Right - r.Left), r.Top},
                             {r.Right, r.Bottom},
                             {r.Left, r.Top + std::abs(r.Bottom - r.Top)}};
  // Each handle is an 8 by 8 pixel square centred on a corner.
  for (const TPoint& k : corners) WinRectangle(*p, k.X - 4, k.Y - 4, k.X + 4, k.Y + 4);
}

// A negative page draws the controls of every page.
void DrawAll(TGLMCompList& list, std::int32_t page) {
  for (const auto& c : list.Items)
    if (page < 0 || c->Page == page) Draw(*c, list.Canvas);
}

void AttachControlDrawing(TGLMCompList& list) {
  // Draws with whatever canvas the list holds when the frame is toggled.
  list.ToggleFrame = [&list](const TGLMCompBaseItem& c) { DrawSelection(c, list.Canvas); };
}

}  // namespace travon
