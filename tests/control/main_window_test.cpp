// The main window of the control program on real interfaces: the card simulator on
// pseudo-terminals serves the cards of a test model.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/gui/layout_picture.h"
#include "control/gui/live_widgets.h"
#include "control/gui/quarnel.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/format_settings.h"
#include "core/gui/speedi.h"
#include "core/main_thread.h"
#include "core/paint/colors.h"
#include "dispatcher/dispatcher.h"
#include "tests/control/control_model.h"
#include "tests/support/error_log.h"
#include "tests/support/picture_view.h"
#include "tests/support/scripted_dialogs.h"

namespace travon {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kYellow = 0x00FFFF;
constexpr std::int32_t kWindowColor = static_cast<std::int32_t>(0xFF000005);  // the system's window colour

using test::WaitUntil;

// The background colour the polling gave a label or selector.
std::int32_t Background(QWidget* widget) {
  if (auto* label = qobject_cast<LiveLabel*>(widget)) return label->BackgroundColor();
  if (auto* combo = qobject_cast<LiveComboBox*>(widget)) return combo->BackgroundColor();
  return -1;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_formats_ = FormatSettings(); }
  void TearDown() override {
    window.reset();
    ApplyFormatSettings(saved_formats_);
  }

  void MakeWindow() {
    window = std::make_unique<TfrmQuarnel>();
    window->ShutdownPause = 0ms;
    window->DestroyPause = 0ms;
  }

  // The test layout on both simulators, with three track sections.
  void WriteLayout() { test::WriteTestLayout(model, sims); }
  // The window shown for the first time, the test layout chosen in its open dialog and loaded.
  void ShowWithTheLayout() {
    WriteLayout();
    MakeWindow();
    dialogs.script.inputs.push_back(model.IniPath());  // the first activation opens the model
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(WaitUntil([&] { return !window->ModelName().empty() && !window->IsBusy(); }));
  }

  std::string Log() const { return window->Memo1->toPlainText().toStdString(); }
  int LogLines() const { return Log().empty() ? 0 : window->Memo1->document()->blockCount(); }

  template <class W>
  W* Control(const char* name) const {
    return window->ScrollContent->findChild<W*>(name);
  }

  bool FrameArrives(test::CardSimulator& sim, const std::string& frame) {
    return WaitUntil([&] {
      const auto texts = sim.FrameTexts();
      return std::find(texts.begin(), texts.end(), frame) != texts.end();
    });
  }

  testing::ScopedScriptedDialogs dialogs;
  test::LayoutSimulators sims;
  test::ControlModel model;
  std::unique_ptr<TfrmQuarnel> window;

 private:
  TFormatSettings saved_formats_;
};

TEST_F(MainWindowTest, ModelWithEveryKindOfControlLoadsDisconnectedAndPolling) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());

  EXPECT_EQ(Log(), "");
  EXPECT_EQ(window->ModelName(), "Anlage");
  EXPECT_EQ(window->ModelPath(), model.Folder().Path());
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  EXPECT_TRUE(window->Timer1->isActive());
  EXPECT_FALSE(window->IsBusy());
  ASSERT_EQ(window->ModulsList().InterfaceCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TRS485IFC* ifc = window->ModulsList().GetInterface(i);
    EXPECT_FALSE(ifc->GetActive());
    for (int j = 0; j < ifc->Count(); ++j) EXPECT_TRUE(ifc->Items(j)->Active) << "interface " << i << " card " << j;
  }
  const TGLAUBestand& bestand = *window->Dispatcher().Bestand;
  ASSERT_EQ(bestand.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bestand.Item(i).Value, 0);

  EXPECT_EQ(window->Image1->Picture().size(), QSize(400, 200));
  EXPECT_EQ(window->LayoutControls().size(), 9u);
  EXPECT_EQ(window->PolledControls().size(), 3u);

  auto* wa = Control<QToolButton>("btnWA1001");
  ASSERT_NE(wa, nullptr);
  EXPECT_EQ(wa->text(), "o");
  EXPECT_EQ(wa->geometry(), QRect(20, 10, 22, 22));
  EXPECT_EQ(wa->toolTip(), "WA003003");
  EXPECT_EQ(Control<QToolButton>("btnWK1002")->text(), "--^--");
  EXPECT_EQ(Control<QPushButton>("btnLA1003")->text(), "Licht");
  auto* speedi = Control<TSpeedi>("Speedi1004");
  ASSERT_NE(speedi, nullptr);
  EXPECT_EQ(speedi->Speed(), 14);
  EXPECT_EQ(speedi->ButtonStatus(), 2);
  EXPECT_EQ(speedi->size(), QSize(184, 24));
  auto* combo = Control<QComboBox>("cboLSEvent1005");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "AUS");
  auto* label = Control<QLabel>("lblGA_1_lbl1006");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "GAm-nn-k");
  EXPECT_EQ(Background(label), kYellow);
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  auto* picture = Control<QLabel>("bmp1009");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(16, 12));

  // The first tick replaces the INI captions by the track sections; nothing is connected, so
  // the colours stay.
  window->Timer1Timer();
  EXPECT_EQ(label->text(), "GA1");
  EXPECT_EQ(Control<QLabel>("lblGA_2_lbl1007")->text(), "GA2");
  EXPECT_EQ(Background(label), kYellow);
  window->Dispatcher().Bestand->Put(2, 7);
  window->Timer1Timer();
  EXPECT_EQ(Control<QLabel>("lblGA_2_lbl1007")->text(), "GA2 = 7");
}

TEST_F(MainWindowTest, SectionsBecomeControlsWithTheirNamesAndSizes) {
  model.AddSections({
      {"lblNeg", {"ClassName=TLabel", "Hint=GBM000A01", "GANr=-5"}},
      {"btnHalf", {"ClassName=TButton", "Hint=LA003001", "HeightWidth=5"}},
      {"btnNone", {"ClassName=TButton", "Hint=LA003002"}},
      {"btnLower", {"ClassName=tbutton", "Hint=LA003002"}},
      {"sttText", {"ClassName=TStaticText", "Caption=Bahnhof Nord", "TopLeft=7,9"}},
  });
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());

  EXPECT_EQ(window->LayoutControls().size(), 4u);  // "tbutton" names no control
  auto* label = Control<QLabel>("lblGA_0_lblNeg");
  ASSERT_NE(label, nullptr);
  window->Timer1Timer();
  EXPECT_EQ(label->text(), "GA0");
  EXPECT_EQ(Control<QPushButton>("btnHalf")->size(), QSize(10, 5));
  EXPECT_EQ(Control<QPushButton>("btnNone")->size(), QSize(0, 0));
  QLabel* text = nullptr;
  for (QLabel* candidate : window->ScrollContent->findChildren<QLabel*>())
    if (candidate->text() == "Bahnhof Nord") text = candidate;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->pos(), QPoint(9, 7));
  EXPECT_EQ(text->height(), 24);
  EXPECT_TRUE(text->font().bold() && text->font().italic());
  EXPECT_EQ(QColorToTColor(text->palette().color(QPalette::WindowText)), 0x800000);
}

