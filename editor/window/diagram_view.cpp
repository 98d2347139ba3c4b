#include "editor/window/diagram_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/error_channel.h"
#include "editor/window/main_window.h"

namespace travon {

namespace {

// Handlers run inside Qt's event loop: nothing may escape them.
template <typename Fn>
void Guarded(const char* name, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ShowError(std::string("TfrmGleisMatrix.") + name + ": " + e.what(), mkError);
  }
}

}  // namespace

DiagramView::DiagramView(TfrmGleisMatrix& form, QWidget* parent) : QWidget(parent), form_(form) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DiagramView::SetPicture(const QImage* picture) {
  picture_ = picture;
  resize(picture_ ? picture_->size() : QSize(0, 0));
  update();
}

QSize DiagramView::sizeHint() const { return picture_ ? picture_->size() : QSize(0, 0); }

void DiagramView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (picture_) painter.drawImage(event->rect(), *picture_, event->rect());
}

void DiagramView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Guarded("Image1MouseDown", [&] { form_.Image1MouseDown(event->button(), p.x(), p.y()); });
}

void DiagramView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Guarded("Image1MouseMove", [&] { form_.Image1MouseMove(p.x(), p.y()); });
}

void DiagramView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Guarded("Image1MouseUp", [&] { form_.Image1MouseUp(event->button(), p.x(), p.y()); });
}

void DiagramView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: the double-click handler, then the press as for a click.
  Guarded("Image1DblClick", [&] { form_.Image1DblClick(); });
  mousePressEvent(event);
}

}  // namespace travon
