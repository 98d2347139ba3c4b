#pragma once
// Records of the model's tables: a numeric ID, a caption and a description, kept in lists in file
// order. Lists own their records unless created otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace travon {

class TBDObj {
 public:
  TBDObj() = default;
  virtual ~TBDObj() = default;
  TBDObj(const TBDObj&) = default;
  TBDObj& operator=(const TBDObj&) = default;

  // ID := 0, texts emptied; subclasses reset their own fields too.
  virtual void Clear();

  std::int32_t ID = 0;
  std::string Caption;      // "String[64]", not enforced
  std::string Description;  // "String[255]", not enforced
};

class TBDObjList {
 public:
  explicit TBDObjList(bool owns_objects = true);
  virtual ~TBDObjList() = default;
  TBDObjList(const TBDObjList&) = delete;
  TBDObjList& operator=(const TBDObjList&) = delete;

  // Removes the records (freed when owning), then NextID := 0.
  virtual void Clear();
  // Index of the first record with the ID, else -1.
  virtual int IndexOfID(std::int32_t id) const;
  // Smallest n >= max(start, 1) that no record uses as ID (0 when none is left).
  virtual std::int32_t NextFreeID(std::int32_t start) const;

  bool OwnsObjects() const { return owns_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TBDObj* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  // Appends a record; an owning list takes it over, a list that does not own keeps a reference.
  int Add(std::unique_ptr<TBDObj> obj);
  int Add(TBDObj* obj);
  // Removes the record at the index (freed when owning).
  void Delete(int index);

  std::int32_t NextID = 0;

 private:
  struct Release {
    bool owns = true;
    void operator()(TBDObj* obj) const {
      if (owns) delete obj;
    }
  };
  bool owns_;
  std::vector<std::unique_ptr<TBDObj, Release>> items_;

 protected:
  void Reserve(std::size_t count) { items_.reserve(count); }
};

// A list whose records are all of one class.
template <class T>
class TBDObjListOf : public TBDObjList {
 public:
  using TBDObjList::TBDObjList;
  T* Items(int index) const { return static_cast<T*>(TBDObjList::Items(index)); }
  T* Add(std::unique_ptr<T> obj) {
    T* raw = obj.get();
    TBDObjList::Add(std::unique_ptr<TBDObj>(std::move(obj)));
    return raw;
  }
};

}  // namespace travon
