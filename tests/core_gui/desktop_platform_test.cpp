// The platform a program asks Qt for: the X server where one is named and the user has chosen
// nothing, Wayland only as the fallback; the user's own choice as it is.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/gui/desktop_platform.h"

namespace travon {
namespace {

// Sets or unsets a variable for the test's scope; the old value comes back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DesktopPlatform, TheXServerWhereOneIsNamedAndTheUserChoseNothing) {
  const struct {
    const char* platform;  // QT_QPA_PLATFORM before; nullptr: unset
    const char* display;   // DISPLAY
    const char* expected;  // QT_QPA_PLATFORM after; nullptr: unset
  } cases[] = {
      {nullptr, ":0", "xcb;wayland"},
      {"", ":1", "xcb;wayland"},
      {"wayland", ":0", "wayland"},
      {"offscreen", ":0", "offscreen"},
      {"wayland;xcb", ":0", "wayland;xcb"},
      {nullptr, nullptr, nullptr},
      {nullptr, "", nullptr},
      {"wayland", nullptr, "wayland"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("QT_QPA_PLATFORM ") + (c.platform ? c.platform : "unset") + ", DISPLAY " +
                 (c.display ? c.display : "unset"));
    const ScopedVariable platform("QT_QPA_PLATFORM", c.platform);
    const ScopedVariable display("DISPLAY", c.display);
    const ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
    PreferXDisplay();
    const char* after = ::getenv("QT_QPA_PLATFORM");
    if (c.expected == nullptr) {
      EXPECT_EQ(after, nullptr) << after;
    } else {
      ASSERT_NE(after, nullptr);
      EXPECT_STREQ(after, c.expected);
    }
  }
}

}  // namespace
}  // namespace travon
