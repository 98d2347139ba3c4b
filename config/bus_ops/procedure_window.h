#pragma once
// What the card search and the address change use of the configuration window: its busy state,
// cursor, status panels, log and reply panes, card dialogs and tree.

#include <string>

namespace travon {

class TModulsItem;

// A reply or status text without its carriage returns and line feeds, for one line of a pane.
inline std::string WithoutLineEnds(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

class ProcedureWindow {
 public:
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Status panel 0 (search progress) or 1 (bus and status texts), painted at once.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  virtual void AddLogLine(const std::string& line) = 0;    // the log pane
  virtual void AddReplyLine(const std::string& line) = 0;  // the reply pane
  virtual void ClearReplyLines() = 0;
  // The hidden dialog of a card entry the search created.
  virtual void CreateCardDialog(TModulsItem* item) = 0;
  virtual void CloseCardDialog(TModulsItem* item) = 0;
  virtual void RebuildTree() = 0;
  virtual void RepaintFocusedNode() = 0;

 protected:
  ~ProcedureWindow() = default;
};

// Keeps the window busy for the lifetime of the object.
class ScopedBusy {
 public:
  explicit ScopedBusy(ProcedureWindow& window) : window_(window) { window_.BeginBusy(); }
  ~ScopedBusy() { window_.EndBusy(); }
  ScopedBusy(const ScopedBusy&) = delete;
  ScopedBusy& operator=(const ScopedBusy&) = delete;

 private:
  ProcedureWindow& window_;
};

}  // namespace travon
