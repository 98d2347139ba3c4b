#include "bus/bus_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <ostream>
#include <thread>

#include "tests/bus/bus_test_helpers.h"
#include "tests/support/card_simulator.h"
#include "tests/support/recording_line.h"
#include "tests/support/temp_folder.h"

namespace travon::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// "!2101" and the number as four decimal digits.
std::string Numbered(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "!2101%04d", n);
  return text;
}

class BusMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    bus = std::make_unique<TSer485BusMaster>();
    bus->SetCom(sim.PortName());
    bus->Modules = &cards;
    // Far above any reply time, so a loaded machine gives no stray time-outs.
    bus->Timeout = 5000;
  }
  void TearDown() override { bus.reset(); }

  // Every request not scripted otherwise gets "#", its address and command, and "0000".
  void AnswerAll() {
    sim.SetResponder([](const std::string& r) { return SimAnswer::Reply("#" + r.substr(1, 4) + "0000"); });
  }
  // As AnswerAll, but the answer to `held` waits until the returned gate is opened (set to true).
  std::shared_ptr<std::atomic<bool>> AnswerAllHolding(const std::string& held) {
    auto gate = std::make_shared<std::atomic<bool>>(false);
    sim.SetResponder([held, gate](const std::string& r) {
      const auto bound = Clock::now() + kWaitBound;
      while (r == held && !gate->load() && Clock::now() < bound) std::this_thread::sleep_for(milliseconds(1));
      return SimAnswer::Reply("#" + r.substr(1, 4) + "0000");
    });
    return gate;
  }
  TBaseModul* AddCard(int address, const std::string& poll, TBusCallback callback = {}) {
    TBaseModul* card = cards.MakeCard(address, {poll}, std::move(callback));
    EXPECT_GE(bus->RegisterModule(card), 0);
    return card;
  }
  // Collects (request, reply) of every callback it makes.
  TBusCallback Recorder() {
    return [this](const std::string& request, const std::string& reply) { replies.emplace_back(request, reply); };
  }
  // For a test whose serial line or responder refers to its own locals, declared after them: on
  // every way out of the test, an assertion's early return too, it switches the bus off, gives it
  // its port back and removes the responder, waiting for a call of it still running, so that no
  // other thread touches those locals once they go.
  [[nodiscard]] auto StopUsingLocalsOnExit() {
    struct Stop {
      BusMasterTest& test;
      ~Stop() {
        if (test.bus) {
          test.bus->SetActive(false);
          test.bus->SetSerialLine(nullptr);
        }
        test.sim.RemoveResponderAndWait();
      }
    };
    return Stop{*this};
  }

  CardSimulator sim;
  ErrorLog errors;
  FakeCardList cards;
  std::vector<std::pair<std::string, std::string>> replies;
  // Texts handed to OnReceive (the bus monitor).
  std::vector<std::string> monitor;
  std::unique_ptr<TSer485BusMaster> bus;
};

TEST_F(BusMasterTest, EveryTenthCycleIsAPollTurnAndTheFirstIsOne) {
  // The first poll is answered once the whole queue is in place, before the second cycle.
  const auto queued = AnswerAllHolding("?21200000");
  AddCard(0x21, "?21200000");
  bus->SetActive(true);
  for (int i = 1; i <= 25; ++i) ASSERT_TRUE(bus->Enqueue(Numbered(i)));
  queued->store(true);
  ASSERT_TRUE(sim.WaitForFrames(21));
  std::vector<std::string> expected;
  for (int i = 1, q = 1; i <= 21; ++i) expected.push_back(i % 10 == 1 ? "?21200000" : Numbered(q++));
  std::vector<std::string> got = sim.FrameTexts();
  got.resize(21);
  EXPECT_EQ(got, expected);
}