TEST_F(MainWindowTest, PicturesComeFromTheModelFolderAndAMissingOneIsReportedOnce) {
  model.AddPicture("Signal.bmp", 16, 12);
  model.AddSections({
      {"bmpFound", {"ClassName=TGLMStaticBMP", "BmpFileName=signal.BMP", "TopLeft=5,5"}},
      {"bmpMissing", {"ClassName=TGLMStaticBMP", "BmpFileName=Fehlt.bmp", "TopLeft=5,50"}},
      {"btnAfter", {"ClassName=TButton", "Hint=LA003001"}},
  });
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());  // the process's folder is another one
  EXPECT_EQ(Control<QLabel>("bmpFound")->size(), QSize(16, 12));
  EXPECT_EQ(Control<QLabel>("bmpMissing")->size(), QSize(48, 24));
  EXPECT_EQ(LogLines(), 1) << Log();
  EXPECT_NE(Log().find("Fehlt.bmp"), std::string::npos);
  EXPECT_EQ(window->LayoutControls().size(), 3u);  // the load went on
  EXPECT_TRUE(window->Timer1->isActive());
}

TEST_F(MainWindowTest, CancelAtTheFirstLoadLeavesTheBlankPicture) {
  MakeWindow();
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->PanelText(0) == "Getrennt" && !window->IsBusy(); }));
  ProcessMessagesFor(20ms);
  EXPECT_EQ(window->Image1->Picture().size(), QSize(200, 100));
  EXPECT_EQ(window->Image1->Picture().pixelColor(0, 0), TColorToQColor(0xF0FBFF));
  // The blank picture shows whole; the window, its frame included, lies in the screen's
  // available area, at its left edge.
  EXPECT_EQ(testing::WholePictureProblem(*window->ScrollBox1, {200, 100}), "");
  const QRect desktop = window->screen()->availableGeometry();
  EXPECT_TRUE(desktop.contains(window->frameGeometry())) << "frame " << window->frameGeometry().width() << " x "
                                                         << window->frameGeometry().height();
  EXPECT_EQ(window->frameGeometry().left(), desktop.left());
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_TRUE(window->LayoutControls().empty());

  // "Oeffnen" asks again.
  WriteLayout();
  dialogs.script.inputs.push_back(model.IniPath());
  window->mnuOeffnen1->trigger();
  EXPECT_TRUE(window->Timer1->isActive());
  EXPECT_EQ(window->LayoutControls().size(), 9u);
}

// What keeps the window from showing itself as fitted after the first open dialog was cancelled:
// a frame smaller than the blank picture + 30 wide and + 200 high, a bar folded behind its
// extension button or an item of it not shown, a frame outside the available area. Empty when
// nothing does.
std::string CancelledFirstOpenProblem(const TfrmQuarnel& window) {
  std::string problem;
  const QRect frame = window.frameGeometry();
  const QRect desktop = window.screen()->availableGeometry();
  if (frame.width() < 230 || frame.height() < 300)
    problem += "a frame of " + std::to_string(frame.width()) + " x " + std::to_string(frame.height()) + "; ";
  if (!desktop.contains(frame)) problem += "a frame outside the available area; ";
  for (const QWidget* bar : std::initializer_list<const QWidget*>{window.ToolBar1, window.menuBar()}) {
    for (const auto* extension : bar->findChildren<QToolButton*>(QRegularExpression("_ext_button$")))
      if (extension->isVisible()) problem += bar == window.ToolBar1 ? "tool bar folded; " : "menu bar folded; ";
  }
  for (QAction* action : window.ToolBar1->actions()) {
    const QWidget* item = window.ToolBar1->widgetForAction(action);
    if (item == nullptr || !item->isVisible())
      problem += "tool bar item " + (item ? item->objectName() : action->text()).toStdString() + " hidden; ";
  }
  for (QAction* action : window.menuBar()->actions()) {
    const QRect item = window.menuBar()->actionGeometry(action);
    if (item.isEmpty() || !window.menuBar()->rect().contains(item))
      problem += "menu " + action->text().toStdString() + " hidden; ";
  }
  return problem;
}

// The window after the first open dialog was cancelled; also run on a virtual display, where a
// window manager frames it.
TEST_F(MainWindowTest, ACancelledFirstOpenLeavesTheRoomAroundTheBlankPictureAndBothBarsWhole) {
  MakeWindow();
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return window->PanelText(0) == "Getrennt" && !window->IsBusy(); }));
  const QRect desktop = window->screen()->availableGeometry();
  ASSERT_GE(desktop.width(), 800) << "a desktop with room for the bars";
  // Framed (on a desktop by its window manager, some time after it is shown) and fitted again.
  const auto framed = [&] { return !window->windowHandle()->frameMargins().isNull(); };
  const auto whole = [&] { return testing::WholePictureProblem(*window->ScrollBox1, {200, 100}); };
  WaitUntil([&] { return framed() && CancelledFirstOpenProblem(*window).empty() && whole().empty(); }, 30s);
  EXPECT_TRUE(framed());
  EXPECT_EQ(CancelledFirstOpenProblem(*window), "");
  EXPECT_EQ(window->frameGeometry().left(), desktop.left());
  EXPECT_EQ(whole(), "");
}

// What decides a side of the main window fitted to its picture.
enum class FitBy { kRoom, kBars, kPicture, kDesktop };

