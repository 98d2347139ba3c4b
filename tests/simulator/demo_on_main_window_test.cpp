// What the README promises a new user: the demo model opened in TravonMain's main window on the
// simulator program's link. The throttle and a turnout button reach the simulated cards, and a
// detector typed at the simulator turns its label red.

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

#include "control/gui/layout_picture.h"
#include "control/gui/live_widgets.h"
#include "control/gui/quarnel.h"
#include "core/format_settings.h"
#include "core/gui/speedi.h"
#include "core/main_thread.h"
#include "tests/simulator/sim_process.h"
#include "tests/support/picture_view.h"
#include "tests/support/scripted_dialogs.h"

namespace travon {
namespace {

// Waits with the window messages processed, so the window's timers run.
bool WaitWithMessages(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ProcessMessagesFor(5ms);
  }
  return true;
}

// The committed demo model's files, copied into `folder`.
void CopyDemo(const test::TempFolder& folder) {
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(kDemoIni).parent_path()))
    std::filesystem::copy_file(file.path(), folder / file.path().filename().string());
}

TEST(DemoOnMainWindowTest, ThrottleTurnoutAndDetectorWorkThroughTheSimulator) {
  const TFormatSettings saved_formats = FormatSettings();
  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder folder;
  CopyDemo(folder);
  const std::string link = folder / "demo.bus";
  SimProcess sim({"--link", link, "--model", kDemoIni});
  ASSERT_TRUE(sim.WaitForOutput("Type help")) << sim.Output();
  const std::string ini = DemoIniWithPort(folder, link);

  auto window = std::make_unique<TfrmQuarnel>();
  window->ShutdownPause = 0ms;
  window->DestroyPause = 0ms;
  window->LoadModell(ini);
  EXPECT_EQ(window->Memo1->toPlainText().toStdString(), "");
  EXPECT_EQ(window->LayoutControls().size(), 17u);
  ASSERT_TRUE(window->SetInterfacesActive(true));
  EXPECT_EQ(window->PanelText(0), "Verbunden");

  auto* label = window->ScrollContent->findChild<LiveLabel*>("lblGA_1_lbl1003");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(WaitWithMessages([&] { return label->BackgroundColor() == 0x00FFFF; }));  // yellow: free
  ASSERT_NO_FATAL_FAILURE(sim.Type("gbm 1 on"));
  EXPECT_TRUE(WaitWithMessages([&] { return label->BackgroundColor() == 0x0000FF; }));  // red: occupied
  ASSERT_NO_FATAL_FAILURE(sim.Type("gbm 1 off"));
  EXPECT_TRUE(WaitWithMessages([&] { return label->BackgroundColor() == 0x00FFFF; }));

  auto* throttle = window->ScrollContent->findChild<TSpeedi*>("Speedi1015");
  ASSERT_NE(throttle, nullptr);
  throttle->btnVor->click();
  EXPECT_TRUE(sim.WaitForOutput("TDun01 $20: throttle 1 forward 14\n")) << sim.Output();
  auto* turnout = window->ScrollContent->findChild<QToolButton*>("btnWA1008");
  ASSERT_NE(turnout, nullptr);
  turnout->click();
  EXPECT_TRUE(sim.WaitForOutput("TVex02 $30: output 1 pulsed\n")) << sim.Output();

  window.reset();
  ASSERT_NO_FATAL_FAILURE(sim.Type("quit"));
  EXPECT_EQ(sim.WaitForExit(), 0);
  ApplyFormatSettings(saved_formats);
}

// The demo model chosen at the first start: the window leaves its picture its whole size.
TEST(DemoOnMainWindowTest, TheFirstPictureShowsWhole) {
  const TFormatSettings saved_formats = FormatSettings();
  testing::ScopedScriptedDialogs dialogs;
  test::TempFolder folder;
  CopyDemo(folder);
  dialogs.script.inputs.push_back(folder / "Demo.INI");

  auto window = std::make_unique<TfrmQuarnel>();
  window->ShutdownPause = 0ms;
  window->DestroyPause = 0ms;
  window->show();
  const QSize picture(768, 384);  // the demo's
  const QRect desktop = window->screen()->availableGeometry();
  ASSERT_TRUE(desktop.width() >= 800 && desktop.height() >= 600) << "a desktop with room for the picture";
  // On a desktop the window manager frames the window some time after it is shown, and the
  // window fits itself once more then: the whole outcome is waited for, however long a loaded
  // machine takes.
  const auto framed = [&] { return !window->windowHandle()->frameMargins().isNull(); };
  WaitWithMessages(
      [&] {
        return window->Timer1->isActive() && window->Image1->Picture().size() == picture && framed() &&
               testing::WholePictureProblem(*window->ScrollBox1, picture).empty() &&
               desktop.contains(window->frameGeometry());
      },
      60s);
  EXPECT_TRUE(framed());
  ASSERT_TRUE(window->Timer1->isActive());
  EXPECT_EQ(window->Image1->Picture().size(), picture);
  EXPECT_EQ(testing::WholePictureProblem(*window->ScrollBox1, picture), "");
  EXPECT_TRUE(desktop.contains(window->frameGeometry()));

  window.reset();
  ApplyFormatSettings(saved_formats);
}

}  // namespace
}  // namespace travon
