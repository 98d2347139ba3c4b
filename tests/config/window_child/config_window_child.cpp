// TravonConfig's main window in a process of its own, for the tests that need it to run as another
// user than the test (as root, a user outside a device's group):
//   config_window_child FOLDER MODEL
// FOLDER holds sys/, dev/ and run/, the trees the port list is filled from (/proc is the
// machine's), and prog/, the program's folder. The window is driven as a person would, each step
// reported on the standard output by one line:
//   "activated"      the window was shown and activated; the first activation loads Modell1
//   "opened"         "Datei" > "Öffnen", answered with MODEL, loaded that model
//   "connected" or "not connected"
//                    once this user can no longer open the selected port, the space key on
//                    "Connect" tried to connect its interface
// Before each step's line come the lines the log pane got meanwhile as "log: LINE" and the message
// boxes as "message: TEXT"; before "opened" also the port selector's items as "port: NAME" and
// its selection as "selected: NAME". Ends with status 0 after the last step, 3 when a step could
// not be taken (why on the standard error), 2 on wrong arguments.

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "config/window/config_window.h"
#include "core/gui/main_thread_pump.h"
#include "core/main_thread.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 60s;  // only tells a hang from an answer

// Writes what the log pane and the message boxes got since the last call, then the step's line.
class Report {
 public:
  Report(const travon::TfrmQuarnelConfig& window, const travon::testing::ScriptedDialogs& dialogs)
      : window_(window), dialogs_(dialogs) {}

  void Step(const char* step) {
    const QStringList lines = window_.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    for (; log_lines_ < lines.size(); ++log_lines_) std::printf("log: %s\n", lines[log_lines_].toStdString().c_str());
    for (; messages_ < dialogs_.messages.size(); ++messages_) {
      std::printf("message: %s\n", dialogs_.messages[messages_].c_str());
    }
    std::printf("%s\n", step);
    std::fflush(stdout);
  }

 private:
  const travon::TfrmQuarnelConfig& window_;
  const travon::testing::ScriptedDialogs& dialogs_;
  qsizetype log_lines_ = 0;
  std::size_t messages_ = 0;
};

QAction* ActionNamed(const QList<QAction*>& actions, const QString& text) {
  for (QAction* action : actions) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// "Datei" > "Öffnen" by mouse clicks on the menu bar and in the menu it opens.
bool ChooseOpen(travon::TfrmQuarnelConfig& window) {
  QMenuBar* bar = window.menuBar();
  QAction* file = ActionNamed(bar->actions(), "Datei");
  if (file == nullptr) return false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
  QMenu* menu = nullptr;
  if (!travon::test::WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, kBound)) {
    return false;
  }
  QAction* open = ActionNamed(menu->actions(), "Öffnen");
  if (open == nullptr) return false;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: config_window_child FOLDER MODEL\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string model = argv[2];
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  travon::InstallMainThreadPump();
  travon::testing::ScopedScriptedDialogs dialogs;
  auto window = std::make_unique<travon::TfrmQuarnelConfig>();
  window->ProgramFolder = folder + "/prog";
  window->ShutdownPause = 0ms;
  window->PortFolders.SysTty = folder + "/sys";
  window->PortFolders.Dev = folder + "/dev";
  window->PortFolders.Runtime = {folder + "/run"};
  Report report(*window, dialogs.script);
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s\n%s\n", what, window->Memo1->toPlainText().toStdString().c_str());
    return 3;
  };

  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get())) return fail("the window was not activated");
  if (!travon::test::WaitUntil([&] { return window->FirstActivated && !window->IsBusy(); }, kBound)) {
    return fail("the first activation did not load Modell1");
  }
  report.Step("activated");

  dialogs.script.inputs.push_back(model);
  if (!ChooseOpen(*window)) return fail("\"Datei\" > \"Öffnen\" was not found");
  if (!travon::test::WaitUntil([&] { return dialogs.script.inputs.empty() && !window->IsBusy(); }, kBound)) {
    return fail("the open dialog was not asked");
  }
  for (int i = 0; i < window->cboPort->count(); ++i) std::printf("port: %s\n", window->cboPort->itemText(i).toStdString().c_str());
  std::printf("selected: %s\n", window->cboPort->currentText().toStdString().c_str());
  report.Step("opened");

  const std::string port = window->cboPort->currentText().toStdString();
  if (!travon::test::WaitUntil([&] { return ::access(port.c_str(), R_OK | W_OK) != 0; }, kBound)) {
    return fail("the selected port stayed open to this user");
  }
  window->chbConnect->setFocus();
  QTest::keyClick(window->chbConnect, Qt::Key_Space);
  report.Step(window->chbConnect->isChecked() ? "connected" : "not connected");
  window->close();
  window.reset();
  return 0;
}
