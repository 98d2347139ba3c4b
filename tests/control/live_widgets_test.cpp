// The light-barrier selector as it is drawn: in the look of its state, with the colour the
// polling gave it, and without handing the style a new palette for every repaint.

#include "control/gui/live_widgets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <functional>
#include <set>

namespace travon {
namespace {

constexpr std::int32_t kYellow = 0x00FFFF;
constexpr std::int32_t kWindowColor = static_cast<std::int32_t>(0xFF000005);  // the system's window colour

// A selector as the main window makes it, coloured by the polling.
void Prepare(LiveComboBox& selector) {
  selector.addItems({"AUS", "BSTOP", "FSTOP"});
  selector.setCurrentIndex(0);
  selector.resize(80, 24);
  selector.SetBackgroundColor(kYellow);
}

QImage Drawn(LiveComboBox& selector) {
  QImage image(selector.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  selector.render(&image);
  return image;
}

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + b.width() * b.height();
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return differing;
}

// Whatever happened before, the selector is drawn as one that was always in its present state.
TEST(LightBarrierSelector, IsDrawnInTheLookOfItsPresentState) {
  LiveComboBox always_disabled;
  Prepare(always_disabled);
  always_disabled.setEnabled(false);
  const QImage disabled = Drawn(always_disabled);
  LiveComboBox always_enabled;
  Prepare(always_enabled);
  const QImage enabled = Drawn(always_enabled);
  ASSERT_GT(DifferingPixels(disabled, enabled), 0) << "the style draws both states alike";

  struct Case {
    const char* name;
    std::function<void(LiveComboBox&)> history;  // paints and state changes before the last paint
    bool enabled_at_last;
  };
  const Case cases[] = {
      {"disabled after its first paint", [](LiveComboBox& s) { Drawn(s); s.setEnabled(false); }, false},
      {"disabled after paints in two colours",
       [](LiveComboBox& s) {
         Drawn(s);
         s.SetBackgroundColor(kWindowColor);
         Drawn(s);
         s.SetBackgroundColor(kYellow);
         s.setEnabled(false);
       },
       false},
      {"enabled again after a paint while disabled",
       [](LiveComboBox& s) {
         s.setEnabled(false);
         Drawn(s);
         s.setEnabled(true);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveComboBox selector;
    Prepare(selector);
    c.history(selector);
    ASSERT_EQ(selector.isEnabled(), c.enabled_at_last);
    EXPECT_EQ(DifferingPixels(Drawn(selector), c.enabled_at_last ? enabled : disabled), 0);
  }
}

// The palettes the style gets to draw the selector with, by their cache keys.
class PaletteRecordingStyle : public QProxyStyle {
 public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_ComboBox) keys.insert(option->palette.cacheKey());
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  mutable std::set<qint64> keys;
};

// The style keys its cached pixmaps by the palette: repaints while the colour flips between two
// values, enabled or not, hand it one palette per colour, not a new one per paint.
TEST(LightBarrierSelector, RepaintsWhileItsColourChangesUseOnePalettePerColour) {
  PaletteRecordingStyle style;  // outlives the selector that uses it
  LiveComboBox selector;
  selector.setStyle(&style);
  Prepare(selector);
  for (int i = 0; i < 20; ++i) {
    selector.setEnabled(i % 4 < 2);
    selector.SetBackgroundColor(i % 2 == 0 ? kYellow : kWindowColor);
    Drawn(selector);
  }
  EXPECT_LE(style.keys.size(), 2u);
}

}  // namespace
}  // namespace travon
