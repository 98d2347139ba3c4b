#pragma once
// One lamp (LED) drawn as a filled shape, and the drawing of a lamp shared by the lamp chain.
// Colours are $00BBGGRR values.

#include <QWidget>
#include <cstdint>

class QPainter;

namespace travon {

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TLEDDirection { ledHorizontal, ledVertical };

inline constexpr std::int32_t clLime = 0x00FF00;
inline constexpr std::int32_t clGreen = 0x008000;

// Lamp geometry shared by the lamp and the chains.
inline constexpr int LEDWidth = 8;
inline constexpr int LEDHeight = 12;
inline constexpr int LEDPitch = 12;

bool IsSquareShape(TShapeType shape);
// Draws shape over box (Windows end-pixel rule: box.right() and box.bottom() are the last
// pixels) with a black outline and the fill colour; corner is the rounded corner's size.
void DrawLEDShape(QPainter& painter, const QRect& box, TShapeType shape, int corner, std::int32_t fill);

// The look shared by the lamp and the lamp chain: the colours of a lit and a dark lamp, and the shape.
struct TLEDLook {
  std::int32_t FarbeEin = clLime;
  std::int32_t FarbeAus = clGreen;
  TShapeType Style = stRectangle;
  std::int32_t Fill(bool on) const { return on ? FarbeEin : FarbeAus; }
};

class TLumi : public QWidget {
  Q_OBJECT

 public:
  explicit TLumi(QWidget* owner = nullptr);

  bool LEDEin() const { return ledEin_; }
  void SetLEDEin(bool value);
  std::int32_t LEDFarbeEin() const { return look_.FarbeEin; }
  void SetLEDFarbeEin(std::int32_t value);
  std::int32_t LEDFarbeAus() const { return look_.FarbeAus; }
  void SetLEDFarbeAus(std::int32_t value);
  TShapeType LEDStyle() const { return look_.Style; }
  // Square shapes make the lamp square (the smaller side).
  void SetLEDStyle(TShapeType value);
  TLEDDirection LEDDirection() const { return direction_; }
  // A change of direction swaps width and height.
  void SetLEDDirection(TLEDDirection value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitSquare();

  bool ledEin_ = true;
  TLEDLook look_;
  TLEDDirection direction_ = ledVertical;
};

}  // namespace travon
