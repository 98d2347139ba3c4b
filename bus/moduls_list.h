#pragma once
// The list of a model's bus interfaces and cards, and the bus sections of the model INI file:
// "Settings_IFK" n per interface and "Modul_" n "_" j per card.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace travon {

class TMemIniFile;
class TRS485IFC;
class TBaseModul;
class TSer485BusMaster;

// The configuration program's dialog of a card, closed when its entry is removed.
class TModulForm {
 public:
  virtual ~TModulForm() = default;
  virtual void Close() = 0;
};

// One entry: an interface (Kind 1) or a card (Kind 2).
class TModulsItem {
 public:
  enum : std::uint8_t { kInterface = 1, kModule = 2 };

  void* Owner = nullptr;
  TRS485IFC* Interface = nullptr;  // the interface of an interface entry or of a card entry
  TBaseModul* Module = nullptr;    // the card of a card entry
  std::unique_ptr<TModulForm> Form;
  std::uint8_t Kind = 0;

  TModulsItem();
  ~TModulsItem();
  TModulsItem(const TModulsItem&) = delete;
  TModulsItem& operator=(const TModulsItem&) = delete;

 private:
  friend class TModulsList;
  std::unique_ptr<TRS485IFC> own_interface_;  // an interface entry owns its interface
  std::unique_ptr<TBaseModul> refused_module_;  // a card the interface refused (address taken)
};

class TModulsList {
 public:
  explicit TModulsList(void* owner = nullptr);
  ~TModulsList();
  TModulsList(const TModulsList&) = delete;
  TModulsList& operator=(const TModulsList&) = delete;

  void* Owner;

  int Count() const { return static_cast<int>(items_.size()); }
  TModulsItem& Item(int index) { return *items_.at(static_cast<std::size_t>(index)); }

  // Card object for a stored class name (exact case), or none for a name that is no card class.
  // An address outside 0..255 raises std::out_of_range.
  static std::unique_ptr<TBaseModul> CreateModule(const std::string& class_name, TSer485BusMaster* bus_master,
                                                  int address);

  TModulsItem* AddInterface(const std::string& class_name);
  TModulsItem* AddModule(const std::string& class_name, TRS485IFC* ifc, int address);
  void RemoveItem(TModulsItem* item);
  void Clear();

  int InterfaceCount() const;
  TModulsItem* GetInterfaceItem(int index);
  TRS485IFC* GetInterface(int index);
  int IndexOfInterface(const TRS485IFC* ifc) const;
  int IndexOfModule(const TBaseModul* module) const;
  TModulsItem* FindInterfaceItem(const TRS485IFC* ifc);
  TModulsItem* FindModuleItem(const TBaseModul* module);

  // The help lines of every interface, merged without duplicates, each ended by CR LF.
  std::string GetCommandList() const;
  // Reads the bus sections; a missing file gives an empty list. A file that cannot be read, a
  // negative "Baud", "Timeout" or "PollPriority" or a card address outside 0..255 ends the load:
  // it is reported through ShowError, the entries read before it stay, and the result is false
  // (the caller ends its own load there). Such a load is incomplete until the next load.
  bool LoadFromFile(const std::string& file_name);
  // The file of the last load when it stopped at a damaged section, else empty. Its bus
  // sections after the damage were not read, so the list must not be saved over it.
  const std::string& IncompleteLoadFile() const { return incomplete_file_; }
  // Writes the bus sections into the INI file (extension ".INI"), keeping every other section;
  // the file is written once. Failures are reported through ShowError and give false. The file
  // of an incomplete load is refused (reported, left as it is): saving would erase the sections
  // the load did not read; another file name is taken.
  bool Save_ToFile(const std::string& file_name);
  // The same sections put into ini in place of its own, every other section kept, for a caller
  // that adds its own keys and writes ini's file (extension ".INI") in one piece. What Save_ToFile
  // refuses throws std::runtime_error before ini is changed.
  void Save_ToIni(TMemIniFile& ini);

 private:
  // The reading steps of LoadFromFile; a damaged value throws.
  void LoadSections(const std::string& file_name);
  // Takes an interface entry and its card entries off the list while one of the interface's
  // callbacks runs, and frees them once it has returned.
  void ReleaseAfterHandOver(TModulsItem* item);

  std::vector<std::unique_ptr<TModulsItem>> items_;
  std::string incomplete_file_;
};

}  // namespace travon