TEST_F(BusMasterTest, PriorityOnePollsEveryCycleAndADisabledTurnServesTheQueue) {
  AnswerAll();
  bus->SetPollPriority(0);  // taken as 1
  EXPECT_EQ(bus->GetPollPriority(), 1u);
  AddCard(0x21, "?21200000");
  TBaseModul* second = AddCard(0x22, "?22200000");
  bus->SetActive(true);
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(bus->Enqueue(Numbered(i)));
  ASSERT_TRUE(sim.WaitForFrames(6));
  for (const std::string& text : sim.FrameTexts()) EXPECT_EQ(text[0], '?') << "queued request sent: " << text;

  {
    auto lock = bus->LockLists();
    cards.Poll(second)->PollEnabled = false;
  }
  ASSERT_TRUE(WaitFor([&] {
    const auto texts = sim.FrameTexts();
    return std::find(texts.begin(), texts.end(), Numbered(3)) != texts.end();
  }));
  std::vector<std::string> texts = sim.FrameTexts();
  texts.erase(texts.begin(), std::find(texts.begin(), texts.end(), Numbered(1)));
  texts.resize(5);
  EXPECT_EQ(texts, (std::vector<std::string>{Numbered(1), "?21200000", Numbered(2), "?21200000", Numbered(3)}));
}

TEST_F(BusMasterTest, PollRequestsTakeTurnsInRegistrationOrder) {
  AnswerAll();
  bus->SetPollPriority(1);
  AddCard(0x21, "?21200000");
  AddCard(0x22, "?22200000");
  AddCard(0x23, "?23200000");
  bus->SetActive(true);
  ASSERT_TRUE(sim.WaitForFrames(6));
  std::vector<std::string> got = sim.FrameTexts();
  got.resize(6);
  EXPECT_EQ(got, (std::vector<std::string>{"?21200000", "?22200000", "?23200000", "?21200000", "?22200000",
                                           "?23200000"}));
}

TEST_F(BusMasterTest, EveryThirtiethRequestCarriesThePrefix) {
  AnswerAll();
  sim.SetAnswer(Numbered(30), SimAnswer::Silence());
  bus->Timeout = 1500;
  bus->SetActive(true);
  for (int i = 1; i <= 61; ++i) ASSERT_TRUE(bus->Enqueue(Numbered(i), Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 61; }, std::chrono::seconds(30)));
  const std::vector<SimFrame> frames = sim.Frames();
  ASSERT_EQ(frames.size(), 61u);
  std::vector<int> prefixed;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].text, Numbered(static_cast<int>(i) + 1));
    if (frames[i].prefixed) prefixed.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(prefixed, (std::vector<int>{30, 60}));
  // The report shows the request as sent; the callback gets it without the prefix.
  // The prefix byte shows as the character it stands for, in UTF-8.
  EXPECT_EQ(errors.Texts(),
            std::vector<std::string>{"TimeOut, Modul antwortet nicht! \"\xC2\xA7\r" + Numbered(30) + "\" "});
  EXPECT_EQ(replies.at(29), std::make_pair(Numbered(30), std::string()));
  EXPECT_EQ(replies.at(59), std::make_pair(Numbered(60), std::string("#21010000\r\n")));
}

TEST_F(BusMasterTest, ReplyEndedByCarriageReturnAloneTimesOutAndStaleTextIsDropped) {
  bus->OnReceive = [this](const std::string& text) { monitor.push_back(text); };
  sim.SetAnswer("?21200000", SimAnswer::CrOnly("#21200007"));
  sim.SetReply("?21300000", "#21300005");
  bus->Timeout = 1000;
  bus->SetActive(true);
  sim.Send("#77770000\r\n");  // unasked text before any request
  ASSERT_TRUE(WaitFor([&] { return !monitor.empty(); }));
  ASSERT_TRUE(bus->Enqueue("?21200000", Recorder()));
  ASSERT_TRUE(bus->Enqueue("?21300000", Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 2; }));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TimeOut, Modul antwortet nicht! \"?21200000\" "});
  EXPECT_EQ(errors.entries.at(0).kind, mkError);
  EXPECT_EQ(replies.at(0), std::make_pair(std::string("?21200000"), std::string()));
  // The half line of the first reply is not glued to the second.
  EXPECT_EQ(replies.at(1), std::make_pair(std::string("?21300000"), std::string("#21300005\r\n")));
  EXPECT_EQ(monitor, (std::vector<std::string>{"#77770000\r\n", "#21300005\r\n"}));
}

