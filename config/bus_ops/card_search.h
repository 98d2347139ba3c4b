#pragma once
// The card search: asks every bus address of one interface for its identification and creates a
// card object for each card that answers at a free address.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace travon {

class ProcedureWindow;
class TModulsList;
class TRS485IFC;
class TSer485BusMaster;

class TCardSearch {
 public:
  // The request that ends a search: no card answers it, so its callback comes after the time-out.
  static constexpr const char* kEndLine = "End of Modulsuche";
  static constexpr const char* kSearchText = "Suche Module.......";
  // The log line of a search whose interface went off before its end.
  static constexpr const char* kInterfaceLost = "Suche abgebrochen: das Interface ist nicht mehr verbunden.";
  // Firmware texts are cut to this many characters.
  static constexpr std::size_t kMaxFirmware = 40;

  explicit TCardSearch(ProcedureWindow& window);
  ~TCardSearch();
  TCardSearch(const TCardSearch&) = delete;
  TCardSearch& operator=(const TCardSearch&) = delete;

  // Searches the addresses 0..last_address of the interface and waits for the answers; nothing
  // happens without an interface or while it is not connected.
  void SearchModules(TModulsList& list, TRS485IFC* ifc, int last_address);
  // Reply callback of the requests of search `tag`; replies of any other search are dropped.
  void SearchReply(std::uint64_t tag, const std::string& request, const std::string& reply);

  bool Running() const { return running_; }
  // Ends the running search's wait; nothing is created.
  void Abort() { abort_ = true; }
  const std::vector<std::string>& SearchReplies() const { return SearchReplies_; }

  // What one collected reply line names; none for a line that is not used.
  struct FoundCard {
    int address;
    std::string type;  // upper case
    std::string version;
  };
  static std::optional<FoundCard> ParseSearchLine(const std::string& line);
  // How long the answers to `requests` queued requests can take on this bus master: each request
  // its reply time-out and transmit time, the poll requests that come between them, and a margin.
  static std::chrono::milliseconds WaitLimit(std::size_t requests, const TSer485BusMaster& bus_master);

  // Milliseconds between two queued requests.
  std::uint32_t PaceMs = 20;

 private:
  void CreateFoundCards(TModulsList& list, TRS485IFC& ifc);

  ProcedureWindow& window_;
  std::vector<std::string> SearchReplies_;
  std::uint64_t tag_ = 0;
  bool running_ = false;
  bool abort_ = false;
  bool end_seen_ = false;
  // Callbacks still queued on a bus master hold it weakly: after the search is gone they do nothing.
  std::shared_ptr<TCardSearch*> self_;
};

// Text a card sent, made fit for display: control characters and bytes that are no well-formed
// UTF-8 dropped, cut to `max_length` characters.
std::string PlainText(const std::string& text, std::size_t max_length = std::string::npos);

}  // namespace travon