// What is wrong with the main window's size after it was fitted to `picture`, each side on its
// own; empty when nothing is. The outer size is the largest of what asks for room: the room the
// window keeps around the picture (+ 30 wide, + 200 high, the frame included), across the window
// `bars` (the width its menu bar and tool bar need for every item) and the size that shows the
// whole picture; at most the available area. `width` and `height` name which of them decides.
std::string FitProblem(const TfrmQuarnel& window, QSize picture, int bars, FitBy width, FitBy height) {
  const QRect desktop = window.screen()->availableGeometry();
  const QSize frame = window.frameGeometry().size();
  const bool capped = width == FitBy::kDesktop || height == FitBy::kDesktop;
  // The outer size at which each asks to be.
  const QSize room = picture + QSize(30, 200);
  const int bars_frame = bars + frame.width() - window.width();
  const QSize whole = picture + frame - window.ScrollBox1->viewport()->size();
  struct Side {
    const char* name;
    int frame, room, bars, whole, desktop;
    FitBy by;
  };
  std::string problem;
  const Side sides[] = {{"width", frame.width(), room.width(), bars_frame, whole.width(), desktop.width(), width},
                        {"height", frame.height(), room.height(), 0, whole.height(), desktop.height(), height}};
  for (const Side& side : sides) {
    const int wanted[] = {side.room, side.bars, side.whole, side.desktop};
    std::string wrong;
    if (side.frame != wanted[static_cast<int>(side.by)]) wrong += "not what decides it; ";
    if (side.frame < std::min(side.room, side.desktop)) wrong += "less than the room around the picture; ";
    if (side.frame < std::min(side.bars, side.desktop)) wrong += "less than the bars need; ";
    if (!capped && side.frame < side.whole) wrong += "less than the whole picture needs; ";
    if (side.frame > side.desktop) wrong += "more than the available area; ";
    if (!wrong.empty()) {
      problem += std::string(side.name) + " " + std::to_string(side.frame) + " (the room " + std::to_string(side.room) +
                 ", the bars " + std::to_string(side.bars) + ", the whole picture " + std::to_string(side.whole) +
                 ", the available area " + std::to_string(side.desktop) + "): " + wrong;
    }
  }
  if (window.frameGeometry().left() != desktop.left()) problem += "not at the available area's left edge; ";
  if (!desktop.contains(window.frameGeometry())) problem += "outside the available area; ";
  if (window.width() >= frame.width()) problem += "no frame counted; ";
  if (!capped) problem += testing::WholePictureProblem(*window.ScrollBox1, picture);
  return problem;
}

// The first show loads the model chosen in the open dialog and fits the window to its picture.
// In each case another of what asks for room decides a side.
TEST_F(MainWindowTest, FirstShowLoadsTheChosenModelAndFitsTheWindowToIt) {
  struct Case {
    const char* name;
    QSize (*picture)(int bars, QSize desktop);  // from the bars' width and the available area
    int log_height;  // asked of the log pane (it keeps its least height): puts what the window has around
                     // the picture below or above the room it keeps
    FitBy width;
    FitBy height;
  };
  const Case cases[] = {
      {"a small picture", [](int, QSize) { return QSize(200, 100); }, 40, FitBy::kBars, FitBy::kRoom},
      {"a picture wider than the bars", [](int bars, QSize) { return QSize(bars + 50, 100); }, 40, FitBy::kRoom,
       FitBy::kRoom},
      {"a tall log pane", [](int, QSize) { return QSize(200, 100); }, 150, FitBy::kBars, FitBy::kPicture},
      {"wider than the desktop", [](int, QSize desktop) { return QSize(desktop.width() + 100, 100); }, 40,
       FitBy::kDesktop, FitBy::kRoom},
      {"higher than the desktop", [](int, QSize desktop) { return QSize(200, desktop.height() + 100); }, 40,
       FitBy::kBars, FitBy::kDesktop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    MakeWindow();
    const QRect desktop = window->screen()->availableGeometry();
    ASSERT_GE(desktop.width(), 800) << "a desktop with room for the bars";
    const int bars = std::max(window->menuBar()->sizeHint().width(), window->ToolBar1->sizeHint().width());
    const QSize picture = c.picture(bars, desktop.size());
    ASSERT_LT(bars + 80, desktop.width()) << "a desktop with room for a picture wider than the bars";
    test::ControlModel layout;
    layout.SetBitmap(picture.width(), picture.height());
    layout.Write();
    dialogs.script.inputs.push_back(layout.IniPath());
    // Shown high enough for the log pane's height; the first load comes from the event loop, after
    // the show.
    window->resize(window->width(), 600);
    window->show();
    const QList<int> panes = window->Splitter1->sizes();
    window->Splitter1->setSizes({panes[0] + panes[1] - c.log_height, c.log_height});
    ASSERT_TRUE(WaitUntil([&] { return !window->ModelName().empty() && !window->IsBusy(); }, 30s)) << "loaded";
    EXPECT_TRUE(window->Timer1->isActive());
    const QSize loaded = window->Image1->Picture().size();
    EXPECT_EQ(loaded, picture) << "the chosen model's picture, not " << loaded.width() << " x " << loaded.height();
    // Framed (on a desktop by its window manager, some time after it is shown) and fitted again.
    EXPECT_TRUE(WaitUntil([&] { return !window->windowHandle()->frameMargins().isNull(); }, 30s)) << "framed";
    WaitUntil([&] { return FitProblem(*window, picture, bars, c.width, c.height).empty(); }, 30s);
    EXPECT_EQ(FitProblem(*window, picture, bars, c.width, c.height), "");
  }
}

// The sizes the window system reports to a widget.
class ReportedSizes : public QObject {
 public:
  explicit ReportedSizes(QWidget& widget) { widget.installEventFilter(this); }
  bool Seen(QSize size) const { return std::find(sizes_.begin(), sizes_.end(), size) != sizes_.end(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize && event->spontaneous()) sizes_.push_back(static_cast<QResizeEvent*>(event)->size());
    return false;
  }

 private:
  std::vector<QSize> sizes_;
};

// The window system may answer a request of the window late: a window manager that frames the
// window after the load has fitted it to its picture reports the size the window asked for at the
// show. Such a late answer does not undo the fit; a size the window never asked for (the user's,
// the window manager's own) stays. Each case reports the size to the window as the window system
// does, after the first load's fit.
TEST_F(MainWindowTest, TheFitToThePictureOutlastsALateAnswerToTheShowsRequest) {
  struct Case {
    const char* name;
    bool asked_at_show;  // the size reported is the one the window asked for at the show
  };
  for (const Case& c : {Case{"a late answer to the show's request", true}, Case{"a size never asked for", false}}) {
    SCOPED_TRACE(c.name);
    window.reset();
    model.SetBitmap(200, 100);
    model.Write();
    dialogs.script.inputs.push_back(model.IniPath());
    MakeWindow();
    window->show();
    const QRect shown = window->geometry();  // what the show asked for, the desktop's width
    ASSERT_TRUE(WaitUntil([&] { return !window->ModelName().empty() && !window->IsBusy(); }, 30s)) << "loaded";
    const QRect fitted = window->geometry();
    ASSERT_LT(fitted.width(), shown.width()) << "fitted to the picture";
    const QRect reported = c.asked_at_show ? shown : fitted.adjusted(0, 0, 37, 23);
    const ReportedSizes reports(*window);
    window->windowHandle()->setGeometry(reported);
    ASSERT_TRUE(WaitUntil([&] { return reports.Seen(reported.size()); })) << "the report arrived";
    const QRect wanted = c.asked_at_show ? fitted : reported;
    WaitUntil([&] { return window->geometry() == wanted; }, 10s);
    EXPECT_TRUE(window->geometry().size() == wanted.size())
        << window->geometry().width() << " x " << window->geometry().height() << ", not " << wanted.width() << " x "
        << wanted.height();
  }
}

TEST_F(MainWindowTest, APictureLargerThanTheDesktopGivesAWindowInsideTheAvailableArea) {
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  model.SetBitmap(desktop.width() + 100, desktop.height() + 100);
  model.Write();
  dialogs.script.inputs.push_back(model.IniPath());
  MakeWindow();
  window->show();
  // At show: the whole available width, the frame included.
  EXPECT_EQ(window->frameGeometry().width(), desktop.width());
  ASSERT_TRUE(WaitUntil([&] { return window->Timer1->isActive(); }));
  ProcessMessagesFor(20ms);
  EXPECT_EQ(window->frameGeometry(), desktop);
  const QStatusBar* status = window->statusBar();
  EXPECT_TRUE(desktop.contains(status->mapToGlobal(status->rect().bottomRight()))) << "the status bar is on the desktop";
}

TEST_F(MainWindowTest, OneInterfaceOnAMissingDeviceTheOtherConnects) {
  const std::string missing = "/dev/travon-test-no-such-device";
  model.AddInterface(missing, {{"TDUN01", 0x0A}});
  model.AddInterface(sims.second.PortName(), {{"TIFCPORTS", 0x21}});
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());
  ASSERT_EQ(Log(), "");

  EXPECT_TRUE(window->SetInterfacesActive(true));
  EXPECT_EQ(window->PanelText(0), "Verbunden");
  EXPECT_EQ(window->PanelText(1).toStdString(), missing + ";" + sims.second.PortName() + ";");
  EXPECT_TRUE(window->mnuInterfacesActive1->isChecked());
  const std::string log = Log();
  EXPECT_NE(log.find("| "), std::string::npos) << log;  // an error line of the bus master
  EXPECT_NE(log.find(missing), std::string::npos) << log;
  EXPECT_FALSE(window->ModulsList().GetInterface(0)->GetActive());
  EXPECT_TRUE(window->ModulsList().GetInterface(1)->GetActive());

  // A click on status panel 0 switches them off, the menu entry on again and off.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(window->StatusPanels[0], &release);
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  window->mnuInterfacesActive1->trigger();
  EXPECT_EQ(window->PanelText(0), "Verbunden");
  window->mnuInterfacesActive1->trigger();
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  EXPECT_FALSE(window->mnuInterfacesActive1->isChecked());
  EXPECT_FALSE(window->AnyInterfaceActive());
}