// A reply that comes while the bus master waits for it ends the wait as it arrives: the received
// text wakes the wait, which does not sleep on to the time-out.
TEST_F(BusMasterTest, AReplyArrivingDuringTheWaitEndsItLongBeforeTheTimeOut) {
  const milliseconds timeout(10000);
  bus->Timeout = static_cast<std::uint32_t>(timeout.count());
  // Later than the request's time on the wire (about 10 ms), so the reply comes during the wait.
  sim.SetAnswer("?21200000", SimAnswer::Reply("#21200007", milliseconds(50)));
  RecordingSerialLine line(bus->Port);
  std::optional<Clock::time_point> called;  // when the request's callback ran
  const auto stop = StopUsingLocalsOnExit();
  bus->SetSerialLine(&line);
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", [&](const std::string& request, const std::string& reply) {
    called = Clock::now();
    replies.emplace_back(request, reply);
  }));
  ASSERT_TRUE(WaitFor([&] { return called.has_value(); }, 2 * timeout));
  EXPECT_EQ(replies.at(0), std::make_pair(std::string("?21200000"), std::string("#21200007\r\n")));
  EXPECT_TRUE(errors.entries.empty());
  // The wait began as DTR went back to receiving.
  std::optional<Clock::time_point> wait_began;
  for (const LineEvent& e : line.Events())
    if (e.kind == LineEvent::DtrHigh && !wait_began) wait_began = e.time;
  ASSERT_TRUE(wait_began);
  const auto waited = std::chrono::duration<double, std::milli>(*called - *wait_began);
  // Far below the time-out, however loaded the machine: only a wait that sleeps on reaches it.
  EXPECT_LT(waited.count(), timeout.count() / 2.0) << "the wait ended " << waited.count() << " ms after it began";
}

TEST_F(BusMasterTest, QueueingNeedsTheInterfaceOnAndSwitchingOnClearsWaitingRequests) {
  sim.SetAnswer("?21200000", SimAnswer::Silence());
  bus->Timeout = 30000;
  EXPECT_FALSE(bus->Enqueue("?21200000"));
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000"));
  ASSERT_TRUE(sim.WaitForFrames(1));  // in its reply wait now
  ASSERT_TRUE(bus->Enqueue("?22200000"));
  ASSERT_TRUE(bus->Enqueue("?23200000"));
  bus->SetActive(true);
  EXPECT_EQ(bus->QueuedTexts(), std::vector<std::string>{"?21200000"});

  const auto before = Clock::now();
  bus->SetActive(false);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "switching off waited for the reply";
  EXPECT_FALSE(bus->GetActive());
  EXPECT_FALSE(bus->Port.IsOpen());
  EXPECT_EQ(bus->QueuedTexts(), std::vector<std::string>{"?21200000"});
  EXPECT_FALSE(bus->Enqueue("?24200000"));
  bus->SetActive(true);
  EXPECT_TRUE(bus->QueuedTexts().empty());
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(BusMasterTest, SwitchingOnDuringATransactionKeepsItAndLaterRequestsFollowIt) {
  const auto answer = AnswerAllHolding("?21200000");
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", Recorder()));
  ASSERT_TRUE(bus->Enqueue("?22200000", Recorder()));  // waiting: goes with the switch-on
  ASSERT_TRUE(sim.WaitForFrames(1));
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?23200000", Recorder()));
  answer->store(true);
  // The ending transaction takes its own request off the queue, not the one queued after it.
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 2; }));
  ProcessMessagesFor(milliseconds(100));
  EXPECT_EQ(sim.FrameTexts(), (std::vector<std::string>{"?21200000", "?23200000"}));
  EXPECT_EQ(replies, (std::vector<std::pair<std::string, std::string>>{{"?21200000", "#21200000\r\n"},
                                                                       {"?23200000", "#23200000\r\n"}}));
  EXPECT_TRUE(bus->QueuedTexts().empty());
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(BusMasterTest, ReleasingDoesNotWaitForAReply) {
  auto idle = std::make_unique<TSer485BusMaster>();
  idle->Timeout = 30000;
  auto before = Clock::now();
  idle.reset();  // never started
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));

  sim.SetAnswer("?21200000", SimAnswer::Silence());
  bus->Timeout = 30000;
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", Recorder()));
  ASSERT_TRUE(sim.WaitForFrames(1));
  before = Clock::now();
  bus.reset();
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
  EXPECT_TRUE(replies.empty());
}

