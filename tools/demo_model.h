#pragma once
// The demo model: a small layout (a loop with a two-track station, a goods siding, three
// turnouts, four occupancy sections, a throttle, light-barrier selectors, an uncoupler and a
// light switch) on a port card, a Vex02 and a Dun01 behind one interface. Written with the
// layout editor's own model and export code, the bus list and the model tables, so the files
// are exactly what the programs write and read. The committed copy lives in models/Demo.

#include <string>

namespace travon {

inline constexpr const char* DemoModelName = "Demo";
// The interface's port in the committed model; scripts/run.sh points it at the simulator or at
// the adapter it is given.
inline constexpr const char* DemoModelPort = "/dev/ttyUSB0";

// Writes Demo.INI, .GLM, .bmp, .GA1, .GA2, .GA3 and .USR into `folder` (created when missing).
// Needs a QGuiApplication (the editor's control pictures give the controls their sizes).
// False with a message in `error` when a file could not be written.
bool WriteDemoModel(const std::string& folder, std::string& error);

}  // namespace travon
