// The card search and the address change against the card simulator through a real port.
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "config/bus_ops/address_change.h"
#include "config/bus_ops/card_search.h"
#include "config/bus_ops/procedure_window.h"
#include "config/bus_ops/stop_watch.h"
#include "core/main_thread.h"
#include "core/text_codec.h"
#include "tests/support/error_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/simulated_cards.h"

namespace travon {
namespace {

using test::CardSimulator;
using test::SimAnswer;

// The window side of the procedures, recorded.
class RecordingWindow : public ProcedureWindow {
 public:
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void SetWaitCursor(bool on) override { cursor += on ? 1 : -1; }
  void SetStatusText(int panel, const std::string& text) override { status[static_cast<std::size_t>(panel)] = text; }
  void AddLogLine(const std::string& line) override { log.push_back(line); }
  void AddReplyLine(const std::string& line) override {
    replies.push_back(line);
    if (on_reply) on_reply();
  }
  void ClearReplyLines() override { replies.clear(); }
  void CreateCardDialog(TModulsItem* item) override { dialogs.push_back(item); }
  void CloseCardDialog(TModulsItem* item) override { closed.push_back(item); }
  void RebuildTree() override { ++rebuilds; }
  void RepaintFocusedNode() override { ++repaints; }

  int busy = 0;
  int cursor = 0;
  std::array<std::string, 3> status;
  std::vector<std::string> log;
  std::vector<std::string> replies;
  std::vector<TModulsItem*> dialogs;
  std::vector<TModulsItem*> closed;
  int rebuilds = 0;
  int repaints = 0;
  std::function<void()> on_reply;
};

class BusProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    ifc_item = list.AddInterface("TRS485IFC");
    ifc = ifc_item->Interface;
    ifc->SetCom(sim.PortName());
    ifc->SetBaud(19200);
    // Long enough for a loaded machine. Every address without a card below gets a damaged
    // answer at once, and so does the end marker, so no request waits for the time-out.
    ifc->BusMaster->Timeout = 2000;
    sim.SetReply(TCardSearch::kEndLine, "-");
    sim.SetResponder([](const std::string& request) -> std::optional<SimAnswer> {
      if (request.size() == 9 && request.compare(3, 6, "010000") == 0) {
        return SimAnswer::Reply("#" + request.substr(1, 2) + "01-");
      }
      return std::nullopt;
    });
    search.PaceMs = 1;
  }
  void TearDown() override { list.Clear(); }

  bool Connect() {
    ifc->SetActive(true);
    return ifc->GetActive();
  }
  TBaseModul* CardAt(int address) {
    const int index = ifc->FindModule(address);
    return index < 0 ? nullptr : ifc->Items(index);
  }

  test::ErrorLog errors;
  testing::ScopedScriptedDialogs dialogs;
  CardSimulator sim;
  TModulsList list;
  TModulsItem* ifc_item = nullptr;
  TRS485IFC* ifc = nullptr;
  RecordingWindow window;
  TCardSearch search{window};
};

TEST_F(BusProcedureTest, SearchCreatesTheCardsThatAnswerAndASecondSearchAddsNothing) {
  sim.SetCard(0x21, std::make_shared<test::SimulatedDun01>());
  sim.SetCard(0x36, std::make_shared<test::SimulatedVex02>());
  ASSERT_TRUE(Connect());

  search.SearchModules(list, ifc, 0x37);
  TBaseModul* dun = CardAt(0x21);
  TBaseModul* vex = CardAt(0x36);
  ASSERT_NE(dun, nullptr);
  ASSERT_NE(vex, nullptr);
  EXPECT_EQ(dun->ClassName(), "TDun01");
  EXPECT_EQ(dun->Firmware, "DUN01.12");
  EXPECT_EQ(vex->ClassName(), "TVex02");
  EXPECT_EQ(vex->Firmware, "VEX02.2");
  EXPECT_EQ(ifc->Count(), 2);
  ASSERT_EQ(window.dialogs.size(), 2u);
  EXPECT_EQ(window.dialogs[0]->Module, dun);
  EXPECT_EQ(window.replies, (std::vector<std::string>{"#2101[DUN01.12]", "#3601[VEX02.2]"}));
  EXPECT_EQ(search.SearchReplies().back(), TCardSearch::kEndLine);
  EXPECT_EQ(window.log, (std::vector<std::string>{"", TCardSearch::kSearchText, ""}));
  EXPECT_EQ(window.status[0], "");
  EXPECT_EQ(window.status[1], "");
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.cursor, 0);
  EXPECT_EQ(window.rebuilds, 1);
  // The end marker went on the wire last; its callback ended the search.
  EXPECT_TRUE(errors.entries.empty());
  const std::vector<std::string> frames = sim.FrameTexts();
  ASSERT_EQ(frames.size(), 0x38u + 1);
  EXPECT_EQ(frames.front(), "?00010000");
  EXPECT_EQ(frames[0x37], "?37010000");
  EXPECT_EQ(frames.back(), TCardSearch::kEndLine);

  search.SearchModules(list, ifc, 0x37);
  EXPECT_EQ(ifc->Count(), 2);
  EXPECT_EQ(window.dialogs.size(), 2u);
  EXPECT_EQ(CardAt(0x21), dun);
}

