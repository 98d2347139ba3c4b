#pragma once
// Plays the cards' side of the RS485 wire protocol on a pseudo-terminal: reads requests up to
// the carriage return, skips the $A7 prefix line, answers from a table, from card models or
// from a callback, and records every frame with the time it arrived.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace travon::sim {

// How the simulated card answers one request.
struct SimAnswer {
  std::string reply;                      // sent back followed by CR LF
  bool silent = false;                    // no answer at all
  bool cr_only = false;                   // the reply ends with CR alone (the port never delivers it)
  std::chrono::milliseconds delay{0};     // wait before answering

  static SimAnswer Reply(std::string text, std::chrono::milliseconds delay = {}) {
    return SimAnswer{std::move(text), false, false, delay};
  }
  static SimAnswer Silence() { return SimAnswer{{}, true, false, {}}; }
  static SimAnswer CrOnly(std::string text) { return SimAnswer{std::move(text), false, true, {}}; }
};

// One request as the cards received it.
struct SimFrame {
  std::string text;  // without the carriage return
  bool prefixed;     // the $A7 line came before it
  std::chrono::steady_clock::time_point time;
};

// A card model that keeps state; the simulator calls it on its own thread, one request at a time.
class SimulatedCard {
 public:
  virtual ~SimulatedCard() = default;
  // The answer to a request whose address field (characters 2 and 3) names this card;
  // nullopt gives silence.
  virtual std::optional<SimAnswer> Respond(const std::string& request) = 0;
  // The bus address the card moved to while answering the last request (address change), once.
  virtual std::optional<int> TakeNewAddress() { return std::nullopt; }
};

class CardSimulator {
 public:
  using Responder = std::function<std::optional<SimAnswer>(const std::string& request)>;

  CardSimulator();
  ~CardSimulator();
  CardSimulator(const CardSimulator&) = delete;
  CardSimulator& operator=(const CardSimulator&) = delete;

  // Device path of the side the port opens.
  const std::string& PortName() const { return port_name_; }
  // Links the device at `path` (a stable name, like a by-id link), replacing a link of an
  // earlier simulator there; the link goes with this simulator.
  void LinkAt(const std::string& path);

  // Scripted answers by exact request text; they come before cards and the responder.
  void SetAnswer(const std::string& request, SimAnswer answer);
  void SetReply(const std::string& request, const std::string& reply) { SetAnswer(request, SimAnswer::Reply(reply)); }
  void ClearAnswers();
  // A card model at a bus address (replaces one that was there); null removes it.
  void SetCard(int address, std::shared_ptr<SimulatedCard> card);
  // Asked for every request that neither the table nor a card answers.
  void SetResponder(Responder responder);
  // Takes the responder away and returns only once no call of it is running any more: from
  // then on nothing it captured is touched again, so it may go. On the main thread it runs
  // main-thread jobs meanwhile (a responder may wait for the main thread); never called from
  // inside a responder.
  void RemoveResponderAndWait();

  // Frames are recorded unless switched off (a long-running simulator keeps none).
  void SetRecordFrames(bool record);
  std::vector<SimFrame> Frames() const;
  std::vector<std::string> FrameTexts() const;
  std::size_t FrameCount() const;
  void ClearFrames();
  // Waits until at least `count` frames arrived, running main-thread jobs meanwhile.
  bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Writes bytes to the port unasked.
  void Send(const std::string& bytes);
  // Closes the cards' side: the port sees its device hang up, as when an adapter is unplugged.
  void HangUp();

 private:
  void Run();
  void HandleLine(const std::string& line);
  std::optional<SimAnswer> AnswerFor(const std::string& request);
  void Write(const std::string& bytes);
  void StopThread();

  int master_ = -1;
  int slave_ = -1;
  int wake_ = -1;
  std::string port_name_;
  std::string link_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

  mutable std::mutex lock_;
  std::condition_variable stopping_;
  std::map<std::string, SimAnswer> table_;
  std::map<int, std::shared_ptr<SimulatedCard>> cards_;
  Responder responder_;
  int responder_calls_ = 0;  // calls of a responder taken out of responder_ still running
  std::vector<SimFrame> frames_;
  bool record_frames_ = true;
  std::mutex write_lock_;

  // Simulator thread only.
  std::string pending_;
  bool prefix_seen_ = false;
};

}  // namespace travon::sim
