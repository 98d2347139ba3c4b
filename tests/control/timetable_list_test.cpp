// The main window's timetable windows: the list with ComboBox1, the "Fahrplan" menu and the tool
// buttons, the record hook the live controls call, and the unload that closes every window; and
// a recorded session played back on the card simulator.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/gui/quarnel.h"
#include "control/timetable/fahrt_recorder.h"
#include "core/format_settings.h"
#include "core/gui/qt_dialogs.h"
#include "core/gui/speedi.h"
#include "core/main_thread.h"
#include "tests/control/control_model.h"
#include "tests/support/error_log.h"
#include "tests/support/modal_user.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/window_owner.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

using test::WaitUntil;

// Records the windows that are brought to the front, in order.
class RaiseRecorder : public QObject {
 public:
  std::vector<QObject*> raised;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ZOrderChange) raised.push_back(watched);
    return false;
  }
};

std::string Text(QPoint place) { return std::to_string(place.x()) + "," + std::to_string(place.y()); }

// Where the available area starts on the desktops these tests run on, written out. Offscreen (as
// on a desktop without panels) it is the whole screen; on the virtual display with a panel
// (tests/scripts/on_virtual_display.sh --panel) the panel keeps a strip of 30 pixels along the
// left edge and one of 40 along the top, so the area is 30,40 1890 x 1040.
QPoint AvailableOrigin(const QScreen& screen) {
  const QRect available = screen.availableGeometry();
  if (available == QRect(30, 40, 1890, 1040)) return {30, 40};
  if (available != QRect(QPoint(0, 0), screen.size())) {
    ADD_FAILURE() << "a desktop these tests do not know: its available area is " << available.width() << " x "
                  << available.height() << " at " << Text(available.topLeft());
  }
  return {0, 0};
}

// The places "Anordnen" gives the timetable windows, from the available area's top-left corner.
const QPoint kCascade[] = {{40, 1}, {80, 61}, {120, 121}};

class TimetableListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_formats_ = FormatSettings();
    test::WriteTestLayout(model, sims);
    window = std::make_unique<TfrmQuarnel>();
    window->ShutdownPause = 0ms;
    window->DestroyPause = 0ms;
    window->LoadModell(model.IniPath());
  }
  void TearDown() override {
    window.reset();
    ApplyFormatSettings(saved_formats_);
  }

  std::vector<std::string> ComboTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < window->ComboBox1->count(); ++i) texts.push_back(window->ComboBox1->itemText(i).toStdString());
    return texts;
  }
  template <class W>
  W* Control(const char* name) const {
    return window->ScrollContent->findChild<W*>(name);
  }
  // The action requests ("!") the first simulator received since the last call.
  std::vector<std::string> ActionFrames() {
    std::vector<std::string> frames;
    for (const std::string& text : sims.first.FrameTexts())
      if (!text.empty() && text[0] == '!') frames.push_back(text);
    sims.first.ClearFrames();
    return frames;
  }

  testing::ScopedScriptedDialogs dialogs;
  test::LayoutSimulators sims;
  test::ControlModel model;
  std::unique_ptr<TfrmQuarnel> window;

 private:
  TFormatSettings saved_formats_;
};

TEST_F(TimetableListTest, WindowsAreNumberedListedRenamedAndRemoved) {
  TfrmFahrtRecorder* first = window->NewTimetable();
  EXPECT_FALSE(first->isVisible());  // returned, not shown
  window->mnuFahrplanNeu1->trigger();
  ASSERT_EQ(window->Timetables.size(), 2u);
  TfrmFahrtRecorder* second = window->Timetables[1];
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(first->WindowNumber, 1);
  EXPECT_EQ(second->WindowNumber, 2);
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Fahrplan 1", "Fahrplan 2"}));
  EXPECT_EQ(window->ComboBox1->currentIndex(), 1);
  EXPECT_EQ(second->windowTitle(), "(2) Travon Fahrtrecorder V1.0");

  model.Folder().Write("Fahrt1.txt", "END\r\n");
  first->LoadScript(model.Folder() / "Fahrt1.txt");
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"(1) Fahrt1.txt", "Fahrplan 2"}));
  EXPECT_EQ(window->ComboBox1->currentIndex(), 1);  // the selection stays

  QPointer<TfrmFahrtRecorder> closing = first;
  first->close();
  EXPECT_EQ(window->Timetables, std::vector<TfrmFahrtRecorder*>{second});
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"Fahrplan 2"});
  EXPECT_EQ(window->ComboBox1->currentIndex(), 0);  // limited to the last entry
  ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));

  TfrmFahrtRecorder* third = window->NewTimetable();
  EXPECT_EQ(third->WindowNumber, 2);  // the count of open windows: a number may repeat
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Fahrplan 2", "Fahrplan 2"}));

  second->hide();
  window->ComboBox1->setCurrentIndex(0);
  window->ComboBox1Select(0);
  EXPECT_TRUE(second->isVisible());
}