TEST_F(BusProcedureTest, SearchUsesOnlyWellFormedRepliesAtFreeAddresses) {
  struct Row {
    int address;
    std::string reply;
    std::string class_name;  // of the card at the address afterwards, empty for none
    std::string firmware;
  };
  const std::vector<Row> rows = {
      {0x21, "#2101[VEX02.1]", "TVex02", "VEX02.1"},                 // valid
      {0x22, "#22010[VEX02.1]", "", ""},                              // "[" not at position 6
      {0x23, "#2301[A.]", "", ""},                                    // "]" before position 10
      {0x24, "#2401[VEX021]", "", ""},                                // no "." between the brackets
      {0x25, "#2G01[VEX02.1]", "", ""},                               // AA not hexadecimal
      {0x26, "#2601[VEX02.1]", "TVex01", ""},                         // address taken by a Vex01
      {0x27, "#2701[FOO.9]", "TRS485Dummy", "FOO.9"},                 // unknown type: placeholder card
      {0x28, "#2801[dun01.x\x01y]", "TDun01", "DUN01.xy"},            // type in any case, text made plain
      {0x29, "#2901[VEX01." + std::string(60, '7') + "]", "TVex01", "VEX01." + std::string(34, '7')},
      {0x04, std::string("#4\0" "01[VEX02.1]", 14), "", ""},         // AA "4" and a NUL, not $04
      {0x2A, "#2A01[1.\xC3\x7F]", "TRS485Dummy", "1."},            // DEL after a lone lead byte
      {0x2B, "#2B01[VEX02.\xC2\x85\xC3\xA4\xE2\x82]", "TVex02", "VEX02.\xC3\xA4"},  // C1 control, cut sequence
  };
  for (const Row& row : rows) {
    sim.SetReply("?" + Hex2(row.address) + "010000", row.reply);
  }
  TModulsItem* taken = list.AddModule("TVEX01", ifc, 0x26);
  ASSERT_NE(taken, nullptr);
  taken->Module->SetPolling(false);
  ASSERT_TRUE(Connect());

  search.SearchModules(list, ifc, 0x2F);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    TBaseModul* card = CardAt(row.address);
    if (row.class_name.empty()) {
      EXPECT_EQ(card, nullptr);
      continue;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->ClassName(), row.class_name);
    EXPECT_EQ(card->Firmware, row.firmware);
  }
  EXPECT_EQ(ifc->Count(), 7);
  // The reply pane shows the used replies as plain text, and no reply with a damaged address.
  for (const std::string& line : window.replies) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(IsValidUtf8(line));
    EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return c >= 0 && c < 0x20; }), 0);
    EXPECT_EQ(line.find('\x7F'), std::string::npos);
    EXPECT_NE(line.rfind("#4", 0), 0u);
  }
  EXPECT_NE(std::find(window.replies.begin(), window.replies.end(), "#2A01[1.]"), window.replies.end());
}

TEST_F(BusProcedureTest, SearchDoesNothingWithoutAConnectedInterface) {
  search.SearchModules(list, nullptr, 255);
  search.SearchModules(list, ifc, 255);
  EXPECT_EQ(window.busy, 0);
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(sim.FrameCount(), 0u);
}

