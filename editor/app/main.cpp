// TravonLayout: the layout editor.
#include <QApplication>

#include "core/error_channel.h"
#include "core/main_thread.h"
#include "core/gui/desktop_platform.h"
#include "core/gui/end_signals.h"
#include "core/gui/qt_dialogs.h"
#include "core/gui/qt_translations.h"
#include "core/gui/text_locale.h"
#include "core/gui/system_formats.h"
#include "editor/window/main_window.h"

int main(int argc, char** argv) {
  travon::SetMainThread();
  // On a Wayland desktop with XWayland the windows go through the X server, where they place
  // themselves.
  travon::PreferXDisplay();
  QApplication app(argc, argv);
  // Window titles keep their umlauts also when the shell set no locale.
  travon::UseUtf8Characters();
  travon::OpenDebugOutput();
  const auto translations = travon::InstallQtTranslations();
  const auto dialogs = travon::InstallQtDialogs();
  travon::ApplySystemFormatSeparators();
  int result = 0;
  {
    travon::TfrmGleisMatrix window;
    // SIGTERM and SIGHUP end the program as a close of its window does.
    const travon::CloseOnEndSignals end_signals(window);
    window.show();
    result = app.exec();
  }
  travon::CloseDebugOutput();
  return result;
}
