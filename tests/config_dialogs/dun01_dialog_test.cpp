// The Dun01 dialog against the card simulator: throttle output, stop modes, the assignment in the
// card's EEPROM and in the assignment file.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "bus/dun01.h"
#include "config/dialogs/frm_dun01.h"
#include "config/widgets/lumi.h"
#include "core/gui/speedi.h"
#include "tests/config_dialogs/dialog_fixture.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

using test::RunFor;
using test::RunUntil;

class Dun01Dialog : public test::DialogFixture<TDun01, test::SimulatedDun01, TfrmDun01> {
 protected:
  // The card at $21, switched on as loading leaves it, with its dialog.
  void BuildActive() {
    ASSERT_NO_FATAL_FAILURE(Build(0x21, true, true));
    dialog->SetAssignmentFolder(folder.Path());
  }
  // The operator then switches the card off and on again with "Aktiv", which starts the output
  // timer; its first ticks have brought the card in line with the throttle controls (speed 0, stop).
  void BuildDriving() {
    ASSERT_NO_FATAL_FAILURE(BuildActive());
    QTest::mouseClick(dialog->chbAktiv, Qt::LeftButton);
    QTest::mouseClick(dialog->chbAktiv, Qt::LeftButton);
    ASSERT_TRUE(card->Active);
    ASSERT_TRUE(RunUntil([&] { return model->ThrottleByte(4) == 0x80; }));
    FramesOf([] {});
  }
  // The frames of the action and the output timer's next tick after it.
  std::vector<std::string> FramesOfNextTick(const std::function<void()>& action) {
    return FramesOf([&] {
      int ticks = 0;
      const auto counter = QObject::connect(dialog->TimerOutput, &QTimer::timeout, [&] { ++ticks; });
      action();
      EXPECT_TRUE(RunUntil([&] { return ticks > 0; }));
      QObject::disconnect(counter);
    });
  }
  std::vector<int> Selections() const {
    std::vector<int> selected;
    for (QComboBox* box : dialog->AssignBoxes) selected.push_back(box->currentIndex());
    return selected;
  }

  test::TempFolder folder;
};

TEST_F(Dun01Dialog, ThrottleChangeIsSentOnTheNextTickAndOnlyOnce) {
  ASSERT_NO_FATAL_FAILURE(BuildDriving());
  EXPECT_TRUE(dialog->TimerOutput->isActive());
  EXPECT_EQ(FramesOfNextTick([&] {
              dialog->Speedi[0]->SetSpeed(12);
              dialog->Speedi[0]->SetButtonStatus(3);
            }),
            std::vector<std::string>{"!212001CC"});
  EXPECT_EQ(model->ThrottleByte(1), 0xCC);
  EXPECT_TRUE(FramesOfNextTick([] {}).empty());

  // A card reporting direction code 0 shows the stop button; the next tick sends code 2.
  card->HandleReply("?21200200", "#21200207\r\n");
  EXPECT_EQ(dialog->Speedi[1]->Speed(), 7);
  EXPECT_EQ(dialog->Speedi[1]->ButtonStatus(), 2);
  EXPECT_EQ(FramesOfNextTick([] {}), std::vector<std::string>{"!21200287"});
}

TEST_F(Dun01Dialog, ReportedThrottleMovesEveryControlButTheOneInUse) {
  ASSERT_NO_FATAL_FAILURE(BuildDriving());
  dialog->Speedi[2]->edSpeed->setFocus();
  card->HandleReply("?21200000", "#212000CC\r\n");  // all four throttles: forward, 12
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(dialog->Speedi[i]->Speed(), 12) << i;
    EXPECT_EQ(dialog->Speedi[i]->ButtonStatus(), 3) << i;
  }
  EXPECT_EQ(dialog->Speedi[2]->Speed(), 0);
  // The three controls agree with the card; the one in use is sent back as it stands.
  EXPECT_EQ(FramesOfNextTick([] {}), std::vector<std::string>{"!21200380"});
}