TEST_F(BusMasterTest, CallbacksMayQueueRequests) {
  AnswerAll();
  bus->OnReceive = [this](const std::string& text) { monitor.push_back(text); };
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", [&](const std::string& request, const std::string& reply) {
    replies.emplace_back(request, reply);
    EXPECT_TRUE(bus->Enqueue("?22200000", [&](const std::string& r2, const std::string& reply2) {
      replies.emplace_back(r2, reply2);
      EXPECT_TRUE(bus->Enqueue("?23200000", Recorder()));
    }));
  }));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 3; }));
  EXPECT_EQ(sim.FrameTexts(), (std::vector<std::string>{"?21200000", "?22200000", "?23200000"}));
  EXPECT_EQ(replies.at(2), std::make_pair(std::string("?23200000"), std::string("#23200000\r\n")));
  EXPECT_EQ(monitor.size(), 3u);
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(BusMasterTest, RequestWhoseCallbackThrowsIsReportedOnceAndDropped) {
  AnswerAll();
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", [](const std::string&, const std::string&) {
    throw std::runtime_error("Ausnahme im Callback");
  }));
  ASSERT_TRUE(bus->Enqueue("?22200000", Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 1; }));
  ProcessMessagesFor(milliseconds(100));
  EXPECT_EQ(sim.FrameTexts(), (std::vector<std::string>{"?21200000", "?22200000"}));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"Ausnahme im Callback"});
}

TEST_F(BusMasterTest, SwitchingOffInsideACallbackDoesNotDeadlock) {
  AnswerAll();
  bus->SetActive(true);
  bool called = false;
  ASSERT_TRUE(bus->Enqueue("?21200000", [&](const std::string&, const std::string&) {
    bus->SetActive(false);
    called = true;
  }));
  ASSERT_TRUE(WaitFor([&] { return called; }));
  EXPECT_FALSE(bus->GetActive());
  EXPECT_FALSE(bus->Port.IsOpen());
  bus->SetActive(true);  // and the interface comes back
  ASSERT_TRUE(bus->Enqueue("?22200000", Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 1; }));
}

TEST_F(BusMasterTest, RemovingACardInsideItsOwnCallbackWaitsUntilTheCallbackReturned) {
  AnswerAll();
  bus->SetPollPriority(1);
  TBaseModul* first = nullptr;
  bool released_inside = true;
  bool called = false;
  first = AddCard(0x21, "?21200000", [&](const std::string&, const std::string&) {
    if (called) return;
    called = true;
    bus->RemoveModule(first);
    released_inside = !cards.released.empty();
  });
  AddCard(0x22, "?22200000");
  bus->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return !cards.released.empty(); }));
  EXPECT_FALSE(released_inside);
  EXPECT_EQ(cards.released, std::vector<TBaseModul*>{first});
  EXPECT_TRUE(bus->GetActive());
  EXPECT_EQ(bus->GetPollList(), std::vector<TBusCommand*>{cards.Poll(cards.registered.at(0))});
  sim.ClearFrames();
  ASSERT_TRUE(sim.WaitForFrames(3));
  for (const std::string& text : sim.FrameTexts()) EXPECT_EQ(text, "?22200000");
}

