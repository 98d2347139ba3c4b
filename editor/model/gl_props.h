#pragma once
// Property rows of a layout control: the rows the property window shows (name and value) and
// the list that holds them for one control.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace travon {

class TGLMCompBaseItem;

inline constexpr std::uint8_t kPropText = 1;     // any text
inline constexpr std::uint8_t kPropInteger = 3;  // an integer of 0 or more

// One row: a property name and its value as text.
class TGLMSTProp {
 public:
  TGLMSTProp(std::string name, std::string value, bool used, bool editable, std::uint8_t kind,
             std::int32_t max_len)
      : Name(std::move(name)), Value(std::move(value)), Kind(kind), MaxLen(max_len), Used(used),
        Editable(editable) {}

  std::string Name;
  std::string Value;
  std::uint8_t Kind = kPropText;
  std::int32_t MaxLen = 0;  // declared only: a value is neither limited nor cut by it
  bool Used = true;
  bool Editable = false;
};

// Owning list of the rows of one control.
class TGLMSTPropList {
 public:
  TGLMSTPropList() = default;
  TGLMSTPropList(const TGLMSTPropList&) = delete;
  TGLMSTPropList& operator=(const TGLMSTPropList&) = delete;

  std::vector<std::unique_ptr<TGLMSTProp>> Items;
  TGLMCompBaseItem* Component = nullptr;  // not owned

  std::size_t Count() const { return Items.size(); }
  TGLMSTProp& operator[](std::size_t i) const { return *Items[i]; }
  void Clear() { Items.clear(); }

  // Frees the rows and forgets the control; with a control, takes it and lets it fill the rows.
  void SetComponent(TGLMCompBaseItem* control);
  TGLMSTProp& AddRow(const std::string& name, const std::string& value, bool used, bool editable,
                     std::uint8_t kind, std::int32_t max_len);
  TGLMSTProp& InsertRow(std::size_t index, const std::string& name, const std::string& value, bool used,
                        bool editable, std::uint8_t kind, std::int32_t max_len);
  // The row of that name, or nullptr.
  TGLMSTProp* Find(const std::string& name) const;

  // A value typed into the row at index. An integer row takes a decimal number or "$" and
  // hexadecimal digits of 0 or more, a bus row (interface, card address, channel) only 0..255;
  // a text row takes any text without ";" and line breaks (they would break the diagram file's
  // record and the INI line). True when taken; otherwise the row keeps its value and refusal
  // gets a message for the user, or stays empty where the refusal is silent.
  bool SetValue(std::size_t index, const std::string& text, std::string* refusal);
};

// True for the rows that hold a bus address field: IFCNr, ModulAdr, FRNr, LSNr and PortNr.
bool IsBusAddressRow(const std::string& name);

// A whole decimal number, or "$" followed by hexadecimal digits; blanks around are ignored.
bool ParsePropInteger(const std::string& text, long long& value);

}  // namespace travon
