/*
 * Tests the error channel's report paths. These cover DebugOut and DebugOutLines on stderr when no
 * debug library is bound, the stack of hooks kept by ScopedErrorHook, and ShowError and ShowMsg
 * falling back to the dialog provider or stderr. They also cover how reports from other threads
 * reach a hook. Output is captured at the descriptor level with FdCapture, and FramedLines splits
 * the framed stderr text back into lines. Until SetMainThread declares a thread, reports run on
 * the caller. After that, a worker's report waits until the main thread runs it inside
 * WaitRunningJobs.
 */
#include "core/error_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/main_thread.h"
#include "tests/support/output_capture.h"
#include "tests/support/scripted_dialogs.h"

namespace travon {
namespace {

using testing::FdCapture;
using testing::ScopedScriptedDialogs;

using Reports = std::vector<std::pair<std::string, std::uint8_t>>;

// A window that reports into its own list while its hook is installed.
struct HookWindow {
  Reports reports;
  // Declared after reports, so the hook is removed before the list it writes to is destroyed.
  ScopedErrorHook hook{this, [this](const std::string& msg, std::uint8_t kind) { reports.emplace_back(msg, kind); }};
};

// The lines DebugOut sent to stderr, each framed as ">>>" CR LF line CR LF "<<<".
std::vector<std::string> FramedLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < output.size()) {
    // Each frame must begin exactly at pos; stray bytes between frames fail the test and stop
    // parsing.
    if (output.compare(pos, 5, ">>>\r\n") != 0) {
      ADD_FAILURE() << "unframed output at " << pos;
      break;
    }
    const std::size_t end = output.find("\r\n<<<", pos + 5);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated frame at " << pos;
      break;
    }
    lines.push_back(output.substr(pos + 5, end - pos - 5));
    // Skips the CR LF and "<<<" that close the frame.
    pos = end + 5;
  }
  return lines;
}

std::vector<std::string> DebugOutLinesOf(const std::string& text) {
  FdCapture capture(2);
  DebugOutLines(text);
  return FramedLines(capture.Finish());
}

TEST(DebugOut, WithoutTheLibraryFramesTheLineAsOneString) {
  ASSERT_FALSE(DebugLibLoaded());
  FdCapture capture(2);
  DebugOut("abc");
  EXPECT_EQ(capture.Finish(), ">>>\r\nabc\r\n<<<");
}

// n copies of a character given as UTF-8.
std::string Repeat(const std::string& character, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += character;
  return text;
}

