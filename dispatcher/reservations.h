#pragma once
// The reservation table: which track section (Key, its GANr) is held by which track user
// (Value, its UserNr; 0 = free).

#include <cstdint>
#include <vector>

namespace travon {

class TGN_LGAs;

struct TGLAUser {
  explicit TGLAUser(int key = 0, int value = 0) : Key(key), Value(value) {}
  int Key;
  int Value;
};

// A list of entries in insertion order. Mode decides what Put does: 0 always appends,
// 1 keeps keys unique (sets the value of the first entry with the key), 2 keeps pairs unique.
// References to entries stay valid until the list grows or is cleared.
class TGLAUBaseList {
 public:
  TGLAUBaseList() = default;
  virtual ~TGLAUBaseList() = default;

  std::uint8_t Mode = 0;

  int Count() const { return static_cast<int>(items_.size()); }
  TGLAUser& Item(int index) { return items_.at(static_cast<std::size_t>(index)); }
  const TGLAUser& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  std::vector<TGLAUser>& Items() { return items_; }
  const std::vector<TGLAUser>& Items() const { return items_; }
  void Clear() { items_.clear(); }

  // Appends a new entry and returns it.
  TGLAUser& NewItem(int key, int value);

  // First index at or after start with a match, -1 when none (also for a start past the end).
  // Keys are compared as 64-bit numbers, so a key outside the 32-bit range matches nothing.
  int IndexOfKey(std::int64_t key, int start = 0) const;
  int IndexOfValue(int value, int start = 0) const;
  int IndexOfPair(std::int64_t key, int value, int start = 0) const;
  TGLAUser* FindByKey(std::int64_t key);
  TGLAUser* FindPair(std::int64_t key, int value);

  virtual TGLAUser& Put(int key, int value);

 protected:
  std::vector<TGLAUser> items_;
};

class TGLAUBestand : public TGLAUBaseList {
 public:
  TGLAUBestand() { Mode = 1; }

  // Value of the first entry with that key; 0 when free or when there is no entry.
  int UserOf(std::int64_t ga_nr) const;
  // One free entry per track-section record, in list order.
  void InitFromGAs(const TGN_LGAs& gas);
};

}  // namespace travon
