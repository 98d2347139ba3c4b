/*
 * Tests TSpeedi, a throttle control whose back, stop and forward buttons (numbers 1, 2 and 3),
 * number edit and track bar all show one speed. The fixture hooks OnChange and OnBtnNrClick to
 * count changes and record button numbers, and ExpectShown checks that Speed, slider and edit text
 * agree. Setters must clamp silently, while each user move of the slider or commit of the edit
 * raises OnChange once. In symmetric mode the range mirrors around zero and the sign of the speed
 * follows the direction buttons.
 */
#include "core/gui/speedi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

namespace travon {
namespace {

// A throttle control counting its events.
class SpeediTest : public ::testing::Test {
 protected:
  // Both handlers check that the sender is the control itself, not one of its child widgets.
  void SetUp() override {
    speedi.OnChange = [this](QObject* sender) {
      EXPECT_EQ(sender, &speedi);
      ++changes;
    };
    // nr arrives by reference; the test only records it.
    speedi.OnBtnNrClick = [this](QObject* sender, int& nr) {
      EXPECT_EQ(sender, &speedi);
      clicks.push_back(nr);
    };
  }
  void ExpectShown(int speed) {
    EXPECT_EQ(speedi.Speed(), speed);
    EXPECT_EQ(speedi.tbSpeed->value(), speed);
    EXPECT_EQ(speedi.edSpeed->text().toStdString(), std::to_string(speed));
  }
  // Sends the FocusOut event directly instead of moving the focus, so each test can pick the
  // reason; the control reacts differently to some reasons.
  void LeaveEdit(const QString& text, Qt::FocusReason reason = Qt::TabFocusReason) {
    speedi.edSpeed->setText(text);
    QFocusEvent leave(QEvent::FocusOut, reason);
    QApplication::sendEvent(speedi.edSpeed, &leave);
  }

