/*
 * Shows a picture owned by the form and passes each mouse action to the form's Image1 handlers in
 * picture pixels. Every handler runs through Guarded, so an exception is reported and does not
 * reach Qt's event loop. The picture must stay valid while it is set; SetPicture(nullptr) shrinks
 * the view to zero size.
 */
#include "editor/window/diagram_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/window/guarded.h"
#include "editor/window/main_window.h"

namespace travon {

DiagramView::DiagramView(TfrmGleisMatrix& form, QWidget* parent) : QWidget(parent), form_(form) {
  // Mouse tracking delivers moves with no button held, so Image1MouseMove also sees hovering.
  setMouseTracking(true);
  // Qt does not clear the background before paintEvent.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DiagramView::SetPicture(const QImage* picture) {
  picture_ = picture;
  // The scroll area does not resize its widget, so the view takes the picture's size here.
  resize(picture_ ? picture_->size() : QSize(0, 0));
  update();
}

QSize DiagramView::sizeHint() const { return picture_ ? picture_->size() : QSize(0, 0); }

void DiagramView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the damaged rectangle is copied, at the same place in the picture.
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
  // The second press of a double click: the double-click handler (left button), then the press
  // as for a click.
  if (event->button() == Qt::LeftButton) Guarded("Image1DblClick", [&] { form_.Image1DblClick(); });
  mousePressEvent(event);
}

}  // namespace travon
