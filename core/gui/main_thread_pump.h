#pragma once
// Connects the main-thread executor to the Qt event loop.

namespace travon {

// Called on the main thread after the QApplication exists: posted jobs then run from the event
// loop, and ProcessMessagesUntil processes Qt events as well as jobs. Undone when the
// QApplication is destroyed.
void InstallMainThreadPump();

}  // namespace travon
