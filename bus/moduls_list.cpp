/*
 * Keeps an owning list of entries for bus interfaces and their cards, and moves that list to and
 * from the bus sections of a model INI file. An interface entry is always pushed before any card
 * entry of its own, because AddModule needs the interface pointer. Removing an interface entry
 * also removes its cards, and that removal is deferred while one of the interface's callbacks is
 * running. LoadFromFile clears the list, then reads the sections; a load that stops early marks
 * the file so that Save_ToIni refuses to overwrite it.
 */
#include "bus/moduls_list.h"

#include <algorithm>
#include <stdexcept>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/rs485_ifc.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/ini_file.h"
#include "core/table_file.h"
#include "core/text_codec.h"

namespace travon {

namespace {

// Loading accepts any section whose name contains this text. Saving erases the sections that start
// with it and writes "Settings_IFK" followed by the interface's position.
const char kInterfaceSection[] = "Settings_IFK";
const char kModuleSection[] = "Modul_";
// Always written for an interface. IsInterfaceClass accepts it once it has been upper-cased on
// load.
const char kSavedInterfaceClass[] = "TSer485BusIFC";

// Expects text that is already upper case.
bool IsInterfaceClass(const std::string& upper) { return upper == "TRS485IFC" || upper == "TSER485BUSIFC"; }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameTextAscii(std::string_view(text).substr(0, prefix.size()), prefix);
}

// True is written as "-1"; the loaders test for a value other than 0, so any nonzero value reads
// back as true.
std::string BoolText(bool value) { return value ? "-1" : "0"; }

std::string AddressText(long long value) { return "$" + IntToHexSep(static_cast<std::int32_t>(value), 2, ""); }

// For example, interface 1 and card 3 give "Modul_1_3".
std::string ModuleSectionName(long long ifc_nr, int j) {
  return kModuleSection + IntToStr(ifc_nr) + "_" + IntToStr(j);
}

// A value that must not be negative; a negative one ends the load.
int NonNegative(const TMemIniFile& ini, const std::string& section, const char* key, int def) {
  const int value = ini.ReadInteger(section, key, def);
  if (value < 0) {
    // Raised as std::range_error, which LoadFromFile catches as std::exception, for example
    // "[Settings_IFK0] Baud=-5 ist negativ".
    throw std::range_error("[" + section + "] " + key + "=" + IntToStr(value) + " ist negativ");
  }
  return value;
}

// The numbers j below count, in ascending order, of the existing sections "Modul_" n "_" j. Taken
// from the file's sections, so a damaged count does not make the reader probe billions of names.
std::vector<int> CardNumbers(const std::vector<std::string>& sections, long long ifc_nr, int count) {
  // Upper-casing both sides makes the prefix match ignore case.
  const std::string prefix = UpperCaseAscii(kModuleSection + IntToStr(ifc_nr) + "_");
  std::vector<int> numbers;
  for (const std::string& section : sections) {
    // The section must be longer than the prefix, so at least one character follows it.
    if (section.size() <= prefix.size() || UpperCaseAscii(section.substr(0, prefix.size())) != prefix) continue;
    const std::string digits = section.substr(prefix.size());
    // Nine digits at most keep std::stoi inside int. A leading zero is refused, so "Modul_0_07" is
    // skipped rather than read as card 7. Any non-digit also skips the section.
    if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int j = std::stoi(digits);
    // Only numbers below the file's ModulCount are kept.
    if (j < count) numbers.push_back(j);
  }
  std::sort(numbers.begin(), numbers.end());
  // Sections that differ only in case, such as "modul_0_2" and "Modul_0_2", yield card 2 only
  // once.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

TModulsItem::TModulsItem() = default;
TModulsItem::~TModulsItem() = default;

TModulsList::TModulsList(void* owner) : Owner(owner) {}

TModulsList::~TModulsList() { Clear(); }

std::unique_ptr<TBaseModul> TModulsList::CreateModule(const std::string& class_name, TSer485BusMaster* bus_master,
                                                      int address) {
  enum class Kind { None, Dun01, Vex01, Vex02, Ports, Dummy } kind = Kind::None;
  // Names are compared exactly, and callers pass them upper-cased. Both "TVEX2" and "TVEX02" make
  // a TVex02.
  if (class_name == "TDUN01") kind = Kind::Dun01;
  else if (class_name == "TVEX01") kind = Kind::Vex01;
  else if (class_name == "TVEX2" || class_name == "TVEX02") kind = Kind::Vex02;
  else if (class_name == "TORB485SP8W" || class_name == "TIFCPORTS") kind = Kind::Ports;
  else if (class_name.size() > 1 && class_name[0] == 'T') kind = Kind::Dummy;
  // A name that is no card class returns nullptr before the address is checked.
  if (kind == Kind::None) return nullptr;
  if (address < 0 || address > 255) {
    // LoadSections catches this exception and adds the card section's name to its text.
    throw std::out_of_range("Moduladresse " + IntToStr(address) + " außerhalb 0..255");
  }
  switch (kind) {
    case Kind::Dun01: return std::make_unique<TDun01>(bus_master, address);
    case Kind::Vex01: return std::make_unique<TVex01>(bus_master, address);
    case Kind::Vex02: return std::make_unique<TVex02>(bus_master, address);
    case Kind::Ports: return std::make_unique<TIFCPorts>(bus_master, address);
    default: return std::make_unique<TRS485Dummy>(bus_master, address);
  }
}

TModulsItem* TModulsList::AddInterface(const std::string& class_name) {
  if (!IsInterfaceClass(UpperCaseAscii(class_name))) return nullptr;
  auto item = std::make_unique<TModulsItem>();
  item->Owner = Owner;
  item->Kind = TModulsItem::kInterface;
  // The entry owns the interface; Interface is only a view of it.
  item->own_interface_ = std::make_unique<TRS485IFC>();
  item->Interface = item->own_interface_.get();
  items_.push_back(std::move(item));
  TModulsItem* added = items_.back().get();
  // The new interface is numbered by its position among interfaces, so the third one gets 2.
  // LoadSections then replaces this number with the one from the file.
  added->Interface->SetIFCNr(InterfaceCount() - 1);
  return added;
}

TModulsItem* TModulsList::AddModule(const std::string& class_name, TRS485IFC* ifc, int address) {
  if (ifc == nullptr) return nullptr;
  TSer485BusMaster* bus_master = ifc->BusMaster.get();
  std::unique_ptr<TBaseModul> card = CreateModule(class_name, bus_master, address);
  // An unknown class adds no entry.
  if (!card) return nullptr;
  auto item = std::make_unique<TModulsItem>();
  item->Owner = Owner;
  item->Kind = TModulsItem::kModule;
  item->Interface = ifc;
  item->Module = card.get();
  card->Firmware.clear();
  card->BusMaster = bus_master;
  // A negative result means the interface refused the card. The entry then keeps the card itself,
  // so Module still points at a live object.
  if (ifc->AddModule(card) < 0) item->refused_module_ = std::move(card);
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TModulsList::RemoveItem(TModulsItem* item) {
  const auto found = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
  // A null item, or an item that is not in the list, is ignored.
  if (item == nullptr || found == items_.end()) return;
  TRS485IFC* ifc = item->Interface;
  if (ifc != nullptr) {
    try {
      // Card entries as well as interface entries stop their interface here. A failure is reported
      // and the removal goes on.
      ifc->SetActive(false);
    } catch (...) {
      ShowCaughtError("TModulsList.RemoveItem");  // the entry goes all the same
    }
  }
  // Read before the loop below, which frees a card item.
  const bool is_interface = item->Kind == TModulsItem::kInterface;
  // While one of the interface's callbacks is running, its objects must outlive that callback, so
  // freeing them is deferred.
  if (is_interface && ifc != nullptr && ifc->BusMaster && ifc->BusMaster->InHandOver()) {
    ReleaseAfterHandOver(item);
    return;
  }
  std::vector<TModulsItem*> cards;
  // The card entries are collected first, because erasing from items_ while iterating over it
  // would invalidate the loop.
  if (is_interface) {
    for (const auto& entry : items_) {
      if (entry.get() != item && entry->Interface == ifc && entry->Kind == TModulsItem::kModule) {
        cards.push_back(entry.get());
      }
    }
  } else {
    cards.push_back(item);
  }
  for (TModulsItem* card_item : cards) {
    try {
      if (card_item->Form) card_item->Form->Close();
    } catch (...) {
      ShowCaughtError("TModulsList.RemoveItem");
    }
    card_item->Form.reset();
    try {
      // A refused card is freed by its entry; any other card is handed back to its interface.
      if (card_item->refused_module_) {
        card_item->refused_module_.reset();
      } else if (card_item->Module != nullptr && card_item->Interface != nullptr) {
        card_item->Interface->RemoveModule(card_item->Module);
      }
    } catch (...) {
      ShowCaughtError("TModulsList.RemoveItem");
    }
    card_item->Module = nullptr;
    // Erasing destroys the entry together with its dialog.
    std::erase_if(items_, [card_item](const auto& p) { return p.get() == card_item; });
  }
  if (is_interface) {
    // The interface entry is erased after its cards, and its own_interface_ is destroyed with it.
    std::erase_if(items_, [item](const auto& p) { return p.get() == item; });
  }
}

void TModulsList::ReleaseAfterHandOver(TModulsItem* item) {
  // One of the interface's callbacks is running: its entries leave the list now, the interface
  // and its cards are freed once that callback has returned.
  TRS485IFC* ifc = item->Interface;
  // A shared vector lets the copied lambda keep the entries alive after this method returns.
  auto released = std::make_shared<std::vector<std::unique_ptr<TModulsItem>>>();
  for (auto it = items_.begin(); it != items_.end();) {
    TModulsItem& entry = **it;
    // The taken entries are the interface entry and every card entry of that interface.
    const bool taken = it->get() == item || (entry.Interface == ifc && entry.Kind == TModulsItem::kModule);
    if (!taken) {
      ++it;
      continue;
    }
    try {
      if (entry.Form) entry.Form->Close();
    } catch (...) {
      ShowCaughtError("TModulsList.RemoveItem");
    }
    entry.Form.reset();
    // The entry is moved out before the erase, so it survives until the callback ends.
    released->push_back(std::move(*it));
    it = items_.erase(it);
  }
  ifc->BusMaster->AfterHandOver([released] { released->clear(); });
}

void TModulsList::Clear() {
  // The list is rescanned after each removal, because RemoveItem erases several entries at once,
  // or defers them. Both paths take the interface entry off the list, so the loop ends once no
  // interface entry is left.
  for (;;) {
    TModulsItem* last_interface = nullptr;
    for (const auto& entry : items_) {
      if (entry->Kind == TModulsItem::kInterface) last_interface = entry.get();
    }
    if (last_interface == nullptr) break;
    RemoveItem(last_interface);
  }
  while (!items_.empty()) RemoveItem(items_.back().get());
}

int TModulsList::InterfaceCount() const {
  return static_cast<int>(
      std::count_if(items_.begin(), items_.end(), [](const auto& p) { return p->Kind == TModulsItem::kInterface; }));
}

TModulsItem* TModulsList::GetInterfaceItem(int index) {
  if (index < 0) return nullptr;
  for (const auto& entry : items_) {
    if (entry->Kind != TModulsItem::kInterface) continue;
    // Only interface entries are counted, so index 1 is the second interface even when card
    // entries lie between.
    if (index-- == 0) return entry.get();
  }
  return nullptr;
}

TRS485IFC* TModulsList::GetInterface(int index) {
  TModulsItem* item = GetInterfaceItem(index);
  return item == nullptr ? nullptr : item->Interface;
}

int TModulsList::IndexOfInterface(const TRS485IFC* ifc) const {
  if (ifc == nullptr) return -1;
  for (int i = 0; i < Count(); ++i) {
    // Because an interface entry precedes its cards, the first match is the interface entry.
    if (items_[static_cast<std::size_t>(i)]->Interface == ifc) return i;
  }
  return -1;
}

int TModulsList::IndexOfModule(const TBaseModul* module) const {
  if (module == nullptr) return -1;
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)]->Module == module) return i;
  }
  return -1;
}

