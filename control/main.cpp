// TravonMain, the control program: the main window with the layout picture, then the
// dispatcher and track-user windows; the program ends when the main window is closed.

#include <QApplication>
#include <memory>

#include "control/gui/quarnel.h"
#include "core/error_channel.h"
#include "core/gui/desktop_platform.h"
#include "core/gui/end_signals.h"
#include "core/gui/main_thread_pump.h"
#include "core/gui/qt_dialogs.h"
#include "core/gui/qt_translations.h"
#include "core/gui/text_locale.h"
#include "core/main_thread.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  travon::OpenDebugOutput();
  int result = 0;
  {
    // On a Wayland desktop with XWayland the windows go through the X server, where they place
    // themselves.
    travon::PreferXDisplay();
    QApplication app(argc, argv);
    // Window titles keep their umlauts also when the shell set no locale.
    travon::UseUtf8Characters();
    app.setQuitOnLastWindowClosed(false);
    const auto translations = travon::InstallQtTranslations();
    travon::InstallMainThreadPump();
    const auto dialogs = travon::InstallQtDialogs();
    auto window = std::make_unique<travon::TfrmQuarnel>();
    window->CreateDispatcherWindows();
    // SIGTERM and SIGHUP end the program as a close of its window does.
    const travon::CloseOnEndSignals end_signals(*window);
    QObject::connect(window.get(), &travon::TfrmQuarnel::ShutDown, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window->show();
    result = app.exec();
    // The message loop has ended: the debug output closes before the window unloads the model.
    travon::CloseDebugOutput();
    window.reset();
  }
  return result;
}
