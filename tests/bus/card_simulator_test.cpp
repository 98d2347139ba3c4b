#include "tests/support/card_simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "bus/com_port.h"
#include "tests/bus/bus_test_helpers.h"

namespace travon::test {
namespace {

// A card model with state: answers its data query with how often it was asked.
class CountingCard : public SimulatedCard {
 public:
  std::optional<SimAnswer> Respond(const std::string& request) override {
    if (request.substr(3, 2) != "20") return std::nullopt;
    char reply[16];
    std::snprintf(reply, sizeof reply, "#%s20%04X", request.substr(1, 2).c_str(), ++asked_);
    return SimAnswer::Reply(reply);
  }

 private:
  int asked_ = 0;
};

class CardSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    port.Port = sim.PortName();
    port.ReceiveCallBack = [this](const std::string& data) { received.push_back(data); };
    port.Open();
  }
  // Sends one request and waits for its line; a request that gets none is given a short while.
  std::string Ask(const std::string& bytes, bool answered = true) {
    received.clear();
    port.SendString(bytes);
    const auto bound = answered ? std::chrono::milliseconds(kWaitBound) : std::chrono::milliseconds(300);
    if (!WaitFor([&] { return !received.empty(); }, bound)) return "(none)";
    return received.front();
  }

  CardSimulator sim;
  TComPort port;
  std::vector<std::string> received;
};

TEST_F(CardSimulatorTest, AnswersFromTableCardsAndResponderInThatOrder) {
  sim.SetCard(0x21, std::make_shared<CountingCard>());
  sim.SetReply("?21120000", "#21120042");
  sim.SetResponder([](const std::string& r) -> std::optional<SimAnswer> {
    if (r[0] == '!') return SimAnswer::Reply("#" + r.substr(1, 4) + "0000");
    return std::nullopt;
  });
  EXPECT_EQ(Ask("?21200000\r"), "#21200001\r\n");
  EXPECT_EQ(Ask("?21200000\r"), "#21200002\r\n");
  EXPECT_EQ(Ask("?21120000\r"), "#21120042\r\n");  // the table comes first
  EXPECT_EQ(Ask("!22100001\r"), "#22100000\r\n");  // no card at $22: the responder
  EXPECT_EQ(Ask("?22200000\r", false), "(none)");
  sim.SetAnswer("?23200000", SimAnswer::Reply("#23200001", std::chrono::milliseconds(50)));
  EXPECT_EQ(Ask("?23200000\r"), "#23200001\r\n");
}

// A test whose responder uses its locals removes it before they go: the removal returns only
// once a call still running on the simulator's thread has ended, and no later request calls it.
TEST_F(CardSimulatorTest, RemovingTheResponderWaitsForACallStillRunning) {
  struct Call {
    std::atomic<bool> entered{false};
    std::atomic<bool> gate{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
  };
  const auto call = std::make_shared<Call>();
  sim.SetResponder([call](const std::string& r) -> std::optional<SimAnswer> {
    ++call->calls;
    call->entered = true;
    const auto bound = std::chrono::steady_clock::now() + kWaitBound;
    while (!call->gate && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    call->finished = true;
    return SimAnswer::Reply("#" + r.substr(1, 4) + "0000");
  });
  port.SendString("?22200000\r");
  ASSERT_TRUE(WaitFor([&] { return call->entered.load(); }));
  // Opens the gate a little later, from another thread; joined before the test's objects go.
  std::jthread opener([call] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    call->gate = true;
  });
  sim.RemoveResponderAndWait();
  EXPECT_TRUE(call->finished);
  ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));  // the answer of the call that ran
  EXPECT_EQ(Ask("?22200000\r", false), "(none)");
  EXPECT_EQ(call->calls, 1);
}

TEST_F(CardSimulatorTest, RecordsFramesAndSkipsThePrefixLine) {
  sim.SetAnswer("?21200000", SimAnswer::CrOnly("#21200000"));
  port.SendString("?21200000\r\xA7\r?22200000\r!23");
  ASSERT_TRUE(sim.WaitForFrames(2));
  port.SendString("100001\r");
  ASSERT_TRUE(sim.WaitForFrames(3));
  const std::vector<SimFrame> frames = sim.Frames();
  EXPECT_EQ(sim.FrameTexts(), (std::vector<std::string>{"?21200000", "?22200000", "!23100001"}));
  EXPECT_FALSE(frames[0].prefixed);
  EXPECT_TRUE(frames[1].prefixed);
  EXPECT_FALSE(frames[2].prefixed);
  EXPECT_LE(frames[0].time, frames[1].time);
  EXPECT_TRUE(received.empty());  // the reply ended by CR alone is never delivered
  sim.ClearFrames();
  EXPECT_EQ(sim.FrameCount(), 0u);
}

}  // namespace
}  // namespace travon::test