TEST_F(Dun01Dialog, GroupMovesEveryThrottleAndTheTickSendsThoseThatDiffer) {
  ASSERT_NO_FATAL_FAILURE(BuildDriving());
  dialog->chbGouped->setChecked(true);
  const auto frames = FramesOfNextTick([&] { dialog->Speedi[1]->tbSpeed->setValue(10); });
  for (TSpeedi* speedi : dialog->Speedi) EXPECT_EQ(speedi->Speed(), 10);
  EXPECT_EQ(frames, (std::vector<std::string>{"!2120018A", "!2120028A", "!2120038A", "!2120048A"}));
}

TEST_F(Dun01Dialog, OutputTimerStartsOnlyFromAktivAndStopsWhenTheCardGoesOff) {
  // As loading leaves it: the card switched on before its hidden dialog was made.
  ASSERT_NO_FATAL_FAILURE(Build(0x21, true, true));
  EXPECT_TRUE(dialog->chbAktiv->isChecked());
  EXPECT_FALSE(dialog->TimerOutput->isActive());
  EXPECT_TRUE(FramesOf([&] {
                dialog->Speedi[0]->SetSpeed(5);
                RunFor(std::chrono::milliseconds(250));
              }).empty());

  // Opened, the dialog shows the card on and still sends no throttle settings.
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_TRUE(dialog->chbAktiv->isChecked());
  EXPECT_FALSE(dialog->TimerOutput->isActive());

  // Off and on again with "Aktiv": the throttles go out.
  QTest::mouseClick(dialog->chbAktiv, Qt::LeftButton);
  EXPECT_FALSE(card->Active);
  EXPECT_FALSE(dialog->TimerOutput->isActive());
  QTest::mouseClick(dialog->chbAktiv, Qt::LeftButton);
  EXPECT_TRUE(card->Active);
  EXPECT_TRUE(dialog->TimerOutput->isActive());
  EXPECT_TRUE(FrameArrives("!21200185"));  // throttle 1: stop, speed 5

  // The card switched off elsewhere (an address change) stops the timer; switched on elsewhere,
  // it does not start it.
  card->SetActive(false);
  EXPECT_FALSE(dialog->TimerOutput->isActive());
  card->SetActive(true);
  EXPECT_FALSE(dialog->TimerOutput->isActive());
}

TEST_F(Dun01Dialog, StopModeIsSentOnlyWhileTheCardIsActive) {
  ASSERT_NO_FATAL_FAILURE(BuildActive());
  EXPECT_EQ(FramesOf([&] { dialog->ModeBoxes[2]->setCurrentText("FSTOP"); }), std::vector<std::string>{"!21520303"});
  EXPECT_EQ(model->StopCode(3), 3);
  EXPECT_EQ(card->GetSensorStop(3), 2);
  card->SetActive(false);
  EXPECT_TRUE(FramesOf([&] { dialog->ModeBoxes[4]->setCurrentText("BSTOP"); }).empty());
}

TEST_F(Dun01Dialog, LampsFollowDetectorsAndLightBarriers) {
  ASSERT_NO_FATAL_FAILURE(BuildActive());
  model->SetDetectors(0x05);
  model->SetLightBarriers(0x82);
  EXPECT_EQ(FramesOf([&] { QTest::mouseClick(dialog->lblFR[1], Qt::LeftButton); }),
            std::vector<std::string>{"?21100000"});
  EXPECT_TRUE(dialog->ledGBM[0]->LEDEin());
  EXPECT_FALSE(dialog->ledGBM[1]->LEDEin());
  EXPECT_TRUE(dialog->ledGBM[2]->LEDEin());
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(dialog->SensorLEDs[i]->LEDEin()) << i;  // the card's LS is 0
  card->RequestSensors();
  ASSERT_TRUE(RunUntil([&] { return dialog->SensorLEDs[7]->LEDEin(); }));
  EXPECT_TRUE(dialog->SensorLEDs[1]->LEDEin());
  EXPECT_FALSE(dialog->SensorLEDs[0]->LEDEin());
}

