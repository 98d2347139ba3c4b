#pragma once
// Guards a handler (a timer's, typically) that a wait inside it could run again: the nested
// call finds the flag set and returns at once. (Qt does not fire a timer again while its own
// handler runs, but a wait lets every other timer and event in.)
//
//   ReentryGuard guard(in_timer_);
//   if (!guard.Entered()) return;

namespace travon {

class ReentryGuard {
 public:
  explicit ReentryGuard(bool& busy) : busy_(busy), entered_(!busy) {
    if (entered_) busy_ = true;
  }
  ~ReentryGuard() {
    if (entered_) busy_ = false;
  }
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;

  bool Entered() const { return entered_; }

 private:
  bool& busy_;
  bool entered_;
};

}  // namespace travon