TEST_F(TimetableListTest, LadenOpensOneWindowPerChosenFileInTheModelFolder) {
  model.Folder().Write("a.txt", ":A LET #G = #G + 1\r\nGOTO A\r\n");
  model.Folder().Write("b.txt", "LET X = #G\r\n");
  dialogs.script.file_lists.push_back({model.Folder() / "a.txt", model.Folder() / "b.txt"});
  window->mnuFahrplanLaden1->trigger();
  ASSERT_EQ(window->Timetables.size(), 2u);
  EXPECT_EQ(window->OpenDialog2Folder, model.Folder().Path());
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"(1) a.txt", "(2) b.txt"}));
  for (TfrmFahrtRecorder* w : window->Timetables) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Activated());
  }

  // The global variables are the main window's, shared by both.
  for (int i = 0; i < 4; ++i) window->Timetables[0]->ToolButtonSTEPClick();
  window->Timetables[1]->ToolButtonSTEPClick();
  EXPECT_EQ(*window->Timetables[1]->Script().LocalVars().Find("X"), "2");
  EXPECT_EQ(window->GlobalVars.Lines(), std::vector<std::string>{"#G=2"});

  dialogs.script.file_lists.push_back({});  // Cancel
  window->ToolButtonOPEN->click();
  EXPECT_EQ(window->Timetables.size(), 2u);
}

TEST_F(TimetableListTest, RunStopPauseAndCascadeReachEveryWindow) {
  for (int i = 0; i < 3; ++i) window->NewTimetable()->SetScript({"GOSUB A", "END", ":A WAIT 5"});
  window->ToolButtonRUN->click();
  for (TfrmFahrtRecorder* w : window->Timetables) {
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->ToolButtonRUN->isChecked());
    w->ToolButtonSTEPClick();
  }
  window->ToolButtonPAUSE->click();
  for (TfrmFahrtRecorder* w : window->Timetables) {
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->Script().ReturnStack().size(), 1u);
  }
  window->ToolButtonSTOP->click();
  for (TfrmFahrtRecorder* w : window->Timetables) {
    EXPECT_TRUE(w->ToolButtonSTOP->isChecked());
    EXPECT_TRUE(w->Script().ReturnStack().empty());
  }
  window->ToolButtonCASCADE->click();
  const QPoint origin = AvailableOrigin(*window->screen());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(window->Timetables[i]->pos()), Text(origin + kCascade[i])) << "window " << i;
  }
}

TEST_F(TimetableListTest, TimetableWindowsStayInFrontOfTheMainWindowAndAnordnenRaisesThemInListOrder) {
  window->show();  // the first activation's file dialog is cancelled: the blank picture
  ASSERT_TRUE(WaitUntil([&] { return window->PanelText(0) == "Getrennt" && !window->IsBusy(); }));
  for (int i = 0; i < 3; ++i) window->mnuFahrplanNeu1->trigger();
  ASSERT_EQ(window->Timetables.size(), 3u);
  RaiseRecorder recorder;
  for (TfrmFahrtRecorder* w : window->Timetables) {
    EXPECT_EQ(testing::OwnerProblem(w, window.get()), "") << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    w->installEventFilter(&recorder);
  }
  // The last window comes first in the stacking now; "Anordnen" puts the list order back.
  window->Timetables[2]->raise();
  recorder.raised.clear();

  QTest::mouseClick(window->ToolButtonCASCADE, Qt::LeftButton);
  EXPECT_EQ(recorder.raised, (std::vector<QObject*>{window->Timetables[0], window->Timetables[1], window->Timetables[2]}));
  const QPoint origin = AvailableOrigin(*window->screen());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(window->Timetables[i]->frameGeometry().topLeft()), Text(origin + kCascade[i])) << "window " << i;
  }
}

