// TravonMain's main window in a process of its own, for the tests of how the program ends while it
// is connected. The open dialog at the first show is answered with MODEL; a click on "Getrennt"
// then connects the model's interfaces.
//   control_end_child hold MODEL   writes "connected", then runs until its window closes (SIGTERM
//                                  and SIGHUP close it, as they close TravonMain)
//   control_end_child exit MODEL   writes "connected", then ends through exit() with the
//                                  interfaces on
//   control_end_child next MODEL   first writes a line "offered PORT" for each port the port list
//                                  offers, then connects, writes "connected" and closes its window
// Ends with status 3 when the model does not load or does not connect (the log pane then goes to
// the standard error), 2 on wrong arguments.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/com_port.h"
#include "control/gui/quarnel.h"
#include "core/gui/end_signals.h"
#include "core/gui/main_thread_pump.h"
#include "core/main_thread.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "hold" && mode != "exit" && mode != "next") {
    std::fprintf(stderr, "usage: control_end_child hold|exit|next MODEL\n");
    return 2;
  }
  const std::string model = argv[2];
  travon::SetMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  travon::InstallMainThreadPump();
  travon::testing::ScopedScriptedDialogs dialogs;
  dialogs.script.inputs.push_back(model);
  auto window = std::make_unique<travon::TfrmQuarnel>();
  window->ShutdownPause = 0ms;
  window->DestroyPause = 0ms;
  QObject::connect(window.get(), &travon::TfrmQuarnel::ShutDown, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  const travon::CloseOnEndSignals end_signals(*window);
  if (mode == "next") {
    std::vector<std::string> ports;
    travon::EnumSerialPorts(&ports);
    for (const std::string& port : ports) std::printf("offered %s\n", port.c_str());
  }

  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s\n%s\n", what, window->Memo1->toPlainText().toStdString().c_str());
    return 3;
  };
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return fail("the window was not shown");
  if (!travon::test::WaitUntil([&] { return window->Timer1->isActive(); }, 60s)) return fail("the model was not loaded");
  QTest::mouseClick(window->StatusPanels[0], Qt::LeftButton);  // connects before it returns
  if (window->PanelText(0) != "Verbunden") return fail("not connected");
  std::puts("connected");
  std::fflush(stdout);
  if (mode == "exit") std::exit(0);
  if (mode == "next") window->close();
  const int result = QApplication::exec();
  window.reset();
  return result;
}