TEST_F(BusMasterTest, ReleasingTheInterfaceInsideACallbackDoesNotDeadlock) {
  AnswerAll();
  bus->SetActive(true);
  ASSERT_TRUE(bus->Enqueue("?21200000", [&](const std::string&, const std::string&) { bus.reset(); }));
  ASSERT_TRUE(WaitFor([&] { return bus == nullptr; }));
  ProcessMessagesFor(milliseconds(50));
  // The device was let go with the interface.
  TComPort again;
  again.Port = sim.PortName();
  again.Open();
  EXPECT_TRUE(again.IsOpen());
}

TEST_F(BusMasterTest, AnUnpluggedAdapterSwitchesTheInterfaceOffUntilItIsBack) {
  TempFolder folder;
  const std::string link = folder / "adapter";  // a stable name, like a by-id link
  const auto answer = [](const std::string& r) { return SimAnswer::Reply("#" + r.substr(1, 4) + "0000"); };
  auto first = std::make_unique<CardSimulator>();
  first->SetResponder(answer);
  first->LinkAt(link);
  bus->SetCom(link);
  bus->Timeout = 200;
  bus->SetPollPriority(2);
  AddCard(0x21, "?21200000");
  bus->SetActive(true);
  ASSERT_TRUE(bus->GetActive());
  for (int i = 1; i <= 20; ++i) ASSERT_TRUE(bus->Enqueue(Numbered(i), Recorder()));
  ASSERT_TRUE(first->WaitForFrames(4));

  first->HangUp();
  // Reported once, then off: no time-out reports while polling and the queue would go on.
  EXPECT_TRUE(WaitFor([&] { return !bus->GetActive(); }, std::chrono::seconds(3)));
  ProcessMessagesFor(milliseconds(800));
  EXPECT_EQ(errors.Texts(), std::vector<std::string>{"TCOMPORT : Verbindung verloren " + link});
  EXPECT_FALSE(bus->GetActive());
  EXPECT_FALSE(bus->Port.IsOpen());
  EXPECT_FALSE(bus->Enqueue(Numbered(21)));

  first.reset();  // the adapter is away: switching on fails and says so
  errors.entries.clear();
  bus->SetActive(true);
  EXPECT_FALSE(bus->GetActive());
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind("TCOMPORT : cannot open " + link, 0), 0u);

  errors.entries.clear();
  replies.clear();
  CardSimulator second;  // plugged in again under the same name
  second.SetResponder(answer);
  second.LinkAt(link);
  bus->SetActive(true);
  ASSERT_TRUE(bus->GetActive());
  ASSERT_TRUE(bus->Enqueue("?22200000", Recorder()));
  ASSERT_TRUE(WaitFor([&] {
    return std::find(replies.begin(), replies.end(), std::make_pair(std::string("?22200000"),
                                                                    std::string("#22200000\r\n"))) != replies.end();
  }));
  ASSERT_TRUE(second.WaitForFrames(2));  // polling goes on as well
  EXPECT_TRUE(errors.entries.empty());
}