TModulsItem* TModulsList::FindInterfaceItem(const TRS485IFC* ifc) {
  const int i = IndexOfInterface(ifc);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

TModulsItem* TModulsList::FindModuleItem(const TBaseModul* module) {
  const int i = IndexOfModule(module);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

std::string TModulsList::GetCommandList() const {
  std::vector<std::string> lines;
  std::vector<std::string> upper;
  bool have_first = false;
  for (const auto& entry : items_) {
    if (entry->Kind != TModulsItem::kInterface) continue;
    const std::string help = entry->Interface->GetCommandList();
    // An empty help text is skipped and does not count as the first one.
    if (help.empty()) continue;
    for (const std::string& line : SplitLines(help)) {
      // The lines of the first interface with help are kept as they stand. Later lines are trimmed
      // and added only when their upper-case form is new.
      if (!have_first) {
        lines.push_back(line);
        upper.push_back(UpperCaseAscii(line));
        continue;
      }
      const std::string trimmed = Trim(line);
      const std::string key = UpperCaseAscii(trimmed);
      if (std::find(upper.begin(), upper.end(), key) != upper.end()) continue;
      lines.push_back(trimmed);
      upper.push_back(key);
    }
    have_first = true;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool TModulsList::LoadFromFile(const std::string& file_name) {
  // The list is cleared first, so a failed load leaves only the entries read before the failure.
  Clear();
  incomplete_file_.clear();
  // An empty name or a missing file counts as success with an empty list.
  if (file_name.empty() || !FileExistsNoCase(file_name)) return true;
  const std::string found = FindFileNoCase(file_name);
  try {
    LoadSections(found);
  } catch (const std::exception& e) {
    // Recording the file makes Save_ToIni refuse to write over it.
    incomplete_file_ = found;
    ShowError("TModulsList.LoadFromFile: " + found + ": " + e.what(), mkError);
    return false;
  } catch (...) {
    incomplete_file_ = found;
    ShowError("TModulsList.LoadFromFile: " + found + ": unbekannter Fehler", mkError);
    return false;
  }
  return true;
}

void TModulsList::LoadSections(const std::string& file_name) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(file_name, bytes, &error)) throw std::runtime_error(error);
  TMemIniFile ini;
  // The whole file is decoded and parsed in memory.
  ini.SetStrings(SplitLines(DecodeFileText(bytes)));
  const std::vector<std::string> sections = ini.ReadSections();
  for (const std::string& section : sections) {
    if (section.find(kInterfaceSection) == std::string::npos) continue;
    const std::string class_name = UpperCaseAscii(Trim(ini.ReadString(section, "ClassName", "")));
    const int ifc_nr = ini.ReadInteger(section, "IFCNr", -1);
    const int modul_count = ini.ReadInteger(section, "ModulCount", 0);
    // A missing or negative IFCNr, or a class that is not an interface, skips the section without
    // an error.
    if (ifc_nr < 0 || !IsInterfaceClass(class_name)) continue;

    TModulsItem* item = AddInterface("TRS485IFC");
    TRS485IFC& ifc = *item->Interface;
    // The file's number replaces the one that AddInterface gave.
    ifc.SetIFCNr(ifc_nr);
    ifc.Adresse = ini.ReadInteger(section, "Adresse", 0);
    ifc.Caption = ini.ReadString(section, "Bezeichnung", ifc.Caption);
    ifc.Hinweis = ini.ReadString(section, "Hinweis", "");
    ifc.SetCom(ini.ReadString(section, "Com", ""));
    ifc.SetBaud(static_cast<std::uint32_t>(NonNegative(ini, section, "Baud", 0)));
    ifc.SetEnabled(ini.ReadInteger(section, "Enabled", 0) != 0);
    ifc.BusMaster->Timeout =
        static_cast<std::uint32_t>(NonNegative(ini, section, "Timeout", static_cast<int>(ifc.BusMaster->Timeout)));
    ifc.BusMaster->SetPollPriority(
        NonNegative(ini, section, "PollPriority", static_cast<int>(ifc.BusMaster->GetPollPriority())));

    for (const int j : CardNumbers(sections, ifc_nr, modul_count)) {
      const std::string card_section = ModuleSectionName(ifc_nr, j);
      // A card section with a different IFCNr is skipped. A missing key reads as 0, so with
      // interface 0 it is accepted, and with interface 2 it is skipped.
      if (ini.ReadInteger(card_section, "IFCNr", 0) != ifc_nr) continue;
      const int address = ini.ReadInteger(card_section, "Adresse", 0);
      const std::string card_class = UpperCaseAscii(Trim(ini.ReadString(card_section, "ClassName", "")));
      TModulsItem* card_item = nullptr;
      try {
        card_item = AddModule(card_class, &ifc, address);
      } catch (const std::out_of_range& e) {
        throw std::out_of_range("[" + card_section + "] " + e.what());
      }
      // An unknown card class is skipped. A refused card still gets its settings below.
      if (card_item == nullptr) continue;
      TBaseModul& card = *card_item->Module;
      card.Caption = ini.ReadString(card_section, "Bezeichnung", "");
      card.Hinweis = ini.ReadString(card_section, "Hinweis", "");
      // The defaults of -1 mean that a missing Enabled or Polling key switches the card on.
      card.SetEnabled(ini.ReadInteger(card_section, "Enabled", -1) != 0);
      card.SetPolling(ini.ReadInteger(card_section, "Polling", -1) != 0);
    }
  }
}

bool TModulsList::Save_ToFile(const std::string& file_name) {
  try {
    // The name is forced to the ".INI" extension before it is checked.
    const std::string ini_name = ChangeFileExtNoCase(file_name, ".INI");
    if (!IsModelFileName(ini_name)) throw std::runtime_error("Kein Modellpfad: \"" + file_name + "\"");
    TMemIniFile ini(ini_name);
    Save_ToIni(ini);
    std::string error;
    // The file is written only once, after every section is in place.
    if (!ini.UpdateFile(&error)) throw std::runtime_error(error);
    return true;
  } catch (const std::exception& e) {
    ShowError(std::string("TModulsList.Save_ToFile: ") + e.what(), mkError);
    return false;
  }
}

void TModulsList::Save_ToIni(TMemIniFile& ini) {
  const std::string& ini_name = ini.FileName();
  if (!IsModelFileName(ini_name)) throw std::runtime_error("Kein Modellpfad: \"" + ini_name + "\"");
  // This check runs before ini is touched, so a refused save leaves it unchanged.
  if (!incomplete_file_.empty() && SameFileNoCase(ini_name, incomplete_file_)) {
    throw std::runtime_error(incomplete_file_ +
                             " wurde nur teilweise geladen; Speichern würde die nicht gelesenen "
                             "Bus-Abschnitte löschen");
  }
  int n = 0;
  for (const auto& entry : items_) {
    // Interfaces are renumbered 0, 1, ... in list order, so IFCNr matches the section numbers
    // written below.
    if (entry->Kind == TModulsItem::kInterface) entry->Interface->SetIFCNr(n++);
  }
  for (const std::string& section : ini.ReadSections()) {
    if (StartsWithNoCase(section, kModuleSection) || StartsWithNoCase(section, kInterfaceSection)) {
      // All old bus sections are erased, matched case-insensitively by prefix, so removed
      // interfaces and cards leave no stale sections behind. Every other section is kept.
      ini.EraseSection(section);
    }
  }
  std::vector<TRS485IFC*> interfaces;
  for (const auto& entry : items_) {
    if (entry->Kind == TModulsItem::kInterface) interfaces.push_back(entry->Interface);
  }
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const TRS485IFC& ifc = *interfaces[i];
    // Sections are numbered by position, so the second interface goes to "Settings_IFK1".
    const std::string section = kInterfaceSection + IntToStr(static_cast<long long>(i));
    ini.WriteString(section, "ClassName", kSavedInterfaceClass);
    ini.WriteString(section, "Com", ifc.GetCom());
    ini.WriteString(section, "Baud", IntToStr(ifc.GetBaud()));
    // On load, this count is the upper bound that CardNumbers applies.
    ini.WriteString(section, "ModulCount", IntToStr(ifc.Count()));
    ini.WriteString(section, "IFCNr", IntToStr(static_cast<long long>(i)));
    ini.WriteString(section, "Adresse", AddressText(ifc.Adresse));
    ini.WriteString(section, "Enabled", BoolText(ifc.GetEnabled()));
    ini.WriteString(section, "Hinweis", ifc.Hinweis);
    ini.WriteString(section, "ChipIdent", ifc.ChipIdent);
    ini.WriteString(section, "Timeout", IntToStr(ifc.BusMaster->Timeout.load()));
    ini.WriteString(section, "PollPriority", IntToStr(ifc.BusMaster->GetPollPriority()));
  }
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const TRS485IFC& ifc = *interfaces[i];
    for (int j = 0; j < ifc.Count(); ++j) {
      const TBaseModul& card = *ifc.Items(j);
      // Cards are numbered from 0 within each interface, giving "Modul_1_0", "Modul_1_1" and so on
      // for the second interface.
      const std::string section = ModuleSectionName(static_cast<long long>(i), j);
      ini.WriteString(section, "Adresse", AddressText(card.Address));
      ini.WriteString(section, "ClassName", card.ClassName());
      ini.WriteString(section, "IFCNr", IntToStr(static_cast<long long>(i)));
      ini.WriteString(section, "Enabled", BoolText(card.Enabled));
      ini.WriteString(section, "Polling", BoolText(card.Polling));
      ini.WriteString(section, "Bezeichnung", card.Caption);
      ini.WriteString(section, "Hinweis", card.Hinweis);
      ini.WriteString(section, "ChipIdent", card.ChipIdent);
    }
  }
}

}  // namespace travon