// A new window's frame opens at its design place, counted from the available area like the
// places "Anordnen" gives.
TEST_F(TimetableListTest, ANewTimetableWindowOpensAtItsDesignPlaceOnTheAvailableArea) {
  window->show();
  // The first activation's file dialog is cancelled: the model loaded in SetUp is gone.
  ASSERT_TRUE(WaitUntil([&] { return !window->Timer1->isActive() && !window->IsBusy(); }));
  window->mnuFahrplanNeu1->trigger();
  ASSERT_EQ(window->Timetables.size(), 1u);
  TfrmFahrtRecorder* timetable = window->Timetables[0];
  ASSERT_TRUE(QTest::qWaitForWindowExposed(timetable));
  EXPECT_EQ(Text(timetable->frameGeometry().topLeft()), Text(AvailableOrigin(*window->screen()) + QPoint(0, 61)));
  EXPECT_EQ(timetable->screen(), window->screen());
}

// Does what a window manager may do when a file dialog closes: activates the main window, not
// the window the dialog belonged to.
class ActivateMainWindowOnFileDialogClose : public QObject {
 public:
  explicit ActivateMainWindowOnFileDialogClose(QWidget& main_window) : main_window_(main_window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && qobject_cast<QFileDialog*>(watched) != nullptr)
      QApplication::setActiveWindow(&main_window_);
    return false;
  }

 private:
  QWidget& main_window_;
};

// The question before a save replaces a file is one of the timetable window that saves, not of
// the main window, even when the main window is active as it comes up: the window manager keeps
// it in front of the timetable window and Qt centres it there.
TEST_F(TimetableListTest, TheOverwriteQuestionIsADialogOfTheTimetableWindow) {
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return !window->Timer1->isActive() && !window->IsBusy(); }));
  const auto installed = InstallQtDialogs();
  model.Folder().Write("Fahrt1.txt", "OLD\r\n");
  window->mnuFahrplanNeu1->trigger();
  ASSERT_EQ(window->Timetables.size(), 1u);
  TfrmFahrtRecorder* timetable = window->Timetables[0];
  ASSERT_TRUE(QTest::qWaitForWindowExposed(timetable));
  timetable->SetScript({"NEW"});

  // The first save dialog opens in the current folder, where the user types the file's name.
  struct CurrentFolder {
    QString previous = QDir::currentPath();
    ~CurrentFolder() { QDir::setCurrent(previous); }
  } back_afterwards;
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(model.Folder().Path())));
  ActivateMainWindowOnFileDialogClose window_manager(*window);
  qApp->installEventFilter(&window_manager);
  testing::ModalUser user;
  user.names = {"Fahrt1.txt"};
  user.answers = {QMessageBox::Yes};
  QTest::mouseClick(timetable->ToolButtonSAVE, Qt::LeftButton);
  ASSERT_EQ(user.box_texts, std::vector<QString>{"Speichern Datei. Überschreiben wirklich ?"});
  EXPECT_EQ(user.dialog_owners, std::vector<const QWidget*>{timetable});
  EXPECT_EQ(user.box_owners, std::vector<const QWidget*>{timetable});
  qApp->removeEventFilter(&window_manager);
  EXPECT_EQ(model.Folder().Read("Fahrt1.txt"), "\tNEW\t\r\n");
}

TEST_F(TimetableListTest, UnloadingClosesThreeRunningTimetables) {
  std::vector<QPointer<TfrmFahrtRecorder>> windows;
  for (int i = 0; i < 3; ++i) {
    TfrmFahrtRecorder* w = window->NewTimetable();
    w->SetScript({":L LET #N = #N + 1", "WAIT 1", "GOTO L"});
    w->show();
    windows.emplace_back(w);
  }
  windows[1]->ToolButtonRECORD->setChecked(true);
  windows[1]->ToolButtonRECORDClick();
  window->ToolButtonRUN->click();
  windows[1]->Timer1->setInterval(20);
  windows[1]->PressRun();
  ASSERT_TRUE(WaitUntil([&] { return windows[1]->Script().PC() == 1; }));

  window->UnloadModell();
  EXPECT_TRUE(window->Timetables.empty());
  EXPECT_EQ(window->ComboBox1->count(), 0);
  EXPECT_FALSE(window->OnRecord);
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  // qWaitFor also does the deletions a closed window asked for.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); });
  }));
}