// Between two poll turns the cycles that find nothing to send still count the turn down, also
// while none of them wakes the thread; they stop while the interface is off. A request queued
// meanwhile goes out at once, not at the next poll turn.
TEST_F(BusMasterTest, CyclesBetweenPollTurnsCountWhileIdleAndAQueuedRequestDoesNotWait) {
  AnswerAll();
  constexpr int kPriority = 100000;  // the second poll turn would come after minutes
  bus->SetPollPriority(kPriority);
  AddCard(0x21, "?21200000");
  bus->SetActive(true);
  ASSERT_TRUE(sim.WaitForFrames(1));
  ASSERT_TRUE(WaitFor([&] { return bus->GetPollCountdown() < kPriority - 2; }));

  bus->SetActive(false);
  const auto frozen = bus->GetPollCountdown();
  ProcessMessagesFor(milliseconds(20));
  EXPECT_EQ(bus->GetPollCountdown(), frozen);

  bus->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return bus->GetPollCountdown() < frozen - 2; }));
  ASSERT_TRUE(bus->Enqueue("?21010000", Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 1; }));
  EXPECT_EQ(sim.FrameTexts(), (std::vector<std::string>{"?21200000", "?21010000"}));
  // The request took a cycle of its own; the count goes on from there.
  const auto after_request = bus->GetPollCountdown();
  EXPECT_LT(after_request, frozen - 2);
  ASSERT_TRUE(WaitFor([&] { return bus->GetPollCountdown() < after_request; }));
}

TEST_F(BusMasterTest, CardsWithPollingOffLetTheInterfaceRestUntilWorkComes) {
  AnswerAll();
  TBaseModul* cards_on_bus[3];
  for (int i = 0; i < 3; ++i) {
    cards_on_bus[i] = AddCard(0x21 + i, "?2" + std::to_string(1 + i) + "200000");
    cards.Poll(cards_on_bus[i])->PollEnabled = false;
  }
  bus->SetActive(true);
  // Every cycle counts the poll turn down and moves the poll list on: a resting interface
  // leaves both as they are.
  ProcessMessagesFor(milliseconds(50));
  const auto order = bus->GetPollList();
  const auto countdown = bus->GetPollCountdown();
  ProcessMessagesFor(milliseconds(200));
  EXPECT_EQ(bus->GetPollList(), order);
  EXPECT_EQ(bus->GetPollCountdown(), countdown);
  EXPECT_EQ(sim.FrameCount(), 0u);

  // A request wakes it; so does a poll request switched on.
  ASSERT_TRUE(bus->Enqueue("?22010000", Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == 1; }));
  {
    auto lock = bus->LockLists();
    cards.Poll(cards_on_bus[2])->PollEnabled = true;
  }
  ASSERT_TRUE(WaitFor([&] {
    const auto texts = sim.FrameTexts();
    return std::count(texts.begin(), texts.end(), "?23200000") >= 2;
  }));
}

TEST_F(BusMasterTest, CardsRegisterOncePerAddressAndLeaveWithTheirPollRequests) {
  TSer485BusMaster without_list;
  EXPECT_EQ(without_list.RegisterModule(cards.MakeCard(0x30, {"?30200000"})), -1);

  TBaseModul* a = cards.MakeCard(0x21, {"?21200000", "?21120000"});
  TBaseModul* b = cards.MakeCard(0x22, {"?22200000"});
  TBaseModul* c = cards.MakeCard(0x23, {"?23200000"});
  EXPECT_EQ(bus->RegisterModule(a), 0);
  EXPECT_EQ(bus->RegisterModule(b), 1);
  EXPECT_EQ(bus->RegisterModule(cards.MakeCard(0x22, {"?22990000"})), -1);
  EXPECT_EQ(bus->RegisterModule(c), 2);
  EXPECT_EQ(bus->FindModule(0x22), 1);
  EXPECT_EQ(bus->FindModule(0x24), -1);
  EXPECT_EQ(bus->FindModule(256), -1);
  EXPECT_EQ(bus->GetPollList().size(), 4u);

  bus->RemoveModule(a);
  EXPECT_EQ(bus->GetPollList(), (std::vector<TBusCommand*>{cards.Poll(b), cards.Poll(c)}));
  EXPECT_EQ(bus->GetPollCountdown(), 1u);
  EXPECT_EQ(bus->FindModule(0x22), 0);
  bus->RemoveModule(b);
  bus->RemoveModule(c);
  EXPECT_TRUE(bus->GetPollList().empty());
  EXPECT_EQ(bus->GetPollCountdown(), 0u);
  EXPECT_EQ(cards.released, (std::vector<TBaseModul*>{a, b, c}));
}