TEST_F(BusProcedureTest, AnAbortedSearchNeitherEndsNorPollutesTheNextOne) {
  sim.SetCard(0x21, std::make_shared<test::SimulatedDun01>());
  sim.SetCard(0x36, std::make_shared<test::SimulatedVex02>());
  ASSERT_TRUE(Connect());
  // The first search is given up at its first reply, with most of its requests still queued.
  window.on_reply = [this] { search.Abort(); };
  search.SearchModules(list, ifc, 0x37);
  EXPECT_EQ(ifc->Count(), 0);
  EXPECT_EQ(window.cursor, 0);
  EXPECT_EQ(window.busy, 0);

  window.on_reply = nullptr;
  search.SearchModules(list, ifc, 0x37);
  EXPECT_EQ(ifc->Count(), 2);
  // Only this search's replies, each once, and its own end line.
  EXPECT_EQ(window.replies, (std::vector<std::string>{"#2101[DUN01.12]", "#3601[VEX02.2]"}));
  const std::vector<std::string>& lines = search.SearchReplies();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), TCardSearch::kEndLine), 1);
  // The wait covered both searches' requests on the wire.
  EXPECT_EQ(sim.FrameTexts().back(), TCardSearch::kEndLine);
}

TEST(SearchWaitLimit, CoversEveryRequestsTimeOutAndTransmitTime) {
  TSer485BusMaster bus_master;
  bus_master.SetBaud(19200);
  bus_master.Timeout = 200;
  // 257 requests of at least 200 ms + 1 ms before sending + 5 ms on the wire: past 60 s.
  const auto limit = TCardSearch::WaitLimit(257, bus_master);
  EXPECT_GT(limit, std::chrono::milliseconds(257 * 206));
  EXPECT_LT(limit, std::chrono::milliseconds(257 * 230 + 3000));
  bus_master.Timeout = 1000;
  EXPECT_GT(TCardSearch::WaitLimit(257, bus_master), std::chrono::milliseconds(257 * 1000));
}

TEST(StopWatch, NeverStartedWatchStartsAtZeroAndDelayBusyWaitsPastItsTime) {
  TStopWatch watch;
  EXPECT_FALSE(watch.Started);
  EXPECT_EQ(watch.ElapsedMs(), 0);
  EXPECT_TRUE(watch.Started);
  EXPECT_TRUE(watch.HighRes);
  EXPECT_GT(watch.Frequency, 1000);

  const auto before = std::chrono::steady_clock::now();
  DelayBusy(20);
  EXPECT_GT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
}

// ---------------------------------------------------------------- address change

class AddressChangeTest : public BusProcedureTest {
 protected:
  void SetUp() override {
    BusProcedureTest::SetUp();
    model = std::make_shared<test::SimulatedVex02>();
    sim.SetCard(0x36, model);
    item = list.AddModule("TVEX02", ifc, 0x36);
    card = item->Module;
    card->SetPolling(false);
    card->SetActive(true);
    ifc->BusMaster->Timeout = 1000;
    change.CodeWait = std::chrono::milliseconds(300);
    change.ConfirmWait = std::chrono::milliseconds(300);
  }
  // The address-change frames the cards received while the change ran.
  std::vector<std::string> Change(const std::optional<std::string>& input) {
    dialogs.script.inputs.push_back(input);
    sim.ClearFrames();
    change.ChangeModuleAddress(item);
    std::vector<std::string> frames;
    for (const std::string& f : sim.FrameTexts()) {
      if (f.compare(3, 2, "02") == 0) frames.push_back(f);
    }
    return frames;
  }

  std::shared_ptr<test::SimulatedVex02> model;
  TModulsItem* item = nullptr;
  TBaseModul* card = nullptr;
  TAddressChange change{window};
};

