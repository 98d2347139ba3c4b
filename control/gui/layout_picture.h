#pragma once
// The layout picture of the control program: the widget that shows it (Image1) and the drawing
// of the track paths and points onto the model's bitmap.

#include <QImage>
#include <QWidget>
#include <functional>

namespace travon {

class TGleisNetz;

// Shows one image at its own size and reports mouse moves and presses in picture pixels.
class LayoutImage : public QWidget {
  Q_OBJECT

 public:
  explicit LayoutImage(QWidget* parent = nullptr);

  const QImage& Picture() const { return picture_; }
  // Shows the image; the widget takes the image's size, at least min_size in each direction.
  void SetPicture(const QImage& picture, int min_size = 0);
  QImage& MutablePicture() { return picture_; }

  std::function<void(int x, int y)> OnMouseMove;
  std::function<void()> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

// The picture shown when no model is loaded: 200 x 100 pixels of colour $F0FBFF.
QImage CreateBlankBitmap();
// Every track path with at least two usable points: a navy polyline of width 8, then an aqua
// one of width 4 over it.
void DrawTracks(QImage& picture, const TGleisNetz& net);
// Every track point: a navy rectangle (kind 1), a white rectangle (kind 2) or a small white
// circle (any other kind) around its coordinates.
void DrawPoints(QImage& picture, const TGleisNetz& net);
// Loads the bitmap file into the picture (a file that does not load leaves it unchanged), then
// draws the tracks and points on it. False when the file did not load; error then says why when
// the file is there but cannot be read (not a regular file, too large, no access).
bool LoadLayoutPicture(QImage& picture, const std::string& bmp_file, const TGleisNetz& net,
                       std::string* error = nullptr);

}  // namespace travon