  TSpeedi speedi;
  int changes = 0;
  std::vector<int> clicks;
};

TEST_F(SpeediTest, StartsAsBuilt) {
  EXPECT_EQ(speedi.size(), QSize(184, 24));
  // Status 2 means the stop button is down at the start.
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  EXPECT_EQ(speedi.SpeedMin(), 0);
  EXPECT_EQ(speedi.SpeedMax(), 31);
  EXPECT_FALSE(speedi.SpeedSym());
  ExpectShown(0);
  EXPECT_EQ(speedi.btnRueck->geometry(), QRect(2, 2, 16, 20));
  EXPECT_EQ(speedi.btnVor->geometry(), QRect(34, 2, 16, 20));
  EXPECT_EQ(speedi.edSpeed->x(), 52);
  EXPECT_EQ(speedi.tbSpeed->geometry(), QRect(80, 1, 102, 22));
  EXPECT_EQ(speedi.tbSpeed->tickInterval(), 2);
  EXPECT_EQ(speedi.tbSpeed->tickPosition(), QSlider::TicksAbove);
  // The slider's handle length of 11 pixels is part of the built look.
  EXPECT_EQ(speedi.tbSpeed->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, speedi.tbSpeed), 11);
}

TEST_F(SpeediTest, SettingSpeedAndRangeClampsWithoutOnChange) {
  struct Case { int set; int shown; };
  // Out-of-range values clamp to the ends: 40 shows 31 and -5 shows 0.
  for (const Case c : {Case{40, 31}, Case{-5, 0}, Case{17, 17}, Case{31, 31}, Case{0, 0}}) {
    speedi.SetSpeed(c.set);
    ExpectShown(c.shown);
  }
  speedi.SetSpeed(20);
  speedi.SetSpeedMax(10);  // the range clamps the speed silently
  ExpectShown(10);
  // Once the minimum is 5, a speed of 2 is raised to 5.
  speedi.SetSpeedMin(5);
  speedi.SetSpeed(2);
  ExpectShown(5);
  // Widening the range again does not move the speed back from 5.
  speedi.SetSpeedMin(0);
  speedi.SetSpeedMax(31);
  ExpectShown(5);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(SpeediTest, EachUserMoveOfTheTrackBarRaisesOneOnChange) {
  speedi.SetSpeed(10);
  // A single step, a Right key press and a jump to the maximum each count as exactly one user
  // move.
  speedi.tbSpeed->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(changes, 1);
  ExpectShown(11);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(speedi.tbSpeed, &right);
  EXPECT_EQ(changes, 2);
  ExpectShown(12);
  speedi.tbSpeed->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(changes, 3);
  ExpectShown(31);
  speedi.tbSpeed->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // at the end: no move
  EXPECT_EQ(changes, 3);
}

TEST_F(SpeediTest, LeavingTheEditTakesAnIntegerOrRestoresTheText) {
  speedi.SetSpeed(7);
  // Text that is not an integer is refused, and the edit shows the old speed again without an
  // OnChange.
  LeaveEdit("abc");
  ExpectShown(7);
  EXPECT_EQ(changes, 0);
  LeaveEdit("");
  ExpectShown(7);
  LeaveEdit("12x");
  ExpectShown(7);
  LeaveEdit("1.5.3");  // the regional conversion refuses it with an error: still just a bad value
  ExpectShown(7);
  EXPECT_EQ(changes, 0);
  // Surrounding spaces are accepted, so " 21 " commits 21.
  LeaveEdit(" 21 ");
  ExpectShown(21);
  EXPECT_EQ(changes, 1);
  LeaveEdit("99");  // clamped, still a user change
  ExpectShown(31);
  EXPECT_EQ(changes, 2);
  // A mouse-caused focus loss commits as well as a Tab does.
  LeaveEdit("4", Qt::MouseFocusReason);
  ExpectShown(4);
  EXPECT_EQ(changes, 3);
}

TEST_F(SpeediTest, SwitchingWindowsOrOpeningAPopupDoesNotLeaveTheEdit) {
  speedi.SetSpeed(7);
  // These two reasons keep both the typed text and the old speed, and no change is raised.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    LeaveEdit("12", reason);
    EXPECT_EQ(speedi.Speed(), 7) << reason;
    EXPECT_EQ(speedi.edSpeed->text().toStdString(), "12") << reason;  // still being typed
  }
  EXPECT_EQ(changes, 0);
  LeaveEdit("12");
  ExpectShown(12);
  EXPECT_EQ(changes, 1);
}

// Without symmetry a button press only changes the status and reports its number; speed and
// minimum stay.
TEST_F(SpeediTest, DirectionButtonsWithoutSymmetryOnlyReportTheirNumber) {
  speedi.SetSpeed(9);
  speedi.btnVor->click();
  EXPECT_EQ(speedi.ButtonStatus(), 3);
  speedi.btnRueck->click();
  EXPECT_EQ(speedi.ButtonStatus(), 1);
  speedi.btnStop->click();
  speedi.btnStop->click();  // a down button stays down and reports again
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  EXPECT_EQ(clicks, (std::vector<int>{3, 1, 2, 2}));
  ExpectShown(9);
  EXPECT_EQ(speedi.SpeedMin(), 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(SpeediTest, SymmetricSpeedFollowsTheDirectionButtons) {
  // Turning symmetry on mirrors the maximum, so 0..31 becomes -31..31.
  speedi.SetSpeedSym(true);
  EXPECT_EQ(speedi.SpeedMin(), -31);
  EXPECT_EQ(speedi.SpeedMax(), 31);
  speedi.SetSpeed(5);  // stop is down: it stays down
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  speedi.SetButtonStatus(3);
  speedi.SetSpeed(10);
  EXPECT_EQ(speedi.ButtonStatus(), 3);
  // Back flips the sign of the speed: 10 becomes -10, and forward turns it back to 10.
  speedi.btnRueck->click();
  ExpectShown(-10);
  EXPECT_EQ(speedi.ButtonStatus(), 1);
  speedi.btnVor->click();
  ExpectShown(10);
  speedi.SetSpeed(-4);  // a negative speed presses back
  EXPECT_EQ(speedi.ButtonStatus(), 1);
  // Stop sets the speed to 0. Only the three clicks are reported, as 1, 3 and 2; SetSpeed and
  // SetButtonStatus add none.
  speedi.btnStop->click();
  ExpectShown(0);
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  EXPECT_EQ(clicks, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(changes, 0);

  speedi.SetSpeedMax(20);  // the other end follows
  EXPECT_EQ(speedi.SpeedMin(), -20);
  // Setting the minimum to -25 mirrors the maximum to 25.
  speedi.SetSpeedMin(-25);
  EXPECT_EQ(speedi.SpeedMax(), 25);
  speedi.SetSpeedSym(false);  // keeps the range
  EXPECT_EQ(speedi.SpeedMin(), -25);
  EXPECT_EQ(speedi.SpeedMax(), 25);
}

// The end farther from zero wins: -40 against 12 gives -40..40.
TEST_F(SpeediTest, SymmetryTakesTheLargerEnd) {
  speedi.SetSpeedMin(-40);
  speedi.SetSpeedMax(12);
  speedi.SetSpeedSym(true);
  EXPECT_EQ(speedi.SpeedMin(), -40);
  EXPECT_EQ(speedi.SpeedMax(), 40);
}

TEST_F(SpeediTest, ButtonStatusPressesOnlyValidButtonsSilently) {
  for (int status : {1, 3, 2}) {
    speedi.SetButtonStatus(status);
    EXPECT_EQ(speedi.ButtonStatus(), status);
  }
  // Status 0 and status 4 are outside 1..3, and the status stays at 2.
  speedi.SetButtonStatus(0);
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  speedi.SetButtonStatus(4);
  EXPECT_EQ(speedi.ButtonStatus(), 2);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(SpeediTest, DoubleClickOnThePanelIsReported) {
  int doubleClicks = 0;
  speedi.OnDblClick = [&](QObject* sender) {
    EXPECT_EQ(sender, &speedi);
    ++doubleClicks;
  };
  // btnVor ends at x 50 and the edit starts at 52, so x 51 hits the panel itself.
  const QPointF at(51, 12);  // between the buttons and the edit
  QMouseEvent click(QEvent::MouseButtonDblClick, at, speedi.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&speedi, &click);
  EXPECT_EQ(doubleClicks, 1);
}

}  // namespace
}  // namespace travon