TEST_F(BusMasterTest, APortThatDoesNotOpenIsReportedAndLeavesTheInterfaceOff) {
  bus->SetCom("/dev/travon-no-such-port");
  bus->SetActive(true);
  EXPECT_FALSE(bus->GetActive());
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text.rfind("TCOMPORT : cannot open /dev/travon-no-such-port\r", 0), 0u);
  EXPECT_EQ(errors.entries[0].kind, mkError);

  bus->SetCom(sim.PortName());
  bus->SetActive(true);
  EXPECT_TRUE(bus->GetActive());
  bus->SetEnabled(false);
  EXPECT_FALSE(bus->GetActive());
  EXPECT_FALSE(bus->GetEnabled());
}

struct TimingCase {
  std::uint32_t baud;
  std::uint32_t pre_send;
  // The port takes each frame this long after it was handed over (its device busy).
  std::chrono::microseconds take_delay{0};
};

void PrintTo(const TimingCase& c, std::ostream* os) {
  *os << c.baud << " baud, " << c.pre_send << " ms before the write, taken " << c.take_delay.count() << " us late";
}

class BusTimingTest : public BusMasterTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(BusTimingTest, DtrReturnsOnlyAfterTheLastBitHasLeftTheWire) {
  const TimingCase c = GetParam();
  AnswerAll();
  RecordingSerialLine line(bus->Port);
  const auto stop = StopUsingLocalsOnExit();
  line.SetTakeDelay(c.take_delay);
  bus->SetSerialLine(&line);
  bus->SetBaud(c.baud);
  bus->PreSendDelay = c.pre_send;
  bus->SetActive(true);
  ASSERT_EQ(bus->Port.LineBaud(), c.baud);
  // Several lengths and several transactions: a wait rounded down, or counted from before the
  // port has taken the frame, falls short in most of them.
  const std::vector<std::string> requests = {"?21200000", "!2110000155", "?22", "?21200000", "!21100000",
                                             "?2301000000000000", "?21200000000000", "?230100000000000000"};
  for (const std::string& r : requests) ASSERT_TRUE(bus->Enqueue(r, Recorder()));
  ASSERT_TRUE(WaitFor([&] { return replies.size() == requests.size(); }));
  const std::vector<LineEvent> events = line.Events();
  ASSERT_EQ(events.size(), 3 * requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i]);
    const LineEvent& low = events[3 * i];
    const LineEvent& write = events[3 * i + 1];
    const LineEvent& high = events[3 * i + 2];
    EXPECT_EQ(low.kind, LineEvent::DtrLow);
    EXPECT_EQ(write.kind, LineEvent::Write);
    EXPECT_EQ(write.text, requests[i] + "\r");
    EXPECT_EQ(high.kind, LineEvent::DtrHigh);
    // Only lower bounds: sleeping guarantees them; an upper bound would fail on a loaded machine.
    EXPECT_GT(low.time < write.time ? write.time - low.time : Clock::duration::zero(), milliseconds(c.pre_send));
    // The write event is taken as the port gets the frame; (length + 1) characters of ten bits.
    using Micros = std::chrono::duration<double, std::micro>;
    const Micros wire((static_cast<double>(requests[i].size()) + 1) * 10 * 1e6 / c.baud);
    EXPECT_GE(Micros(high.time - write.time).count(), wire.count());
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, BusTimingTest,
                         ::testing::Values(TimingCase{9600, 1}, TimingCase{19200, 1}, TimingCase{38400, 1},
                                           TimingCase{4800, 3}, TimingCase{9600, 1, milliseconds(3)},
                                           TimingCase{38400, 1, milliseconds(2)}));

