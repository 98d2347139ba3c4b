// The programs' characters are UTF-8 whatever locale the shell that started them set; the rest of
// the locale stays the user's.
#include <langinfo.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/gui/text_locale.h"

namespace travon {
namespace {

// The process's locale for the test's scope; the old one comes back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    set_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool set() const { return set_; }

 private:
  std::string old_;
  bool set_ = false;
};

TEST(TextLocale, CharactersAreUtf8AndTheRestStays) {
  // The locales of a shell without LANG (su -, cron) and of a desktop terminal.
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(name);
    const ScopedLocale locale(name);
    ASSERT_TRUE(locale.set());
    const std::string numbers = std::setlocale(LC_NUMERIC, nullptr);
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    UseUtf8Characters();
    EXPECT_STREQ(::nl_langinfo(CODESET), "UTF-8");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numbers);
    EXPECT_EQ(std::setlocale(LC_MESSAGES, nullptr), messages);
  }
}

}  // namespace
}  // namespace travon