// The ports panel keeps its width. A text longer than that is shown elided in the middle, so
// that the beginning and the end of the port names stay readable, and whole as its tool tip.
TEST_F(MainWindowTest, ThePortsPanelShowsItsTextReadablyWithinItsWidth) {
  const std::string link = "/tmp/travon-test-no-such-folder/TravonSim.link";  // fails to open
  struct Case {
    std::vector<std::string> ports;
    bool fits;
  };
  MakeWindow();
  for (const Case& c : {Case{{sims.second.PortName()}, true}, Case{{link, sims.second.PortName()}, false}}) {
    test::ControlModel layout;
    std::string whole;
    for (const std::string& port : c.ports) {
      layout.AddInterface(port, {{"TIFCPORTS", 0x21}});
      whole += port + ";";
    }
    SCOPED_TRACE(whole);
    layout.Write();
    window->LoadModell(layout.IniPath());
    window->mnuInterfacesActive1->trigger();
    ASSERT_EQ(window->PanelText(0), "Verbunden");

    const QLabel* panel = window->StatusPanels[1];
    EXPECT_EQ(panel->width(), 100);
    EXPECT_EQ(window->PanelText(1).toStdString(), whole);
    EXPECT_EQ(panel->toolTip().toStdString(), whole);
    const QString shown = panel->text();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width()) << shown.toStdString();
    if (c.fits) {
      EXPECT_EQ(shown.toStdString(), whole);
      continue;
    }
    // A beginning and an end of the whole text around one ellipsis.
    const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
    ASSERT_GT(ellipsis, 0) << shown.toStdString();
    EXPECT_TRUE(window->PanelText(1).startsWith(shown.left(ellipsis))) << shown.toStdString();
    const QString end = shown.mid(ellipsis + 1);
    EXPECT_FALSE(end.isEmpty());
    EXPECT_TRUE(window->PanelText(1).endsWith(end)) << shown.toStdString();
  }
}

TEST_F(MainWindowTest, AnUnpluggedAdapterShowsDisconnected) {
  model.AddInterface(sims.second.PortName(), {{"TIFCPORTS", 0x21}});
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());
  ASSERT_TRUE(window->SetInterfacesActive(true));
  sims.second.HangUp();
  EXPECT_TRUE(WaitUntil([&] { return window->PanelText(0) == "Getrennt"; }));
  EXPECT_FALSE(window->mnuInterfacesActive1->isChecked());
}

TEST_F(MainWindowTest, OpeningAnotherModelWhileConnectedStartsItDisconnected) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  ASSERT_TRUE(window->SetInterfacesActive(true));
  window->LogHook("alt", mkText);
  dialogs.script.inputs.push_back(model.IniPath());
  window->mnuOeffnen1->trigger();
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  EXPECT_FALSE(window->mnuInterfacesActive1->isChecked());
  EXPECT_FALSE(window->AnyInterfaceActive());
  EXPECT_EQ(Log(), "");  // every load empties the log pane
  EXPECT_TRUE(window->Timer1->isActive());
}