TEST_F(TimetableListTest, ClosingTheMainWindowWithOpenTimetablesFreesThem) {
  std::vector<QPointer<TfrmFahrtRecorder>> windows;
  for (int i = 0; i < 2; ++i) {
    windows.emplace_back(window->NewTimetable());
    windows.back()->show();
    windows.back()->PressRun();
  }
  window.reset();
  for (const auto& w : windows) EXPECT_TRUE(w.isNull());
}

// Throttle, turnout and a wait block recorded from the live controls; played back, the timetable
// puts the same requests on the wire, and waits for the detector in between.
TEST_F(TimetableListTest, ARecordedSessionPlaysBackTheSameFrames) {
  test::ErrorLog errors;
  for (int i = 0; i < 2; ++i)  // a loaded machine may answer late; a reply ends the wait at once
    window->ModulsList().GetInterface(i)->BusMaster->Timeout = 2000;
  ASSERT_TRUE(window->SetInterfacesActive(true));
  TfrmFahrtRecorder* recorder = window->NewTimetable();
  recorder->show();
  recorder->ToolButtonRECORD->setChecked(true);
  recorder->ToolButtonRECORDClick();
  ASSERT_TRUE(window->OnRecord);

  auto* speedi = Control<TSpeedi>("Speedi1004");
  ASSERT_TRUE(WaitUntil([&] { return sims.first.FrameCount() > 2; }));  // the cards are polled
  ActionFrames();
  speedi->btnVor->click();
  Control<QToolButton>("btnWA1001")->click();
  QTest::mouseDClick(Control<QLabel>("lblGA_1_lbl1006"), Qt::LeftButton);
  speedi->btnRueck->click();
  const std::vector<std::string> live = {"!0A2003CE", "!30330001", "!0A20034E"};
  ASSERT_TRUE(WaitUntil([&] {
    const auto texts = sims.first.FrameTexts();
    return std::find(texts.begin(), texts.end(), live.back()) != texts.end();
  }));
  EXPECT_EQ(ActionFrames(), live);
  ASSERT_EQ(recorder->Script().LineCount(), 7);  // six recorded lines before the empty one
  EXPECT_EQ(recorder->Script().Script()[0], "\t!FAHRSTUFE(0,$0A,3,14)");
  EXPECT_EQ(recorder->Script().Script()[1], "\t!TRIGGERN(0,$30,3)");

  recorder->PressStop();
  EXPECT_FALSE(window->OnRecord);
  speedi->btnStop->click();  // the train stands again; nothing is recorded now
  ASSERT_TRUE(WaitUntil([&] { return ActionFrames() == std::vector<std::string>{"!0A20030E"}; }));
  EXPECT_EQ(recorder->Script().LineCount(), 7);

  recorder->StringGrid1->cellClicked(0, 3);
  const auto step_until = [&](int line) {
    return WaitUntil([&] {
      recorder->ToolButtonSTEPClick();
      return recorder->Script().PC() == line;
    });
  };
  ASSERT_TRUE(step_until(2));  // on the wait block: the detector is still free
  for (int i = 0; i < 9; ++i) recorder->ToolButtonSTEPClick();
  EXPECT_GE(recorder->Script().PC(), 2);
  EXPECT_LE(recorder->Script().PC(), 4);
  sims.dun01->SetDetectors(0x01);
  ASSERT_TRUE(step_until(6));
  ASSERT_TRUE(WaitUntil([&] {
    const auto texts = sims.first.FrameTexts();
    return std::find(texts.begin(), texts.end(), live.back()) != texts.end();
  }));
  EXPECT_EQ(ActionFrames(), live);
  for (const std::string& text : errors.Texts()) ADD_FAILURE() << "unexpected report: " << text;
}

}  // namespace
}  // namespace travon
