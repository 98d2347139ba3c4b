#include "config/bus_ops/card_search.h"

#include <exception>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "config/bus_ops/procedure_window.h"
#include "config/bus_ops/stop_watch.h"
#include "core/conversions.h"
#include "core/main_thread.h"
#include "core/text_codec.h"

namespace travon {

namespace {

// The identification request and the length of its frame on the wire ("\xA7\r" may precede it).
std::string IdentRequest(int address) { return "?" + Hex2(address) + "010000"; }
constexpr std::size_t kLongestFrame = 2 + 9;
// Bus cycle overhead per request besides its time-out and transmit time (pauses, hand-over).
constexpr std::uint32_t kCycleOverheadMs = 5;
constexpr std::chrono::milliseconds kWaitMargin{2000};

}  // namespace

std::string PlainText(const std::string& text, std::size_t max_length) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < max_length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte of 0x80 or more that does not start a well-formed sequence stands alone.
    const std::size_t length = c < 0x80 ? 1 : Utf8CharSize(text, i);
    const bool broken = c >= 0x80 && length == 1;
    // C0 controls, DEL and the C1 controls U+0080..U+009F.
    const bool control =
        c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!broken && !control) {
      out.append(text, i, length);
      ++chars;
    }
    i += length;
  }
  return out;
}

TCardSearch::TCardSearch(ProcedureWindow& window)
    : window_(window), self_(std::make_shared<TCardSearch*>(this)) {}

TCardSearch::~TCardSearch() = default;

std::chrono::milliseconds TCardSearch::WaitLimit(std::size_t requests, const TSer485BusMaster& bus_master) {
  const std::uint64_t per_request = static_cast<std::uint64_t>(bus_master.Timeout.load()) +
                                    bus_master.PreSendDelay.load() +
                                    TransmitWaitMs(kLongestFrame, bus_master.Port.LineBaud()) + kCycleOverheadMs;
  std::uint64_t total = requests * per_request;
  // Every PollPriority-th cycle serves a poll request, which may take a time-out of its own.
  const std::uint64_t priority = std::max<std::uint32_t>(bus_master.GetPollPriority(), 1);
  if (!bus_master.GetPollList().empty()) total += total / priority + per_request;
  return std::chrono::milliseconds(total) + kWaitMargin;
}

std::optional<TCardSearch::FoundCard> TCardSearch::ParseSearchLine(const std::string& line) {
  const std::size_t close = line.find(']');
  // The "]" must stand at position 10 or later (counted from 1).
  if (close == std::string::npos || close + 1 < 10) return std::nullopt;
  const std::string body = line.substr(6, close - 6);
  const std::size_t dot = body.find('.');
  // The address is two hexadecimal digits, nothing else.
  if (!IsHexPair(line, 1)) return std::nullopt;
  FoundCard card;
  card.address = ParseIntDef("$" + line.substr(1, 2), -1);
  if (card.address < 0 || card.address > 255) return std::nullopt;
  if (dot != std::string::npos) {
    card.type = UpperCaseAscii(body.substr(0, dot));
    card.version = body.substr(dot + 1);
  } else {
    card.version = body;
  }
  return card;
}

void TCardSearch::SearchReply(std::uint64_t tag, const std::string& request, const std::string& reply) {
  if (tag != tag_) return;
  if (request == kEndLine) {
    SearchReplies_.push_back(kEndLine);
    end_seen_ = true;
    return;
  }
  // Damaged replies go: an identification reply names its card by two hexadecimal digits.
  if (reply.empty() || reply[0] != '#' || !IsHexPair(reply, 1) || reply.find('[') != 5) return;
  const std::string line = WithoutLineEnds(reply);
  window_.AddReplyLine(PlainText(line));
  SearchReplies_.push_back(line);
}

void TCardSearch::SearchModules(TModulsList& list, TRS485IFC* ifc, int last_address) {
  if (ifc == nullptr || !ifc->GetActive() || running_) return;
  TSer485BusMaster& bus_master = *ifc->BusMaster;
  ScopedBusy busy(window_);
  running_ = true;
  abort_ = false;
  end_seen_ = false;
  const std::uint64_t tag = ++tag_;
  window_.SetWaitCursor(true);
  struct EndOfSearch {
    TCardSearch& search;
    bool completed = false;
    ~EndOfSearch() {
      if (!completed) {
        search.window_.AddLogLine("");
        search.window_.SetWaitCursor(false);
      }
      search.running_ = false;
    }
  } end{*this};

  window_.ClearReplyLines();
  window_.AddLogLine("");
  window_.AddLogLine(kSearchText);
  window_.SetStatusText(0, "");
  window_.SetStatusText(1, kSearchText);
  SearchReplies_.clear();

  const std::weak_ptr<TCardSearch*> weak = self_;
  const auto callback = [weak, tag](const std::string& request, const std::string& reply) {
    if (const std::shared_ptr<TCardSearch*> search = weak.lock()) (*search)->SearchReply(tag, request, reply);
  };
  // The interface went off (adapter unplugged, or switched off): no reply can come any more.
  const auto interface_lost = [this] {
    window_.SetStatusText(0, "");
    window_.SetStatusText(1, "");
    window_.AddLogLine(kInterfaceLost);
  };
  last_address = std::clamp(last_address, 0, 255);
  std::size_t queued = 0;
  for (int address = 0; address <= last_address && !abort_; ++address) {
    window_.SetStatusText(0, "$" + Hex2(address));
    if (!ifc->AddCommand(IdentRequest(address), callback)) return interface_lost();
    ++queued;
    DelayBusy(PaceMs);
  }
  if (abort_) return;
  if (!ifc->AddCommand(kEndLine, callback)) return interface_lost();
  ++queued;

  // The bus master works through the queue while the window goes on processing its messages.
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit(queued, bus_master);
  while (!end_seen_) {
    if (abort_ || std::chrono::steady_clock::now() > deadline) return;
    if (!ifc->GetActive()) return interface_lost();
    ProcessMessagesFor(std::chrono::milliseconds(10));
  }

  CreateFoundCards(list, *ifc);
  window_.RebuildTree();
  window_.SetStatusText(0, "");
  window_.SetStatusText(1, "");
  window_.AddLogLine("");
  window_.SetWaitCursor(false);
  end.completed = true;
}

void TCardSearch::CreateFoundCards(TModulsList& list, TRS485IFC& ifc) {
  for (const std::string& line : SearchReplies_) {
    const std::optional<FoundCard> found = ParseSearchLine(line);
    if (!found || ifc.FindModule(found->address) >= 0 || found->type.empty()) continue;
    TModulsItem* item = list.AddModule("T" + found->type, &ifc, found->address);
    if (item == nullptr || item->Module == nullptr) continue;
    item->Module->Firmware = PlainText(found->type + "." + found->version, kMaxFirmware);
    window_.CreateCardDialog(item);
  }
}

}  // namespace travon
