/*
 * Paints the five control preview pictures into RGB32 images filled with a grey face colour,
 * building buttons from RaisedButton's bevel, and gives the list references to them.
 * AssignControlPictures stores pointers into the ControlPictures it receives, so that object must
 * stay alive and in place while the list draws. It then attaches control drawing so the list
 * toggles selection frames.
 */
#include "editor/render/control_pictures.h"

#include <QPainter>

#include "editor/render/control_draw.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

const QColor kFace(212, 208, 200);
const QColor kShadow(128, 128, 128);

// Bevel: white top and left edges, a grey shadow one pixel inside the bottom and right, and a
// black outer bottom and right edge. A null or empty caption draws no text.
void RaisedButton(QPainter& p, const QRect& r, const char* caption) {
  p.fillRect(r, kFace);
  p.setPen(Qt::white);
  p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  p.setPen(kShadow);
  p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
  p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  p.setPen(Qt::black);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  if (caption && *caption) p.drawText(r, Qt::AlignCenter, QString::fromUtf8(caption));
}

QImage NewPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kFace);
  return image;
}

}  // namespace

ControlPictures MakeControlPictures() {
  ControlPictures pictures;
  const QFont font = SansSerifFont(8);

  pictures.BtnWeiche = NewPicture(17, 16);
  pictures.BtnEKU = NewPicture(53, 22);
  pictures.ButtonON = NewPicture(75, 21);
  // Each QPainter lives only for one loop pass, so its painting is finished before the next image
  // is touched.
  for (auto [image, caption] : {std::pair{&pictures.BtnWeiche, "o"}, std::pair{&pictures.BtnEKU, "--^--"},
                                std::pair{&pictures.ButtonON, ""}}) {
    QPainter p(image);
    p.setFont(font);
    RaisedButton(p, image->rect(), caption);
  }

  pictures.ComboBox = NewPicture(69, 21);
  {
    QPainter p(&pictures.ComboBox);
    p.setFont(font);
    p.fillRect(QRect(0, 0, 69, 21), Qt::white);
    p.setPen(kShadow);
    p.drawRect(QRect(0, 0, 68, 20));
    // The drop-down button sits at the right edge, inside the grey frame.
    RaisedButton(p, QRect(52, 2, 15, 17), "");
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const QPoint arrow[3] = {QPoint(56, 9), QPoint(63, 9), QPoint(59, 13)};
    p.drawPolygon(arrow, 3);
    p.drawText(QRect(4, 0, 46, 21), Qt::AlignVCenter | Qt::AlignLeft, "AUS");
  }

  pictures.Speedi = NewPicture(184, 24);
  {
    QPainter p(&pictures.Speedi);
    p.setFont(font);
    RaisedButton(p, QRect(0, 2, 18, 20), "<");
    RaisedButton(p, QRect(19, 2, 18, 20), "H");
    RaisedButton(p, QRect(38, 2, 18, 20), ">");
    p.fillRect(QRect(58, 2, 26, 20), Qt::white);
    p.setPen(kShadow);
    p.drawRect(QRect(58, 2, 25, 19));
    p.setPen(Qt::black);
    p.drawText(QRect(58, 2, 26, 20), Qt::AlignCenter, "14");
    p.setPen(kShadow);
    p.drawLine(90, 10, 180, 10);
    p.setPen(Qt::white);
    p.drawLine(90, 11, 180, 11);
    p.setPen(Qt::black);
    // Ticks at x = 90, 99, …, 180 give eleven ticks along the track line.
    for (int x = 90; x <= 180; x += 9) p.drawLine(x, 18, x, 21);
    RaisedButton(p, QRect(104, 3, 8, 14), "");
  }
  return pictures;
}

// Returns an empty reference for a null image. Otherwise it holds the image's address, not a copy,
// together with its size.
ControlPicture PictureRef(const QImage& image) {
  if (image.isNull()) return {};
  return {&image, image.width(), image.height()};
}

void AssignControlPictures(TGLMCompList& list, const ControlPictures& pictures) {
  list.imgSpeedi = PictureRef(pictures.Speedi);
  list.imgComboBox = PictureRef(pictures.ComboBox);
  list.imgBtnWeiche = PictureRef(pictures.BtnWeiche);
  list.imgBtnEKU = PictureRef(pictures.BtnEKU);
  list.imgButtonON = PictureRef(pictures.ButtonON);
  AttachControlDrawing(list);
}

}  // namespace travon