TEST_F(AddressChangeTest, MovesTheCardWithTheCardsCode) {
  ASSERT_TRUE(Connect());
  card->SetPolling(true);
  EXPECT_EQ(Change("$40"), (std::vector<std::string>{"!36020000", "!36025A40"}));
  EXPECT_EQ(card->Address, 0x40);
  EXPECT_EQ(CardAt(0x40), card);
  EXPECT_FALSE(card->Active);
  EXPECT_FALSE(card->Polling);
  EXPECT_EQ(window.log, (std::vector<std::string>{TAddressChange::kConfirmed}));
  EXPECT_EQ(window.closed, (std::vector<TModulsItem*>{item}));
  EXPECT_EQ(window.status[0], "5A");
  EXPECT_EQ(window.status[1], "!36025A40 -- #40025A40");
  EXPECT_TRUE(dialogs.script.messages.empty());
  EXPECT_EQ(change.ModuleUnderChange(), nullptr);
  EXPECT_EQ(change.AddrChangeCode(), "");
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.repaints, 1);
  // The card answers at its new address.
  card->SetActive(true);
  sim.ClearFrames();
  ASSERT_TRUE(ifc->AddCommand("?40010000"));
  ASSERT_TRUE(sim.WaitForFrames(1));
  EXPECT_EQ(change.ModuleUnderChange(), nullptr);
}

TEST_F(AddressChangeTest, KeepsTheOldAddressWhenTheCardDoesNotTakePart) {
  ASSERT_TRUE(Connect());
  // No code from the card: the second request is not sent.
  model->SetAddressCode("00");
  EXPECT_EQ(Change("64"), (std::vector<std::string>{"!36020000"}));
  EXPECT_EQ(card->Address, 0x36);
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("keinen Code"), std::string::npos);

  // A code but no confirmation: the card keeps its address here and on the bus.
  model->SetAddressCode("5A");
  model->SetConfirmsAddressChange(false);
  EXPECT_EQ(Change("64"), (std::vector<std::string>{"!36020000", "!36025A40"}));
  EXPECT_EQ(card->Address, 0x36);
  EXPECT_EQ(CardAt(0x36), card);
  ASSERT_EQ(dialogs.script.messages.size(), 2u);
  EXPECT_NE(dialogs.script.messages[1].find("nicht bestätigt"), std::string::npos);
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(change.ModuleUnderChange(), nullptr);
}

TEST_F(AddressChangeTest, AnAbortedChangeEndsAtOnceAndKeepsTheAddress) {
  ASSERT_TRUE(Connect());
  // The card takes the code but never confirms, and the bus waits long for its answer: only the
  // abort ends the change early.
  model->SetConfirmsAddressChange(false);
  ifc->BusMaster->Timeout = 30000;
  change.ConfirmWait = std::chrono::seconds(30);
  // Given up while the change waits for the confirmation: once the request with the code is on
  // the wire. The change's wait runs the event loop, and with it this watch.
  std::optional<std::chrono::steady_clock::time_point> aborted;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const std::vector<std::string> frames = sim.FrameTexts();
    if (aborted || std::find(frames.begin(), frames.end(), "!36025A40") == frames.end()) return;
    aborted = std::chrono::steady_clock::now();
    change.Abort();
  });
  watch.start();
  EXPECT_EQ(Change("$40"), (std::vector<std::string>{"!36020000", "!36025A40"}));
  ASSERT_TRUE(aborted.has_value()) << "ended before it waited for the confirmation";
  EXPECT_LT(std::chrono::steady_clock::now() - *aborted, std::chrono::seconds(10)) << "not at the abort";
  EXPECT_EQ(card->Address, 0x36);
  EXPECT_TRUE(dialogs.script.messages.empty());
  EXPECT_FALSE(change.Running());
  EXPECT_EQ(change.ModuleUnderChange(), nullptr);
}

TEST_F(AddressChangeTest, RefusedInputsSendNothing) {
  ASSERT_TRUE(Connect());
  ASSERT_NE(list.AddModule("TVEX01", ifc, 0x40), nullptr);
  card->SetPolling(true);
  for (const std::optional<std::string>& input :
       {std::optional<std::string>(""), std::optional<std::string>("0"), std::optional<std::string>("256"),
        std::optional<std::string>("abc"), std::optional<std::string>("$36"), std::optional<std::string>()}) {
    SCOPED_TRACE(input.value_or("(cancelled)"));
    EXPECT_TRUE(Change(input).empty());
    EXPECT_EQ(card->Address, 0x36);
    EXPECT_FALSE(card->Polling);
  }
  EXPECT_TRUE(dialogs.script.messages.empty());
  // An address another card of the interface has.
  EXPECT_TRUE(Change("$40").empty());
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_NE(dialogs.script.messages[0].find("$40"), std::string::npos);
  EXPECT_EQ(window.busy, 0);
}