// The status panels take the bus texts at the screen's pace: after a burst of throttle requests
// panel 3 ends on the last one and keeps it. A reply's line feed does not make the bar taller.
TEST_F(MainWindowTest, StatusPanelsEndOnTheLastBusTextAndKeepTheirHeight) {
  ASSERT_NO_FATAL_FAILURE(ShowWithTheLayout());
  const int bar_height = window->statusBar()->height();
  ASSERT_TRUE(window->SetInterfacesActive(true));

  auto* speedi = Control<TSpeedi>("Speedi1004");
  for (int i = 0; i < 6; ++i) QTest::keyClick(speedi->tbSpeed, Qt::Key_Up);
  const int speed = speedi->tbSpeed->value();
  const auto hex = [](int value) { return QString::asprintf("%02X", value).toStdString(); };
  const std::string last = "!0A2003" + hex(speed);
  ASSERT_TRUE(FrameArrives(sims.first, last));
  const QString expected = QString::fromStdString(last + " --> #0A2003" + hex(speed & 0xDF) + "\r\n");
  EXPECT_TRUE(WaitUntil([&] { return window->PanelText(3) == expected; })) << window->PanelText(3).toStdString();
  ProcessMessagesFor(300ms);
  EXPECT_EQ(window->PanelText(3), expected);

  EXPECT_TRUE(WaitUntil([&] { return window->PanelText(2).startsWith("#"); }));
  EXPECT_TRUE(window->PanelText(2).endsWith("\n"));  // carriage return removed, line feed kept
  QApplication::processEvents();
  EXPECT_EQ(window->statusBar()->height(), bar_height);
  EXPECT_EQ(window->StatusPanels[2]->height(), window->StatusPanels[0]->height());
}

// Each text a panel is painted with, when it differs from the text painted before, and when.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(QLabel* panel) : panel_(panel) { panel->installEventFilter(this); }
  ~PaintedTexts() override {
    if (!panel_.isNull()) panel_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == panel_ && event->type() == QEvent::Paint && (shown.empty() || shown.back().text != panel_->text()))
      shown.push_back({panel_->text(), std::chrono::steady_clock::now()});
    return false;
  }

  struct Shown {
    QString text;
    std::chrono::steady_clock::time_point time;
  };
  std::vector<Shown> shown;

 private:
  QPointer<QLabel> panel_;
};

// During a burst of replies (one every few milliseconds) a status panel takes at most one new
// text per pacing period: a new text costs a repaint, and no one reads faster.
TEST_F(MainWindowTest, StatusPanelsTakeAtMostOneBusTextPerPacingPeriod) {
  constexpr std::chrono::milliseconds kPace{100};
  ASSERT_NO_FATAL_FAILURE(ShowWithTheLayout());
  ASSERT_TRUE(window->SetInterfacesActive(true));
  PaintedTexts painted(window->StatusPanels[3]);

  // The throttle to full speed and back to a stop: one request per step, queued at once.
  auto* speedi = Control<TSpeedi>("Speedi1004");
  int requests = 0;
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
    for (int i = 0; i < 32; ++i) {
      const int before = speedi->tbSpeed->value();
      QTest::keyClick(speedi->tbSpeed, key);
      if (speedi->tbSpeed->value() != before) ++requests;
    }
  }
  ASSERT_EQ(speedi->tbSpeed->value(), 0);
  ASSERT_GE(requests, 40);
  const QString last = "!0A200300 --> #0A200300\r\n";
  ASSERT_TRUE(WaitUntil([&] { return window->PanelText(3) == last; })) << window->PanelText(3).toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !painted.shown.empty() && painted.shown.back().text == last; }));

  // The texts of the burst: the panel's empty text before it does not count.
  std::erase_if(painted.shown, [](const PaintedTexts::Shown& s) { return !s.text.startsWith("!0A2003"); });
  ASSERT_FALSE(painted.shown.empty());
  // A text is seen when its panel is painted, which may come late, though never after the next
  // text was taken: one more than the periods the paints span, and one for the first text. The
  // panels' timer may fire a little early (by up to a tenth of its period) again and again.
  const auto span = painted.shown.back().time - painted.shown.front().time;
  const auto periods = span / (kPace * 9 / 10);
  EXPECT_LE(static_cast<long long>(painted.shown.size()), periods + 2)
      << painted.shown.size() << " texts in " << std::chrono::duration<double, std::milli>(span).count()
      << " ms, after " << requests << " requests";
}

// What each live control queues on the wire and records for a recording timetable window.
TEST_F(MainWindowTest, EveryLiveControlSendsItsRequestAndRecordsItsLine) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  std::vector<std::string> records;
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  ASSERT_TRUE(window->SetInterfacesActive(true));

  auto* speedi = Control<TSpeedi>("Speedi1004");
  auto* combo = Control<QComboBox>("cboLSEvent1005");
  struct Case {
    const char* what;
    std::function<void()> act;
    test::CardSimulator* sim;
    std::string frame;
    std::string record;
  };
  const std::vector<Case> cases = {
      {"turnout button", [&] { Control<QToolButton>("btnWA1001")->click(); }, &sims.first, "!30330001",
       "\t!TRIGGERN(0,$30,3)"},
      {"uncoupler button", [&] { Control<QToolButton>("btnWK1002")->click(); }, &sims.first, "!30340001",
       "\t!TRIGGERN(0,$30,4)"},
      {"push button", [&] { Control<QPushButton>("btnLA1003")->click(); }, &sims.second, "!21120001",
       "\t!TOGGELN(1,$21,2)"},
      {"throttle forward", [&] { speedi->btnVor->click(); }, &sims.first, "!0A2003CE", "\t!FAHRSTUFE(0,$0A,3,14)"},
      {"throttle backward", [&] { speedi->btnRueck->click(); }, &sims.first, "!0A20034E",
       "\t!FAHRSTUFE(0,$0A,3,-14)"},
      {"throttle stop", [&] { speedi->btnStop->click(); }, &sims.first, "!0A20030E", "\t!FAHRSTUFE(0,$0A,3,0)"},
      {"throttle speed",
       [&] {
         speedi->SetButtonStatus(3);
         speedi->tbSpeed->setValue(20);
       },
       &sims.first, "!0A2003D4", "\t!FAHRSTUFE(0,$0A,3,20)"},
      {"selector FSTOP",
       [&] {
         combo->setCurrentIndex(2);
         emit combo->activated(2);
       },
       &sims.first, "!0A520503", "\t!SENSORSTOP(0,$0A,5,FSTOP)"},
      {"selector BSTOP",
       [&] {
         combo->setCurrentIndex(1);
         emit combo->activated(1);
       },
       &sims.first, "!0A520501", "\t!SENSORSTOP(0,$0A,5,BSTOP)"},
      {"selector AUS",
       [&] {
         combo->setCurrentIndex(0);
         emit combo->activated(0);
       },
       &sims.first, "!0A520500", "\t!SENSORSTOP(0,$0A,5,AUS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records.clear();
    c.act();
    EXPECT_TRUE(FrameArrives(*c.sim, c.frame)) << c.frame;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], c.record);
  }
  EXPECT_EQ(window->PanelText(4), "LS000A05");
  // The raw requests' replies reach status panel 3.
  EXPECT_TRUE(WaitUntil([&] { return window->PanelText(3).startsWith("!0A520500 --> "); }))
      << window->PanelText(3).toStdString();
  EXPECT_FALSE(window->PanelText(2).isEmpty());  // the last text received on a bus
  EXPECT_EQ(Log(), "");
}

