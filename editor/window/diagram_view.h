#pragma once
// Image1: shows the editor's picture at its pixel size and hands mouse actions on it to the main
// window, in picture pixels.

#include <QWidget>

namespace travon {

class TfrmGleisMatrix;

class DiagramView : public QWidget {
 public:
  DiagramView(TfrmGleisMatrix& form, QWidget* parent);
  // The picture shown (owned by the form); the view takes its size.
  void SetPicture(const QImage* picture);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TfrmGleisMatrix& form_;
  const QImage* picture_ = nullptr;
};

}  // namespace travon
