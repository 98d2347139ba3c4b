// TravonConfig: finds, configures and tests the cards of a model's bus interfaces.
#include <QApplication>

#include "config/window/config_window.h"
#include "core/error_channel.h"
#include "core/gui/desktop_platform.h"
#include "core/gui/end_signals.h"
#include "core/gui/main_thread_pump.h"
#include "core/gui/qt_dialogs.h"
#include "core/gui/qt_translations.h"
#include "core/gui/text_locale.h"
#include "core/gui/system_formats.h"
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
    QApplication::setApplicationName("TravonConfig");
    const auto translations = travon::InstallQtTranslations();
    travon::InstallMainThreadPump();
    const auto dialogs = travon::InstallQtDialogs();
    travon::ApplySystemFormatSeparators();
    travon::TfrmQuarnelConfig window;
    // SIGTERM and SIGHUP end the program as a close of its window does.
    const travon::CloseOnEndSignals end_signals(window);
    window.show();
    result = QApplication::exec();
  }
  travon::CloseDebugOutput();
  return result;
}
