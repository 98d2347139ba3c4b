/*
 * Tests the lamp, lamp chain and button chain widgets on their own, without any bus. The lamp test
 * checks the default 8x12 size and colours, and how direction and style change the size. The chain
 * fixtures set their event handlers in SetUp; each handler checks that the chain itself is the
 * sender and records what it got, and the tests then read those records. The button chain tests
 * check the layout numbers: a 2-pixel margin, 12-pixel buttons and the extra button after them.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

#include "config/widgets/btn_kette.h"
#include "config/widgets/lumi.h"
#include "config/widgets/lumi_kette.h"

namespace travon {
namespace {

// Switching to horizontal swaps width and height; setting the same direction a second time leaves
// 12x8 as it is.
TEST(LumiTest, SquareShapesAndDirectionReshapeTheLamp) {
  TLumi lumi;
  EXPECT_EQ(lumi.size(), QSize(8, 12));
  EXPECT_TRUE(lumi.LEDEin());
  EXPECT_EQ(lumi.LEDFarbeEin(), clLime);
  EXPECT_EQ(lumi.LEDFarbeAus(), clGreen);
  lumi.SetLEDDirection(ledHorizontal);
  EXPECT_EQ(lumi.size(), QSize(12, 8));
  lumi.SetLEDDirection(ledHorizontal);  // unchanged: no swap
  EXPECT_EQ(lumi.size(), QSize(12, 8));

  TLumi circle;
  circle.SetLEDStyle(stCircle);
  circle.resize(20, 30);
  // The lamp is painted by grab() before its size is checked: the circle ends at 20x20 from 20x30,
  // while the ellipse below keeps 20x30.
  circle.grab();
  EXPECT_EQ(circle.size(), QSize(20, 20));
  TLumi ellipse;
  ellipse.SetLEDStyle(stEllipse);
  ellipse.resize(20, 30);
  ellipse.grab();
  EXPECT_EQ(ellipse.size(), QSize(20, 30));
  // Changing the ellipse to a round square gives 20x20 without a grab.
  ellipse.SetLEDStyle(stRoundSquare);
  EXPECT_EQ(ellipse.size(), QSize(20, 20));
}

class LumiKetteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kette.onLEDValueChange = [this](QObject* sender) {
      EXPECT_EQ(sender, &kette);
      ++events;
    };
  }
  TLumiKette kette;
  int events = 0;
};

// A new chain has eight lamps and the value -1. Setting the same value twice fires twice, but with
// zero lamps the value is stored and no event fires.
TEST_F(LumiKetteTest, ValueFiresEveryTimeButNotWithoutLamps) {
  EXPECT_EQ(kette.LEDAnzahl(), 8);
  EXPECT_EQ(kette.LEDValue(), -1);
  kette.SetLEDValue(0x0005);
  kette.SetLEDValue(0x0005);
  EXPECT_EQ(events, 2);
  kette.SetLEDAnzahl(0);
  kette.SetLEDValue(3);
  EXPECT_EQ(kette.LEDValue(), 3);
  EXPECT_EQ(events, 2);
}

// ToggleLED flips bit k: 0x0005 with bit 2 flipped is 0x0001, and bit 16 adds 0x00010000 even
// though only 16 lamps exist. Toggling never fires an event.
TEST_F(LumiKetteTest, ToggleFlipsAnyOfTheThirtyTwoBitsSilently) {
  kette.SetLEDAnzahl(16);
  kette.SetLEDValue(0x0005);
  events = 0;
  kette.ToggleLED(2);
  EXPECT_EQ(kette.LEDValue(), 0x0001);
  kette.ToggleLED(16);
  EXPECT_EQ(kette.LEDValue(), 0x00010001);
  kette.ToggleLED(31);
  // The value is cast to unsigned so that a set bit 31 compares as 0x80010001.
  EXPECT_EQ(static_cast<std::uint32_t>(kette.LEDValue()), 0x80010001u);
  kette.ToggleLED(31);
  for (int outside : {32, 40, -1}) {
    kette.ToggleLED(outside);
    EXPECT_EQ(kette.LEDValue(), 0x00010001) << outside;
  }
  EXPECT_EQ(events, 0);
}

// A count above 32 is refused and the 8 lamps stay. The width is 12 per lamp plus 4, so 32 lamps
// give 388.
TEST_F(LumiKetteTest, CountIsLimitedAndTheChainGrowsToFit) {
  kette.SetLEDAnzahl(40);
  EXPECT_EQ(kette.LEDAnzahl(), 8);
  kette.SetLEDAnzahl(32);
  EXPECT_EQ(kette.LEDAnzahl(), 32);
  EXPECT_EQ(kette.width(), 12 * 32 + 4);

  TLumiKette placed;
  placed.resize(50, 10);
  placed.SetLEDAnzahl(16);
  // 16 lamps need 12*16+4 = 196 pixels, and the height grows from 10 to 20.
  EXPECT_EQ(placed.size(), QSize(196, 20));
  placed.resize(300, 30);  // never shrinks below the size it was given
  placed.SetLEDAnzahl(4);
  EXPECT_EQ(placed.size(), QSize(300, 30));
  placed.resize(10, 10);
  // Resizing to 10x10 with 4 lamps gives 52x20, which is 12*4+4: the chain does not go below what
  // its lamps need.
  EXPECT_EQ(placed.size(), QSize(52, 20));
}

class BtnKetteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number comes by reference, and the numbers are kept in click order.
    kette.OnBtnNrClick = [this](QObject* sender, int& nr) {
      EXPECT_EQ(sender, &kette);
      clicked.push_back(nr);
    };
    kette.OnBtnZusatzClick = [this](QObject* sender) {
      EXPECT_EQ(sender, &kette);
      ++extra;
    };
  }
  TBtnKette kette;
  std::vector<int> clicked;
  int extra = 0;
};

// Button n sits at x = 2+12n, 12 wide and 22 high inside a height of 26. The total width is
// 2+8*12+2 = 100, and Button(8) is past the end, so it is null.
TEST_F(BtnKetteTest, StartsWithEightNumberedButtons) {
  EXPECT_EQ(kette.BtnAnzahl(), 8);
  EXPECT_FALSE(kette.BtnZusatzEnable());
  EXPECT_EQ(kette.BtnZusatzWidth(), 32);
  EXPECT_EQ(kette.BtnZusatzCaption(), "SET");
  EXPECT_EQ(kette.size(), QSize(100, 26));
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(kette.Button(n)->geometry(), QRect(2 + 12 * n, 2, 12, 22));
    EXPECT_EQ(kette.Button(n)->text().toStdString(), std::to_string(n));
  }
  EXPECT_EQ(kette.Button(8), nullptr);
}

// The QPointers show that shrinking to 3 deletes buttons 3 and 4. The width becomes 3*12+4 = 40,
// and the counts 0, 33 and -1 are ignored.
TEST_F(BtnKetteTest, CountChangesAddOrFreeTheLastButtons) {
  QPointer<QToolButton> fourth = kette.Button(3);
  QPointer<QToolButton> fifth = kette.Button(4);
  kette.SetBtnAnzahl(3);
  EXPECT_EQ(kette.BtnAnzahl(), 3);
  EXPECT_TRUE(fourth.isNull());
  EXPECT_TRUE(fifth.isNull());
  EXPECT_EQ(kette.width(), 40);
  for (int ignored : {0, 33, -1}) {
    kette.SetBtnAnzahl(ignored);
    EXPECT_EQ(kette.BtnAnzahl(), 3);
  }
  kette.SetBtnAnzahl(32);
  EXPECT_EQ(kette.BtnAnzahl(), 32);
  EXPECT_EQ(kette.Button(31)->text().toStdString(), "31");
  EXPECT_EQ(kette.Button(31)->x(), 2 + 12 * 31);
}

// Every caption must fit its button's width. Only the one-digit captions 0 to 9 must also keep the
// chain's font.
TEST_F(BtnKetteTest, EveryCaptionFitsItsButton) {
  kette.SetBtnAnzahl(32);
  for (int n = 0; n < 32; ++n) {
    const QToolButton* button = kette.Button(n);
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width()) << n;
    if (n < 10) {
      EXPECT_EQ(button->font(), kette.font()) << n;  // one digit fits as it is
    }
  }
}

// A click sets Caption even when the handlers are null.
TEST_F(BtnKetteTest, ClicksReportTheButtonNumberAndSetTheCaption) {
  kette.Button(5)->click();
  EXPECT_EQ(kette.Caption(), "5");
  kette.Button(0)->click();
  EXPECT_EQ(clicked, (std::vector<int>{5, 0}));
  EXPECT_EQ(kette.Caption(), "0");
  kette.ZusatzButton()->click();
  EXPECT_EQ(extra, 1);
  kette.OnBtnNrClick = nullptr;  // unassigned events are skipped
  kette.OnBtnZusatzClick = nullptr;
  kette.Button(1)->click();
  kette.ZusatzButton()->click();
  EXPECT_EQ(kette.Caption(), "1");
}

// The handler shrinks the chain to 2 while button 7 is still handling its own mouse release. Real
// press and release events make the click happen inside that handling, and the chain must end with
// 2 buttons and a single report.
TEST_F(BtnKetteTest, HandlerMayFreeTheClickedButton) {
  kette.OnBtnNrClick = [this](QObject*, int& nr) {
    clicked.push_back(nr);
    kette.SetBtnAnzahl(2);
  };
  // Clicked with the mouse, as an operator does.
  QToolButton* button = kette.Button(7);
  // Point (6,11) lies inside the 12x22 button.
  const QPointF at(6, 11);
  QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(kette.BtnAnzahl(), 2);
  EXPECT_EQ(clicked, (std::vector<int>{7}));
}

// The extra button widens the chain by its width plus 5 (100+32+5) and sits at 12*8+7 = 103. A
// width of 10 is refused and 32 stays. With 4 buttons it moves to x = 55, and disabling it leaves
// 12*4+4 = 52.
TEST_F(BtnKetteTest, ExtraButtonWidensTheChainWhileEnabled) {
  kette.SetBtnZusatzEnable(true);
  EXPECT_EQ(kette.width(), 100 + 32 + 5);
  EXPECT_FALSE(kette.ZusatzButton()->isHidden());
  EXPECT_EQ(kette.ZusatzButton()->geometry(), QRect(12 * 8 + 7, 2, 32, 22));
  kette.SetBtnZusatzWidth(10);
  EXPECT_EQ(kette.BtnZusatzWidth(), 32);
  kette.SetBtnZusatzWidth(40);
  EXPECT_EQ(kette.BtnZusatzWidth(), 40);
  EXPECT_EQ(kette.width(), 100 + 40 + 5);
  kette.SetBtnAnzahl(4);
  EXPECT_EQ(kette.ZusatzButton()->x(), 12 * 4 + 7);
  kette.SetBtnZusatzCaption("Alle");
  EXPECT_EQ(kette.BtnZusatzCaption(), "Alle");
  kette.SetBtnZusatzEnable(false);
  EXPECT_EQ(kette.width(), 52);
  EXPECT_TRUE(kette.ZusatzButton()->isHidden());
}

}  // namespace
}  // namespace travon