// Hints written by hand may carry lower-case hexadecimal digits; the card address and channel
// they give go on the wire in upper case, as every request frame has them.
TEST_F(MainWindowTest, LowerCaseHintsSendUpperCaseRequests) {
  sims.first.SetCard(0xA0, std::make_shared<test::SimulatedDun01>());
  model.AddInterface(sims.first.PortName(), {{"TDUN01", 0xA0}});
  model.AddSections({
      {"SpeediLower", {"ClassName=TSpeedi", "TopLeft=10,10", "Hint=FR00a001"}},
      {"cboLower", {"ClassName=TComboBox", "TopLeft=50,10", "HeightWidth=21,80", "Hint=LS00a003"}},
  });
  model.Write();
  MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->LoadModell(model.IniPath());
  ASSERT_EQ(Log(), "");
  std::vector<std::string> records;
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  ASSERT_TRUE(window->SetInterfacesActive(true));

  QTest::mouseClick(Control<TSpeedi>("SpeediLower")->btnVor, Qt::LeftButton);
  EXPECT_TRUE(FrameArrives(sims.first, "!A02001CE"));
  auto* combo = Control<QComboBox>("cboLower");
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // "BSTOP"
  EXPECT_TRUE(FrameArrives(sims.first, "!A0520301"));
  EXPECT_EQ(records, (std::vector<std::string>{"\t!FAHRSTUFE(0,$A0,1,14)", "\t!SENSORSTOP(0,$A0,3,BSTOP)"}));
  for (const std::string& frame : sims.first.FrameTexts())
    EXPECT_EQ(frame, UpperCaseAscii(frame)) << "lower-case hexadecimal on the wire";
}

TEST_F(MainWindowTest, DoubleClicksRecordWaitBlocksWithDistinctLabels) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  std::vector<std::string> records;
  // Without a recording window a double click does nothing.
  QTest::mouseDClick(Control<QLabel>("lblGA_1_lbl1006"), Qt::LeftButton);
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  QTest::mouseDClick(Control<QLabel>("lblGA_1_lbl1006"), Qt::LeftButton);
  QTest::mouseDClick(Control<QComboBox>("cboLSEvent1005"), Qt::LeftButton);
  window->Speedi1DblClick(Control<TSpeedi>("Speedi1004"));
  ASSERT_EQ(records.size(), 3u);

  std::vector<std::string> labels;
  const std::vector<std::pair<std::string, std::string>> queries = {
      {"LET GBM = ?GBM(0,$0A,1)", "IF GBM = 0 THEN "},
      {"LET LS = ?SENSOR(0,$0A,5)", "IF LS = 0 THEN "},
      {"LET GBM = ?GBM(0,$0A,3)", "IF GBM = 0 THEN "},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& block = records[i];
    ASSERT_EQ(block.rfind(":M_", 0), 0u) << block;
    const std::string label = block.substr(1, block.find('\t') - 1);
    EXPECT_EQ(block, ":" + label + "\t" + queries[i].first + "\r\n\t" + queries[i].second + "\r\n\tGOTO " + label);
    labels.push_back(label);
  }
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(std::unique(labels.begin(), labels.end()), labels.end()) << "each GOTO needs its own label";
  EXPECT_EQ(window->PanelText(4), "FR000A03");
}

// The double-click interval of the application while the object lives.
class DoubleClickInterval {
 public:
  explicit DoubleClickInterval(int ms) : saved_(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
  }
  ~DoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(saved_); }
  DoubleClickInterval(const DoubleClickInterval&) = delete;
  DoubleClickInterval& operator=(const DoubleClickInterval&) = delete;

 private:
  int saved_;
};

enum class MouseStep { Move, Press, Release };

// A mouse as the platform delivers it: each step goes through the window system to the window
// under the mouse (the open drop-down list's own window while it is open), stamped with its own
// time, and the event loop follows. Qt itself makes a double click of two presses close in time
// and hands it on as it does on a real display (the list gets the double click, not the second
// press). The times are the events' own, so the machine's speed does not change the result.
class PlatformMouse {
 public:
  PlatformMouse() : time_(QTest::lastMouseTimestamp + kApart) {}
  ~PlatformMouse() { QTest::lastMouseTimestamp = time_ + kApart; }
  PlatformMouse(const PlatformMouse&) = delete;
  PlatformMouse& operator=(const PlatformMouse&) = delete;

  // Steps at one point of the screen, `ms_between` apart. Called through ASSERT_NO_FATAL_FAILURE.
  void Steps(const QPoint& global, std::initializer_list<MouseStep> steps, int ms_between = 20) {
    for (const MouseStep step : steps) {
      time_ += ms_between;
      QWidget* popup = QApplication::activePopupWidget();
      QWidget* top = popup != nullptr ? popup : QApplication::topLevelAt(global);
      ASSERT_NE(top, nullptr);
      QWindow* window = top->window()->windowHandle();
      ASSERT_NE(window, nullptr);
      const QPointF local = window->mapFromGlobal(global);
      const bool press = step == MouseStep::Press;
      const QEvent::Type type = press                          ? QEvent::MouseButtonPress
                                : step == MouseStep::Release ? QEvent::MouseButtonRelease
                                                             : QEvent::MouseMove;
      qt_handleMouseEvent(window, local, QPointF(global), press ? Qt::LeftButton : Qt::NoButton,
                          step == MouseStep::Move ? Qt::NoButton : Qt::LeftButton, type, Qt::NoModifier, time_);
      QCoreApplication::processEvents();
    }
  }
  // Lets more time pass than any double click spans.
  void Pause() { time_ += kApart; }

