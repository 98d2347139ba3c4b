#pragma once
// Drawing of the layout controls: the previews the editor shows and the inverting selection
// frames.

#include <QPainter>
#include <cstdint>

#include "editor/model/gl_components.h"

namespace travon {

// A control on the canvas or, without one, on its list's Canvas; nothing without either, and
// nothing for a picture class whose picture is missing.
void Draw(const TGLMCompBaseItem& control, QPainter* canvas);
// The selection frame in the inverting mode: drawn twice, the canvas is as it was.
void DrawSelection(const TGLMCompBaseItem& control, QPainter* canvas);
// Every control of the page (every page below 0) on the list's Canvas, first to last.
void DrawAll(TGLMCompList& list, std::int32_t page);
// Lets the list's SetSelected and Remove toggle the frames on the list's Canvas.
void AttachControlDrawing(TGLMCompList& list);

}  // namespace travon
