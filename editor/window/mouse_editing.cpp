// Mouse editing of the track layer and the control layer, and the editing marks drawn with the
// inverting pen.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include "core/error_channel.h"
#include "core/paint/draw_line.h"
#include "editor/render/control_draw.h"
#include "editor/render/diagram_draw.h"
#include "editor/render/win_canvas.h"
#include "editor/window/diagram_view.h"
#include "editor/window/main_window.h"
#include "editor/window/props_window.h"

namespace travon {

namespace {

// The mark that is not drawn: Shown is false for it, so the inverting draw functions skip it.
constexpr TRect kNoRect{-1, -1, -1, -1};
// TrackToolCode returns these three above the element codes 2..12, and ControlToolCode returns the
// two below besides 1001..1008, so apart from 0 the two layers' codes do not overlap.
constexpr int kAirLineTool = 97;
constexpr int kSeparatorTool = 98;
constexpr int kDeleteTool = 99;
constexpr int kPropsTool = 1096;
constexpr int kControlDeleteTool = 1099;

// A rect counts as drawn only when Left and Right are both at least 0; an air line band that so
// far has only its first cell (Right at -1) is not drawn.
bool Shown(const TRect& r) { return r.Left >= 0 && r.Right >= 0; }
// The eleven element buttons give 2..12, as TrackToolCode returns index + 2.
bool IsElementTool(int t) { return t >= 2 && t <= 12; }

// Maps the seven creation tools, in ControlToolCode's order from 1002, to the names
// CreateByClassName takes; any other code gives nullptr, and ControlMouseDown goes on to its
// props, delete and select cases.
const char* ClassOfTool(int code) {
  switch (code) {
    case 1002: return "TGLMLabel";
    case 1003: return "TGLMRegler";
    case 1004: return "TGLMLS";
    case 1005: return "TGLMRelBtn";
    case 1006: return "TGLMEkuBtn";
    case 1007: return "TGLMButton";
    case 1008: return "TGLMStaticText";
    default: return nullptr;
  }
}

std::string PairText(int a, int b) { return std::to_string(a) + " : " + std::to_string(b); }

// A square reaching 4 pixels to each side of p: (10, 10) gives (6, 6, 14, 14).
TRect MarkerAround(const TPoint& p) { return {p.X - 4, p.Y - 4, p.X + 4, p.Y + 4}; }

}  // namespace

// ---- tool codes ----

int TfrmGleisMatrix::TrackToolCode() const {
  // The first checked button decides, and 0 means no tool. Element index i gives i + 2, e.g.
  // tbtnNewK90 at index 4 gives 6, and PlaceElementAt then places item type 5.
  if (tbtnSelRect->isChecked()) return 1;
  const QAction* elements[] = {tbtnNewGG,  tbtnNewGE, tbtnNewBG, tbtnNewBK, tbtnNewK90, tbtnNewK45W,
                               tbtnNewK45N, tbtnNewWL, tbtnNewWR, tbtnNewWY, tbtnEL};
  for (int i = 0; i < 11; ++i)
    if (elements[i]->isChecked()) return i + 2;
  if (tbtnLL->isChecked()) return kAirLineTool;
  if (tbtnTrenner->isChecked()) return kSeparatorTool;
  if (tbtnDEL->isChecked()) return kDeleteTool;
  return 0;
}

int TfrmGleisMatrix::ControlToolCode() const {
  // tbtnSelRect and tbtnDEL serve both layers; on this layer they give 1001 and 1099.
  if (tbtnSelRect->isChecked()) return 1001;
  const QAction* tools[] = {tbtnGLLabel, tbtnRegler, tbtnCBOLS, tbtnWeicheBtn, tbtnEKU, tbtnButtonON, tbtnStaticText};
  for (int i = 0; i < 7; ++i)
    if (tools[i]->isChecked()) return 1002 + i;
  if (tbtnSTProps->isChecked()) return kPropsTool;
  if (tbtnDEL->isChecked()) return kControlDeleteTool;
  return 0;
}

// ---- editing marks ----

void TfrmGleisMatrix::DrawInverted(const std::function<void(QPainter&)>& draw) {
  if (!canvas_) return;
  PainterStateKeeper keep(*canvas_);
  QPen pen = canvas_->pen();
  pen.setWidth(1);
  canvas_->setPen(pen);
  canvas_->setBrush(Qt::NoBrush);
  // In this mode a shape drawn a second time restores the pixels, so a mark is erased by drawing
  // it again at the same place; the Move and Set functions below rely on that.
  canvas_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  draw(*canvas_);
  PictureChanged();
}

void TfrmGleisMatrix::DrawCellCursor(const TPoint& point) {
  // A negative X means there is no cell cursor.
  if (point.X < 0) return;
  const std::int32_t w = Matrix.Width;
  const TPoint corner = SnapDown(point, w);
  DrawInverted([&](QPainter& p) { WinRectangle(p, corner.X, corner.Y, corner.X + w, corner.Y + w); });
}

void TfrmGleisMatrix::DrawSeparatorMarker(const TRect& rect) {
  if (!Shown(rect)) return;
  DrawInverted([&](QPainter& p) { WinRectangle(p, rect.Left, rect.Top, rect.Right, rect.Bottom); });
}

void TfrmGleisMatrix::DrawAirLineBand(const TRect& rect) {
  if (!Shown(rect)) return;
  // AirLineBand holds cells, and each end is drawn at its cell's centre, cell * w + w / 2: with w
  // = 20, cell (3, 1) gives (70, 30).
  const std::int32_t w = Matrix.Width, h = w / 2;
  DrawInverted([&](QPainter& p) {
    DrawLine(p, rect.Left * w + h, rect.Top * w + h, rect.Right * w + h, rect.Bottom * w + h);
  });
}

// Each draw inverts, so a second call takes all three marks off again.
void TfrmGleisMatrix::DrawMarks() {
  DrawCellCursor(CellCursor);
  DrawAirLineBand(AirLineBand);
  DrawSeparatorMarker(SeparatorMarker);
}

void TfrmGleisMatrix::MoveCellCursor(const TPoint& point) {
  // The old mark is drawn again to erase it before the field changes; in the other order it would
  // stay on the picture.
  DrawCellCursor(CellCursor);
  CellCursor = point;
  DrawCellCursor(CellCursor);
}

void TfrmGleisMatrix::SetSeparatorMarker(const TRect& rect) {
  DrawSeparatorMarker(SeparatorMarker);
  SeparatorMarker = rect;
  DrawSeparatorMarker(SeparatorMarker);
}

void TfrmGleisMatrix::SetAirLineBand(const TRect& rect) {
  DrawAirLineBand(AirLineBand);
  AirLineBand = rect;
  DrawAirLineBand(AirLineBand);
}

bool TfrmGleisMatrix::InsidePicture(int x, int y) const {
  return x >= ImageRect.Left && y >= ImageRect.Top && x < ImageRect.Right && y < ImageRect.Bottom;
}

// ---- entry points ----

void TfrmGleisMatrix::Image1MouseDown(Qt::MouseButton button, int x, int y) {
  // On a press or release LastMouse is set before dispatch, on a move after it, because
  // ControlMouseMove reads it as the previous position.
  LastMouse = {x, y};
  // Layer index 0 is the track layer; any other index is the control layer.
  if (cboLayer->currentIndex() == 0) TrackMouseDown(button, x, y);
  else ControlMouseDown(button, x, y);
}

void TfrmGleisMatrix::Image1MouseMove(int x, int y) {
  if (cboLayer->currentIndex() == 0) TrackMouseMove(x, y);
  else ControlMouseMove(x, y);
  LastMouse = {x, y};
}

void TfrmGleisMatrix::Image1MouseUp(Qt::MouseButton button, int x, int y) {
  LastMouse = {x, y};
  if (cboLayer->currentIndex() == 0) TrackMouseUp(button, x, y);
  else ControlMouseUp(button, x, y);
}

void TfrmGleisMatrix::Image1DblClick() {
  // The field is cleared without an inverted erase because Redraw repaints the whole picture.
  AirLinePending = false;
  AirLineBand = kNoRect;
  Redraw();
}

// ---- track layer ----

void TfrmGleisMatrix::TrackMouseDown(Qt::MouseButton button, int x, int y) {
  const int t = TrackToolCode();
  const TPoint cell = CellOf({x, y}, Matrix.Width);
  // The element rotated is the one under the cell cursor, which still marks the previous click
  // because the cursor only moves further down.
  if (button == Qt::RightButton && (t == 0 || IsElementTool(t))) {
    RotateMarkedElement(cell);
    return;
  }
  // The selection tool leaves the cell cursor where it is.
  if (t != 1) MoveCellCursor({x, y});
  if (t == kAirLineTool) {
    if (!Matrix.AirLineAllowedAt(cell)) {
      ShowMsg("Luftlinie nicht zulässig!");
      return;
    }
    if (!AirLinePending) {
      // The first click erases any band and stores the start cell directly, with Right at -1, so
      // nothing is drawn until a mouse move gives the band an end.
      SetAirLineBand(kNoRect);
      AirLineBand = {cell.X, cell.Y, -1, -1};
      AirLinePending = true;
    } else if (button == Qt::RightButton) {
      SetAirLineBand(kNoRect);
      AirLinePending = false;
    } else {
      TGLMLuftLin* line = nullptr;
      // A line is made only when the band is shown, that is, when the mouse has moved since the
      // first click; only the new line is drawn, not a full redraw.
      if (Shown(AirLineBand)) {
        const TPoint first{AirLineBand.Left, AirLineBand.Top};
        AirLineBand.Right = cell.X;
        AirLineBand.Bottom = cell.Y;
        line = Matrix.AddAirLine(first, cell);
      }
      SetAirLineBand(kNoRect);
      AirLineBand = kNoRect;
      AirLinePending = false;
      if (line) {
        Draw(*line, nullptr);
        PictureChanged();
      }
    }
  } else if (t == kSeparatorTool) {
    if (button == Qt::LeftButton) {
      if (!Matrix.SeparatorAllowed(x, y)) return;
      if (TGLMTrenner* s = Matrix.AddSeparatorAt(x, y)) {
        // The first call erases the marker drawn on mouse moves and draws it at the snapped point,
        // and the second takes that one off.
        SetSeparatorMarker(MarkerAround(SnapRound({x, y}, Matrix.Width / 2)));
        SetSeparatorMarker(kNoRect);
        Draw(*s, nullptr);
        PictureChanged();
      }
    } else if (button == Qt::RightButton) {
      if (Matrix.RemoveSeparatorAt(x, y)) Redraw();
    }
  } else if (t == kDeleteTool) {
    // The cell cursor has just moved to the click, so both an air line ending in that cell and the
    // element in it are removed.
    DeleteMarkedAirLine(cell);
    DeleteMarkedElement(cell);
  }
}

void TfrmGleisMatrix::TrackMouseMove(int x, int y) {
  const TPoint cell = CellOf({x, y}, Matrix.Width);
  StatusPanels[0]->setText(QString::fromStdString(PairText(x, y)));
  StatusPanels[1]->setText(QString::fromStdString(PairText(cell.X, cell.Y)));
  const int t = TrackToolCode();
  // The band follows the mouse only while a line is pending; the separator marker is snapped with
  // half a cell width.
  if (t == kAirLineTool && AirLinePending)
    SetAirLineBand({AirLineBand.Left, AirLineBand.Top, cell.X, cell.Y});
  else if (t == kSeparatorTool)
    SetSeparatorMarker(MarkerAround(SnapRound({x, y}, Matrix.Width / 2)));
}

void TfrmGleisMatrix::TrackMouseUp(Qt::MouseButton, int x, int y) {
  // A release outside the picture places nothing (the cell would lie outside the diagram).
  if (IsElementTool(TrackToolCode()) && InsidePicture(x, y)) PlaceElementAt({x, y});
}

void TfrmGleisMatrix::PlaceElementAt(const TPoint& point) {
  // Tool codes 2..12 become item types 1..11.
  Matrix.PlaceItem(TrackToolCode() - 1, CellOf(point, Matrix.Width).X, CellOf(point, Matrix.Width).Y);
  Redraw();
}

void TfrmGleisMatrix::RotateMarkedElement(const TPoint& cell) {
  // The guard tests the clicked cell, but the element is looked up at the cell cursor.
  if (cell.X < 0 || cell.Y < 0 || CellCursor.X < 0) return;
  TGLMItem* e = Matrix.FindItem(CellOf(CellCursor, Matrix.Width), -1);
  if (!e || e->Type == 0) return;
  e->SetRotation(e->Rotation + 1);
  Redraw();
}

void TfrmGleisMatrix::DeleteMarkedElement(const TPoint& cell) {
  if (cell.X < 0 || cell.Y < 0 || CellCursor.X < 0) return;
  if (TGLMItem* e = Matrix.FindItem(CellOf(CellCursor, Matrix.Width), -1)) {
    Matrix.RemoveItem(e);
    Redraw();
  }
}

void TfrmGleisMatrix::DeleteMarkedAirLine(const TPoint& cell) {
  if (cell.X < 0 || cell.Y < 0 || CellCursor.X < 0) return;
  if (TGLMLuftLin* line = Matrix.LuftLin.FindByEnd(CellOf(CellCursor, Matrix.Width))) {
    Matrix.RemoveAirLine(line);
    Redraw();
  }
}

// ---- control layer ----

void TfrmGleisMatrix::ControlMouseDown(Qt::MouseButton button, int x, int y) {
  // Every press ends a drag; only a press on the selected control below starts one again.
  Dragging = false;
  const int c = ControlToolCode();
  TGLMCompList& comps = Matrix.Comps;
  if (const char* name = ClassOfTool(c)) {
    if (TGLMCompBaseItem* k = comps.CreateByClassName({x, y}, name)) {
      Draw(*k, nullptr);
      PictureChanged();
      // After one control is made, tbtnSele is checked again.
      tbtnSele->setChecked(true);
    }
  } else if (c == kPropsTool) {
    ShowComponentProps({x, y});
  } else if (c == kControlDeleteTool) {
    if (TGLMCompBaseItem* k = comps.FindAt({x, y}, -1)) {
      // The property window drops its rows first, so it holds no pointer to the control that is
      // removed next.
      PropsWindow->ForgetComponent(k);
      comps.Selected = nullptr;
      comps.Remove(k);
      Redraw();
    }
  } else if (button == Qt::LeftButton) {
    TGLMCompBaseItem* old = comps.Selected;
    comps.SetSelected(old);
    TGLMCompBaseItem* k = comps.FindAt({x, y}, -1);
    if (k) {
      // A press on the control that is already selected starts a drag, and its rect is kept so
      // that a drop outside the picture can put it back.
      if (old == k) {
        Dragging = true;
        drag_start_ = k->Rect;
      }
      comps.SetSelected(k);
    } else {
      // A click on empty space leaves no control selected (its frame is already off).
      comps.Selected = nullptr;
    }
    PictureChanged();
  } else if (button == Qt::RightButton) {
    ShowComponentProps({x, y});
  }
}

void TfrmGleisMatrix::ShowComponentProps(const TPoint& point) {
  TGLMCompList& comps = Matrix.Comps;
  comps.SetSelected(comps.Selected);
  TGLMCompBaseItem* k = comps.FindAt(point, -1);
  if (!k) {
    comps.Selected = nullptr;
    PictureChanged();
    return;
  }
  comps.SetSelected(k);
  PictureChanged();
  PropsWindow->ShowComponent(k);
  PropsWindow->show();
  PropsWindow->raise();
}

void TfrmGleisMatrix::ControlMouseMove(int x, int y) {
  TGLMCompBaseItem* k = Matrix.Comps.Selected;
  if (!Dragging || !k) return;
  // The offset is taken from the previous move: LastMouse (100, 50) and a move to (104, 47) shift
  // the control by (4, -3). Right and Bottom follow from Width and Height, so its size stays.
  const int dx = x - LastMouse.X, dy = y - LastMouse.Y;
  // SetSelected is called with the same control before and after the rect changes, matching the
  // paired calls on a press.
  Matrix.Comps.SetSelected(k);
  k->Rect.Left += dx;
  k->Rect.Top += dy;
  k->Rect.Right = k->Rect.Left + k->Width;
  k->Rect.Bottom = k->Rect.Top + k->Height;
  Matrix.Comps.SetSelected(k);
  PictureChanged();
}

void TfrmGleisMatrix::ControlMouseUp(Qt::MouseButton, int x, int y) {
  if (!Dragging) return;
  Dragging = false;
  // A drag that ends outside the picture moves nothing.
  if (TGLMCompBaseItem* k = Matrix.Comps.Selected; k && !InsidePicture(x, y)) k->Rect = drag_start_;
  // The selection ends with every drag, whether the control moved or was put back.
  Matrix.Comps.Selected = nullptr;
  Redraw();
}

}  // namespace travon