TEST_F(AddressChangeTest, NeedsAConnectedInterfaceAndAnActiveCard) {
  EXPECT_TRUE(Change("$40").empty());  // interface off
  ASSERT_TRUE(Connect());
  card->SetActive(false);
  EXPECT_TRUE(Change("$40").empty());
  EXPECT_EQ(dialogs.script.messages,
            (std::vector<std::string>{TAddressChange::kNotActive, TAddressChange::kNotActive}));
  dialogs.script.inputs.clear();
  change.ChangeModuleAddress(ifc_item);  // not a card entry: nothing at all
  EXPECT_EQ(dialogs.script.messages.size(), 2u);
  EXPECT_EQ(window.busy, 0);
}

TEST_F(AddressChangeTest, ACodeThatIsNoHexadecimalPairEndsTheChangeWithAReport) {
  // The code goes back inside the next request: "\r0" would split it into two frames.
  for (const std::string first_reply : {"#3602\r07", "#3602G540", "#3602 540"}) {
    SCOPED_TRACE(first_reply);
    sim.SetReply("!36020000", first_reply);
    ASSERT_TRUE(Connect());
    card->SetActive(true);
    dialogs.script.messages.clear();
    dialogs.script.inputs.push_back(std::string("$23"));
    sim.ClearFrames();
    change.ChangeModuleAddress(item);
    EXPECT_EQ(sim.FrameTexts(), std::vector<std::string>{"!36020000"});
    EXPECT_EQ(card->Address, 0x36);
    ASSERT_EQ(dialogs.script.messages.size(), 1u);
    EXPECT_NE(dialogs.script.messages[0].find("ungültigen Code"), std::string::npos);
    EXPECT_EQ(change.AddrChangeCode(), "");
    EXPECT_EQ(window.busy, 0);
  }
}

TEST_F(AddressChangeTest, ACodeInLowerCaseGoesBackInUpperCase) {
  // The card writes its digits in lower case; every request frame has them in upper case, and
  // the card's confirmation counts by its value whatever the case.
  for (const std::string confirmation : {"#3A020A3A", "#3a020a3a"}) {
    SCOPED_TRACE(confirmation);
    card->SetAddress(0x36);
    sim.SetCard(0x36, nullptr);
    sim.ClearAnswers();
    sim.SetReply("!36020000", "#36020a00");
    sim.SetReply("!36020A3A", confirmation);
    ASSERT_TRUE(Connect());
    card->SetActive(true);
    EXPECT_EQ(Change("$3A"), (std::vector<std::string>{"!36020000", "!36020A3A"}));
    EXPECT_EQ(window.status[0], "0A");
    EXPECT_EQ(card->Address, 0x3A);
    EXPECT_TRUE(dialogs.script.messages.empty());
  }
}

TEST_F(AddressChangeTest, OnlyTheCardsOwnConfirmationMovesIt) {
  // Replies that name the wrong card, command or address never move the card.
  struct Row {
    std::string reply;
    bool moves;
  };
  const std::vector<Row> rows = {
      {"#40025A40", true},   // from the new address
      {"#36025A40", true},   // from the old address
      {"#50025A40", false},  // another card
      {"#40035A40", false},  // another command
      {"!40025A40", false},  // not a reply
      {"#40025A41", false},  // names another address
      {"#40025B40", false},  // another code
      {"#40025AZZ", false},  // no address at all
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    card->SetAddress(0x36);
    sim.SetCard(0x36, nullptr);
    sim.SetReply("!36020000", "#36025A00");
    sim.SetReply("!36025A40", row.reply);
    ifc->SetActive(true);
    card->SetActive(true);
    Change("$40");
    EXPECT_EQ(card->Address, row.moves ? 0x40 : 0x36);
  }
}

}  // namespace
}  // namespace travon