 private:
  static constexpr int kApart = 1000000;
  int time_;
};

// The first click of a double click opens the selector's list, which takes the second click;
// the double click still records the selector's wait block, and a click on an item still selects.
TEST_F(MainWindowTest, ARealDoubleClickOnASelectorRecordsItsWaitBlock) {
  WriteLayout();
  dialogs.script.inputs.push_back(model.IniPath());
  MakeWindow();
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return !window->LayoutControls().empty() && !window->IsBusy(); }));
  auto* combo = Control<QComboBox>("cboLSEvent1005");
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->isVisible());
  std::vector<std::string> records;
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  // However slowly the steps follow each other, the list takes them as quick clicks (it ignores
  // a release soon after it opened, until the mouse moves on).
  const DoubleClickInterval slow_clicks(600000);
  PlatformMouse mouse;

  const QPoint middle = combo->mapToGlobal(combo->rect().center());
  ASSERT_NO_FATAL_FAILURE(
      mouse.Steps(middle, {MouseStep::Press, MouseStep::Release, MouseStep::Press, MouseStep::Release}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind(":M_", 0), 0u) << records[0];
  EXPECT_NE(records[0].find("\tLET LS = ?SENSOR(0,$0A,5)\r\n\tIF LS = 0 THEN \r\n\tGOTO M_"), std::string::npos)
      << records[0];
  EXPECT_EQ(combo->currentText(), "AUS");
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // One click opens the list; the mouse goes to an item, whose click selects it.
  records.clear();
  mouse.Pause();
  ASSERT_NO_FATAL_FAILURE(mouse.Steps(middle, {MouseStep::Press, MouseStep::Release}));
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QAbstractItemView* list = combo->view();
  const QRect item = list->visualRect(combo->model()->index(2, 0));
  mouse.Pause();
  ASSERT_NO_FATAL_FAILURE(mouse.Steps(list->viewport()->mapToGlobal(item.center()),
                                      {MouseStep::Move, MouseStep::Press, MouseStep::Release}));
  EXPECT_EQ(combo->currentText(), "FSTOP");
  EXPECT_EQ(records, std::vector<std::string>{"\t!SENSORSTOP(0,$0A,5,FSTOP)"});
}

TEST_F(MainWindowTest, DisconnectedControlsStillRecordButSendNothing) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  std::vector<std::string> records;
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  sims.first.ClearFrames();
  Control<QToolButton>("btnWA1001")->click();
  ProcessMessagesFor(50ms);
  EXPECT_EQ(sims.first.FrameCount(), 0u);
  EXPECT_EQ(records, std::vector<std::string>{"\t!TRIGGERN(0,$30,3)"});
  window->Timer1Timer();
  QPalette handle = window->Splitter1->handle(1)->palette();
  EXPECT_EQ(QColorToTColor(handle.color(QPalette::Window)), kRed);  // red while a window records
}

TEST_F(MainWindowTest, PollingColoursFollowTheSimulatedDetectors) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  ASSERT_TRUE(window->SetInterfacesActive(true));
  auto* first = Control<QLabel>("lblGA_1_lbl1006");
  auto* second = Control<QLabel>("lblGA_2_lbl1007");
  auto* combo = Control<QComboBox>("cboLSEvent1005");

  sims.dun01->SetDetectors(0x01);
  EXPECT_TRUE(WaitUntil([&] { return Background(first) == kRed; }));
  EXPECT_EQ(Background(second), kYellow);
  // A light barrier whose bit is clear answers 1: the selector shows yellow.
  EXPECT_EQ(Background(combo), kYellow);

  sims.dun01->SetDetectors(0x02);
  sims.dun01->SetLightBarriers(0x10);  // light barrier 5 interrupted
  EXPECT_TRUE(WaitUntil([&] { return Background(second) == kRed && Background(first) == kYellow; }));
  EXPECT_TRUE(WaitUntil([&] { return Background(combo) == kWindowColor; }));

  // Disconnected, the labels keep their colours but follow the reservations.
  window->SetInterfacesActive(false);
  sims.dun01->SetDetectors(0x00);
  window->Dispatcher().Bestand->Put(2, 3);
  window->Timer1Timer();
  EXPECT_EQ(Background(second), kRed);
  EXPECT_EQ(second->text(), "GA2 = 3");
}

TEST_F(MainWindowTest, UnusableHintsAreReportedOnceWhenBuilt) {
  model.AddInterface(sims.first.PortName(), {{"TDUN01", 0x0A}, {"TVEX02", 0x30}});
  model.AddSections({
      {"lblDefault", {"ClassName=TLabel", "Hint=GBM002000", "GANr=1"}},
      {"btnShort", {"ClassName=TSpeedButton", "Hint=WA0"}},
      {"btnNoHex", {"ClassName=TButton", "Hint=LA00ZZ01"}},
      {"SpeediBad", {"ClassName=TSpeedi", "Hint=FR"}},
  });
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());
  EXPECT_EQ(LogLines(), 4) << Log();
  EXPECT_NE(Log().find("GBM002000"), std::string::npos);
  EXPECT_TRUE(window->Timer1->isActive());

  std::vector<std::string> records;
  window->OnRecord = [&](const std::string& line) { records.push_back(line); };
  ASSERT_TRUE(window->SetInterfacesActive(true));
  sims.first.ClearFrames();
  Control<QToolButton>("btnShort")->click();
  Control<QPushButton>("btnNoHex")->click();
  Control<TSpeedi>("SpeediBad")->btnVor->click();
  ProcessMessagesFor(300ms);  // polling runs meanwhile
  EXPECT_TRUE(records.empty());
  for (const std::string& frame : sims.first.FrameTexts()) EXPECT_NE(frame[0], '!') << frame;  // polls only
  EXPECT_EQ(LogLines(), 4) << Log();  // the label asks nothing, so nothing is reported per tick
}