// The main thread is busy past the time-out (a dialog, the start of a search, a long handler)
// while the card answers: whether the request timed out is decided by when the reply reached the
// port, not by when the main thread passed it on, and the reply still reaches the request's
// callback through the main thread.
enum class CardAnswer { AtOnce, Never, AfterTheTimeOut };
struct StallCase {
  const char* name;
  CardAnswer answer;
  bool poll;  // a card's poll request, else a queued one
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class BusStallTest : public BusMasterTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(BusStallTest, ATimeOutIsDecidedByWhenTheReplyReachedThePort) {
  const StallCase c = GetParam();
  const std::string request = "?21200000";
  const std::string reply = "#21200042";
  // Far above the time the simulator takes to answer, even on a loaded machine.
  const milliseconds timeout(500);
  bus->Timeout = static_cast<std::uint32_t>(timeout.count());
  RecordingSerialLine line(bus->Port);
  bus->SetSerialLine(&line);
  // When DTR went back to receiving: the time-out counts from there.
  const auto raised = [&line]() -> std::optional<Clock::time_point> {
    for (const LineEvent& e : line.Events()) {
      if (e.kind == LineEvent::DtrHigh) return e.time;
    }
    return std::nullopt;
  };
  std::atomic<bool> answered{false};
  const auto stop = StopUsingLocalsOnExit();
  sim.SetResponder([&](const std::string& r) -> std::optional<SimAnswer> {
    if (c.answer == CardAnswer::AfterTheTimeOut) {
      // Only once the time-out has passed.
      const auto bound = Clock::now() + kWaitBound;
      while (!raised() && Clock::now() < bound) std::this_thread::sleep_for(milliseconds(1));
      if (raised()) std::this_thread::sleep_until(*raised() + timeout + milliseconds(50));
    }
    answered = true;
    if (c.answer == CardAnswer::Never) return SimAnswer::Silence();
    return SimAnswer::Reply(r == request ? reply : "#" + r.substr(1, 4) + "0000");
  });
  if (c.poll) AddCard(0x21, request, Recorder());
  bus->SetActive(true);
  if (!c.poll) {
    ASSERT_TRUE(bus->Enqueue(request, Recorder()));
  }

  // The main thread runs no handed-over work until the card has answered and the time-out has
  // passed well behind the answer.
  const auto bound = Clock::now() + kWaitBound;
  while ((!answered || !raised()) && Clock::now() < bound) std::this_thread::sleep_for(milliseconds(1));
  ASSERT_TRUE(answered && raised());
  std::this_thread::sleep_for(milliseconds(50));  // the answer is on its way through the pseudo-terminal
  std::this_thread::sleep_until(*raised() + 2 * timeout);

  ASSERT_TRUE(WaitFor([&] { return !replies.empty(); }));
  bus->SetActive(false);
  EXPECT_EQ(sim.FrameTexts().at(0), request);
  const std::string timed_out = "TimeOut, Modul antwortet nicht! \"" + request + "\" ";
  if (c.answer == CardAnswer::AtOnce) {
    EXPECT_EQ(replies.at(0), std::make_pair(request, reply + "\r\n"));
    for (const std::string& text : errors.Texts()) ADD_FAILURE() << "reported: " << text;
  } else {
    ASSERT_FALSE(errors.entries.empty());
    EXPECT_EQ(errors.entries[0].text, timed_out);
    // The callback runs with whatever had been received when the main thread handed it over.
    EXPECT_EQ(replies.at(0).first, request);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MainThreadBusy, BusStallTest,
    ::testing::Values(StallCase{"AnswersAtOnceQueued", CardAnswer::AtOnce, false},
                      StallCase{"AnswersAtOncePolled", CardAnswer::AtOnce, true},
                      StallCase{"NeverAnswers", CardAnswer::Never, false},
                      StallCase{"AnswersAfterTheTimeOut", CardAnswer::AfterTheTimeOut, false}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace travon::test