TEST_F(Dun01Dialog, SaveAndLoadEepromRoundTripAndLoadCannotRunTwice) {
  ASSERT_NO_FATAL_FAILURE(BuildActive());
  dialog->AssignBoxes[0]->setCurrentIndex(3);
  const auto saved = FramesOf([&] { dialog->btnLSZ_SaveEEPROM->click(); });
  EXPECT_EQ(saved, (std::vector<std::string>{"!21530104", "!21530201", "!21530302", "!21530402", "!21530503",
                                             "!21530603", "!21530704", "!21530804"}));
  EXPECT_EQ(model->Assignment(1), 4);

  for (QComboBox* box : dialog->AssignBoxes) box->setCurrentIndex(-1);
  card->SenZuord.fill(0);
  bool pressed_again = false;
  QTimer::singleShot(100, dialog, [&] {
    pressed_again = true;
    EXPECT_FALSE(dialog->btnLSZ_LoadEEPROM->isEnabled());
    dialog->btnLSZ_LoadEEPROMClick();  // nested: refused while the wait runs
  });
  const auto frames = FramesOf([&] { dialog->btnLSZ_LoadEEPROM->click(); });
  EXPECT_TRUE(pressed_again);
  EXPECT_EQ(frames, (std::vector<std::string>{"?21530100", "?21530200", "?21530300", "?21530400", "?21530500",
                                              "?21530600", "?21530700", "?21530800"}));
  EXPECT_EQ(Selections(), (std::vector<int>{3, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_TRUE(dialog->btnLSZ_LoadEEPROM->isEnabled());
}

TEST_F(Dun01Dialog, SaveFileWritesTheDesignAssignmentAndKeepsOtherSections) {
  ASSERT_NO_FATAL_FAILURE(BuildActive());
  folder.Write("Dun01_21.ini", "[Notiz]\r\nText=Bahnhof links\r\n");
  dialog->btnLSZ_SaveFile->click();
  const std::string written = folder.Read("Dun01_21.ini");
  EXPECT_EQ(written.rfind("[Notiz]\r\nText=Bahnhof links\r\n", 0), 0u) << written;
  EXPECT_NE(written.find("[LS_FR_ZUORD]\r\nLS1=1\r\nLS2=1\r\nLS3=2\r\nLS4=2\r\nLS5=3\r\nLS6=3\r\nLS7=4\r\nLS8=4\r\n"),
            std::string::npos)
      << written;

  // A list without selection is written as 0; a folder that cannot be written is reported.
  dialog->AssignBoxes[7]->setCurrentIndex(-1);
  dialog->SetAssignmentFolder(folder / "missing");
  dialog->btnLSZ_SaveFile->click();
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_EQ(dialogs.script.messages[0].rfind("Datei kann nicht geschrieben werden: " + folder / "missing/Dun01_21.ini", 0), 0u);
}

TEST_F(Dun01Dialog, LoadFileTakesValidAssignmentsAndRefusesTheRest) {
  ASSERT_NO_FATAL_FAILURE(BuildActive());
  dialog->btnLSZ_LoadFile->click();
  EXPECT_EQ(dialogs.script.messages, std::vector<std::string>{"Can not Open File: " + folder / "Dun01_21.ini"});

  dialogs.script.messages.clear();
  folder.Write("Dun01_21.ini", "[LS_FR_ZUORD]\r\nLS1=0\r\nLS2=-1\r\nLS3=5\r\nLS4=x\r\nLS5=4\r\nLS6=$2\r\n");
  dialog->btnLSZ_LoadFile->click();
  // LS1 (no selection stored) and LS7, LS8 (missing) stay; LS2 to LS4 are refused and stay.
  EXPECT_EQ(Selections(), (std::vector<int>{0, 0, 1, 1, 3, 1, 3, 3}));
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("LS2=-1, LS3=5, LS4=x"), std::string::npos);
}

}  // namespace
}  // namespace travon