TEST_F(MainWindowTest, ALoadFailingAtItsInterfaceStepLeavesNoModelLoaded) {
  model.AddInterface(sims.first.PortName(), {{"TDUN01", 0x0A}});
  model.AddSections(test::EveryKindOfControl());
  model.SetBitmap(400, 200);
  model.AddRawLines("[Settings_IFK1]\r\nClassName=TSer485BusIFC\r\nIFCNr=1\r\nBaud=-1\r\n");
  model.Write();
  MakeWindow();
  window->LoadModell(model.IniPath());

  EXPECT_NE(Log().find("Baud"), std::string::npos) << Log();
  EXPECT_NE(Log().find("TfrmQuarnel.LoadModell: "), std::string::npos) << Log();
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_EQ(window->PanelText(0), "Getrennt");
  EXPECT_TRUE(window->LayoutControls().empty());
  EXPECT_EQ(window->ModulsList().Count(), 0);
  EXPECT_EQ(window->Image1->Picture().size(), QSize(200, 100));
  EXPECT_FALSE(window->IsBusy());
}

// A model that does not load is shown to the operator in a message box besides its log line; when
// the first load fails, the window keeps the size it was shown with.
TEST_F(MainWindowTest, AFailedLoadIsShownInAMessageBoxAndTheFirstOneKeepsTheWindowSize) {
  model.AddInterface(sims.first.PortName(), {{"TDUN01", 0x0A}});
  model.AddRawLines("[Settings_IFK1]\r\nClassName=TSer485BusIFC\r\nIFCNr=1\r\nBaud=-1\r\n");
  model.Write();
  dialogs.script.inputs.push_back(model.IniPath());
  MakeWindow();
  window->show();
  const QSize shown = window->size();
  const std::string where = "TfrmQuarnel.LoadModell: ";
  ASSERT_TRUE(WaitUntil([&] { return Log().find(where) != std::string::npos && !window->IsBusy(); })) << Log();
  ProcessMessagesFor(20ms);
  EXPECT_EQ(window->size(), shown);
  EXPECT_EQ(window->Image1->Picture().size(), QSize(200, 100));

  const std::string log = Log();
  const std::size_t from = log.find(where) + where.size();
  const std::string failure = log.substr(from, log.find('\n', from) - from);
  ASSERT_FALSE(failure.empty());
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find(failure), std::string::npos) << dialogs.script.messages[0];

  // Opened again from the menu, the same model gives the same box.
  dialogs.script.inputs.push_back(model.IniPath());
  window->mnuOeffnen1->trigger();
  ASSERT_EQ(dialogs.script.messages.size(), 2u);
  EXPECT_EQ(dialogs.script.messages[1], dialogs.script.messages[0]);
  EXPECT_EQ(window->size(), shown);
}

TEST_F(MainWindowTest, ASectionNameThatCannotNameAControlEndsTheLoad) {
  // Not an identifier; a control of the window; the name an occupancy label took before.
  for (const char* name : {"btn 1", "Memo1", "lblGA_1_x"}) {
    SCOPED_TRACE(name);
    test::ControlModel bad;
    bad.AddSections({{"x", {"ClassName=TLabel", "Hint=GBM000A01", "GANr=1"}},
                     {name, {"ClassName=TButton", "Hint=LA003001"}}});
    bad.Write();
    MakeWindow();
    window->LoadModell(bad.IniPath());
    EXPECT_NE(Log().find(name), std::string::npos) << Log();
    EXPECT_TRUE(window->LayoutControls().empty());
    EXPECT_FALSE(window->Timer1->isActive());
    window.reset();
  }
}

TEST_F(MainWindowTest, UnloadFreesTheControlsOnceTheirHandlerHasReturned) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  const std::vector<QPointer<QWidget>> controls = window->LayoutControls();
  // An unload started from a control's own handler (a timetable's command, a menu) must not
  // free the control under it.
  auto* button = Control<QToolButton>("btnWA1001");
  QObject::connect(button, &QToolButton::clicked, window.get(), [this] { window->UnloadModell(); });
  button->click();
  EXPECT_TRUE(window->LayoutControls().empty());
  EXPECT_TRUE(window->PolledControls().empty());
  EXPECT_EQ(window->ModulsList().Count(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const QPointer<QWidget>& control : controls) EXPECT_TRUE(control.isNull());
}

TEST_F(MainWindowTest, ShutdownWithActiveInterfacesReturns) {
  WriteLayout();
  MakeWindow();
  window->LoadModell(model.IniPath());
  window->show();
  ASSERT_TRUE(window->SetInterfacesActive(true));
  bool shut_down = false;
  QObject::connect(window.get(), &TfrmQuarnel::ShutDown, [&] { shut_down = true; });
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(shut_down);
  EXPECT_FALSE(window->AnyInterfaceActive());
  EXPECT_FALSE(window->Timer1->isActive());
  EXPECT_FALSE(window->PanelShowDown->isHidden());
  window.reset();  // unloads, frees the dispatcher and the track network
}

TEST_F(MainWindowTest, ErrorsGoToTheLogPaneWithDateAndTimeAndTheHookComesBack) {
  test::ErrorLog outer;
  MakeWindow();
  ShowError("Fehler A", mkError);
  ShowError("Text B", mkText);
  const std::string log = Log();
  EXPECT_NE(log.find("| Fehler A\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 7), "\nText B");
  EXPECT_TRUE(outer.entries.empty());
  window->btnMemoClear->click();
  EXPECT_EQ(Log(), "");
  window.reset();
  ShowError("danach", mkError);
  ASSERT_EQ(outer.entries.size(), 1u);
}

TEST_F(MainWindowTest, CoordinatesFollowTheMouseUntilAClickTogglesThem) {
  MakeWindow();
  auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), window->Image1->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->Image1, &event);
  };
  send(QEvent::MouseMove, {12, 34});
  EXPECT_EQ(window->edKoord->text(), "  12,   34");
  send(QEvent::MouseButtonPress, {12, 34});
  send(QEvent::MouseMove, {50, 60});
  EXPECT_EQ(window->edKoord->text(), "  12,   34");
  send(QEvent::MouseButtonPress, {50, 60});
  send(QEvent::MouseMove, {1000, 7});
  EXPECT_EQ(window->edKoord->text(), "1000,    7");
}

}  // namespace
}  // namespace travon