// A line ends at LF, and any CR is dropped, so "a\rb" gives "ab". Output stops at the first NUL,
// and a final line end adds no empty line. Longer lines continue in new frames of at most 251
// characters: 600 characters give 251, 251 and 98. Invalid bytes pass through unchanged.
TEST(DebugOutLines, CutsAtLineEndsNulAndAfter251Characters) {
  const std::string x251(251, 'x');
  const std::string ae251 = Repeat("\u00E4", 251);
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"abc\r\ndef", {"abc", "def"}},
      {"abc\r\n", {"abc"}},
      {"abc\n", {"abc"}},
      {"a", {"a"}},
      {"", {}},
      {"\n", {""}},
      {"ab\n\ncd", {"ab", "", "cd"}},
      {"a\rb", {"ab"}},
      {std::string("ab\0cd\nef", 8), {"ab"}},
      {std::string("\0", 1), {""}},
      {x251, {x251}},
      {x251 + "\n", {x251}},
      {x251 + "yz", {x251, "yz"}},
      {std::string(600, 'x'), {x251, x251, std::string(98, 'x')}},
      // Characters, not bytes, are counted, and none is split.
      {Repeat("\u00E4", 600), {ae251, ae251, Repeat("\u00E4", 98)}},
      {Repeat("\u20AC", 252), {Repeat("\u20AC", 251), "\u20AC"}},
      {x251 + "\u00F6z", {x251, "\u00F6z"}},
      {"ab\xFF", {"ab\xFF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DebugOutLinesOf(c.text), c.lines) << '"' << c.text << '"';
}

TEST(ErrorHook, NestedWindowsRestoreTheHookBeforeThem) {
  ASSERT_FALSE(GetErrorHook());
  auto first = std::make_unique<HookWindow>();
  auto second = std::make_unique<HookWindow>();
  // The newest window's hook is current; destroying it brings back the one before.
  EXPECT_EQ(GetErrorHook().Receiver, second.get());
  second.reset();
  EXPECT_EQ(GetErrorHook().Receiver, first.get());
  ShowError("after second", mkError);
  EXPECT_EQ(first->reports, (Reports{{"after second", mkError}}));
  first.reset();
  EXPECT_FALSE(GetErrorHook());
}

// Destroying a window below the top removes its hook without touching the current one, so later
// removals never restore it.
TEST(ErrorHook, OutOfOrderDestructionNeverBringsBackAFreedWindowsHook) {
  ASSERT_FALSE(GetErrorHook());
  {
    auto first = std::make_unique<HookWindow>();
    auto second = std::make_unique<HookWindow>();
    first.reset();
    EXPECT_EQ(GetErrorHook().Receiver, second.get());
    second.reset();
    EXPECT_FALSE(GetErrorHook());
  }
  {
    auto a = std::make_unique<HookWindow>();
    auto b = std::make_unique<HookWindow>();
    auto c = std::make_unique<HookWindow>();
    b.reset();
    EXPECT_EQ(GetErrorHook().Receiver, c.get());
    c.reset();
    EXPECT_EQ(GetErrorHook().Receiver, a.get());
    a.reset();
    EXPECT_FALSE(GetErrorHook());
  }
  {
    // A hook set directly over a window stays when that window goes.
    auto a = std::make_unique<HookWindow>();
    int direct = 0;
    SetErrorHook(TErrorHook{&direct, [&](const std::string&, std::uint8_t) { ++direct; }});
    a.reset();
    ShowError("direct");
    EXPECT_EQ(direct, 1);
    // Clears the direct hook, so later tests start with none set.
    SetErrorHook(TErrorHook{});
  }
}

TEST(ShowError, HookGetsMessageAndKindUnchanged) {
  ScopedScriptedDialogs dialogs;
  HookWindow window;
  ShowError("Karte 3 antwortet nicht", mkError);
  ShowError("info", mkInformation);
  EXPECT_EQ(window.reports, (Reports{{"Karte 3 antwortet nicht", mkError}, {"info", mkInformation}}));
  EXPECT_TRUE(dialogs.script.messages.empty());
}

TEST(ShowError, WithoutHookShowsExactlyTheMessage) {
  ScopedScriptedDialogs dialogs;
  ShowError("Datei fehlt: Modell1.INI", mkError);
  // A hook without an operation does not count as set.
  SetErrorHook(TErrorHook{&dialogs, nullptr});
  ShowError("second", mkWarning);
  SetErrorHook(TErrorHook{});
  EXPECT_EQ(dialogs.script.messages, (std::vector<std::string>{"Datei fehlt: Modell1.INI", "second"}));
}

TEST(ShowMsg, WithoutDialogProviderWritesToStderr) {
  FdCapture capture(2);
  ShowMsg("no window yet");
  // With no provider installed, the message goes to stderr with a newline.
  EXPECT_EQ(capture.Finish(), "no window yet\n");
}

// Before main() has declared its thread (start-up, a command-line tool) no thread runs handed-over
// work: a report is shown at once on the caller, whichever thread that is.
TEST(ShowError, BeforeTheMainThreadIsDeclaredReportsAtOnceOnTheCaller) {
  struct Case {
    const char* what;
    std::function<void()> report;
    std::string on_stderr;
  } const cases[] = {
      {"ShowError without hook", [] { ShowError("Ordner kann nicht angelegt werden", mkError); },
       "Ordner kann nicht angelegt werden\n"},
      {"ShowMsg", [] { ShowMsg("kein Fenster"); }, "kein Fenster\n"},
  };
  // A default id leaves no main thread declared; SetMainThread() at the end declares this test's
  // thread again.
  SetMainThread(std::thread::id());
  for (const Case& c : cases) {
    for (const bool on_worker : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (on_worker ? " on a worker" : " on the first thread"));
      FdCapture capture(2);
      if (on_worker) {
        // Joining at once keeps the worker's stderr output inside this capture.
        std::thread(c.report).join();
      } else {
        c.report();
      }
      EXPECT_EQ(capture.Finish(), c.on_stderr);
    }
  }
  Reports reports;
  std::thread::id ran_on;
  {
    ScopedErrorHook hook(&reports, [&](const std::string& msg, std::uint8_t kind) {
      ran_on = std::this_thread::get_id();
      reports.emplace_back(msg, kind);
    });
    std::thread::id worker_id;
    std::thread([&] {
      worker_id = std::this_thread::get_id();
      ShowError("vom Werkzeug", mkWarning);
    }).join();
    // The hook ran on the worker itself instead of being handed over.
    EXPECT_EQ(ran_on, worker_id);
  }
  EXPECT_EQ(reports, (Reports{{"vom Werkzeug", mkWarning}}));
  SetMainThread();
}

TEST(ShowError, FromAWorkerRunsOnTheMainThreadWhileTheCallerWaits) {
  SetMainThread();
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id ran_on;
  Reports reports;
  ScopedErrorHook hook(&reports, [&](const std::string& msg, std::uint8_t kind) {
    ran_on = std::this_thread::get_id();
    reports.emplace_back(msg, kind);
  });
  std::atomic<bool> returned{false};
  std::size_t shown_before_return = 0;
  std::thread worker([&] {
    ShowError("from the bus thread", mkError);
    // ShowError blocked until the main thread ran the hook, so the count here is already 1.
    shown_before_return = reports.size();
    returned = true;
  });
  // The main thread runs handed-over work while it waits; the 30-second limit turns a hang into a
  // failure.
  const bool done =
      WaitRunningJobs([&] { return returned.load(); }, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  // Joined before the assertion, so a failing ASSERT never destroys a joinable std::thread.
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(ran_on, main_id);
  EXPECT_EQ(shown_before_return, 1u);
  EXPECT_EQ(reports, (Reports{{"from the bus thread", mkError}}));
}

}  // namespace
}  // namespace travon
