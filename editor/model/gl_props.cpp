/*
 * Builds the property rows of a layout control, checks values typed into them, and writes accepted
 * rows back into the control. SetComponent lets the control fill the list: FillBaseProps adds the
 * common rows, FillProps puts the class name on top and appends one integer row per OwnProps
 * entry. SetValue checks each typed value by row kind and bus name before storing the text.
 * ApplyBaseProps and ApplyOwnProps then copy only the used, editable rows into fields, converting
 * with RowInt and gating bus fields with BusFieldAllowed.
 */
#include "editor/model/gl_props.h"

#include <algorithm>
#include <charconv>

#include "core/conversions.h"
#include "editor/model/gl_components.h"

namespace travon {

namespace {

// Both messages are appended to the row name.
constexpr const char* kBusFieldRefusal = ": nur Werte von 0 bis 255 sind zulässig";
constexpr const char* kTextRefusal = ": Semikolon und Zeilenumbruch sind nicht zulässig";

// The row's value as a number for the control; a value that does not convert gives 0.
std::int32_t RowInt(const TGLMSTProp& row) { return ParseIntDef(row.Value, 0); }

}  // namespace

// The names must match exactly, including case.
bool IsBusAddressRow(const std::string& name) {
  return name == "IFCNr" || name == "ModulAdr" || name == "FRNr" || name == "LSNr" || name == "PortNr";
}

// For example, "$1F" gives 31, and " 42 " gives 42. "12a", "$" alone, "$-5" and numbers outside
// long long are refused. A decimal "-5" still parses; SetValue refuses it later by range.
bool ParsePropInteger(const std::string& text, long long& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const bool hex = t[0] == '$';
  const char* first = t.data() + (hex ? 1 : 0);
  const char* last = t.data() + t.size();
  if (first == last) return false;
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  return ec == std::errc() && end == last && !(hex && *first == '-');
}

// ---- list ----

void TGLMSTPropList::SetComponent(TGLMCompBaseItem* control) {
  // The rows are cleared first, so a null control leaves an empty list with no control.
  Items.clear();
  Component = nullptr;
  if (!control) return;
  Component = control;
  control->FillProps(*this);
}

TGLMSTProp& TGLMSTPropList::AddRow(const std::string& name, const std::string& value, bool used, bool editable,
                                   std::uint8_t kind, std::int32_t max_len) {
  Items.push_back(std::make_unique<TGLMSTProp>(name, value, used, editable, kind, max_len));
  return *Items.back();
}

TGLMSTProp& TGLMSTPropList::InsertRow(std::size_t index, const std::string& name, const std::string& value,
                                      bool used, bool editable, std::uint8_t kind, std::int32_t max_len) {
  // An index past the end appends the row.
  index = std::min(index, Items.size());
  auto it = Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(index),
                         std::make_unique<TGLMSTProp>(name, value, used, editable, kind, max_len));
  return **it;
}

// Linear search; with duplicate names the first row wins.
TGLMSTProp* TGLMSTPropList::Find(const std::string& name) const {
  for (const auto& row : Items)
    if (row->Name == name) return row.get();
  return nullptr;
}

// The refusal text is cleared first, so an accepted value or a silent refusal leaves it empty. An
// index out of range is refused silently.
bool TGLMSTPropList::SetValue(std::size_t index, const std::string& text, std::string* refusal) {
  if (refusal) refusal->clear();
  if (index >= Items.size()) return false;
  TGLMSTProp& row = *Items[index];
  if (row.Kind == kPropInteger) {
    long long value = 0;
    const bool number = ParsePropInteger(text, value);
    if (IsBusAddressRow(row.Name)) {
      // For example, "$100" (256) is refused with a message.
      if (!number || value < 0 || value > 255) {
        if (refusal) *refusal = row.Name + " \"" + text + "\"" + kBusFieldRefusal;
        return false;
      }
    } else if (!number || value < 0 || value > INT32_MAX) {
      return false;
    }
  } else if (!TGLMCompBaseItem::TextAllowed(text)) {
    if (refusal) *refusal = row.Name + kTextRefusal;
    return false;
  }
  // The text is stored as typed, for example "$1F"; it is converted only when the rows are
  // applied.
  row.Value = text;
  return true;
}

// ---- rows of the controls ----

void TGLMCompBaseItem::FillBaseProps(TGLMSTPropList& rows) {
  // Any earlier rows are replaced.
  rows.Clear();
  rows.Component = this;
  // The ID row is shown but cannot be edited.
  rows.AddRow("ID", std::to_string(ID), true, false, kPropInteger, 255);
  rows.AddRow("IFCNr", std::to_string(IFCNr), true, true, kPropInteger, 255);
  rows.AddRow("ModulAdr", "$" + IntToHexSep(ModulAdr, 2, ""), true, true, kPropInteger, 255);
  rows.AddRow("Bezeichnung", Text, true, true, kPropText, 64);
}

void TGLMCompBaseItem::FillProps(TGLMSTPropList& rows) {
  FillBaseProps(rows);
  rows.Component = this;
  // Inserted after the base rows, so the order is ClassName, ID, IFCNr, ModulAdr, Bezeichnung,
  // then the own rows.
  rows.InsertRow(0, "ClassName", ClassName(), true, false, kPropText, 15);
  for (const OwnProp& p : OwnProps()) rows.AddRow(p.Name, std::to_string(*p.Field), true, true, kPropInteger, 255);
}

// Returns false only for a null list. Unused or read-only rows are skipped.
bool TGLMCompBaseItem::ApplyBaseProps(const TGLMSTPropList* rows) {
  if (!rows) return false;
  for (const auto& row : rows->Items) {
    if (!row->Used || !row->Editable) continue;
    if (row->Name == "IFCNr" || row->Name == "ModulAdr") {
      const std::int32_t value = RowInt(*row);
      // A value BusFieldAllowed refuses leaves the field unchanged.
      if (BusFieldAllowed(value)) (row->Name == "IFCNr" ? IFCNr : ModulAdr) = value;
    } else if (row->Name == "Bezeichnung") {
      SetText(row->Value);
    }
  }
  return true;
}

void TGLMCompBaseItem::ApplyOwnProps(const TGLMSTPropList& rows) {
  const std::vector<OwnProp> own = OwnProps();
  for (const auto& row : rows.Items) {
    if (!row->Used || !row->Editable) continue;
    for (const OwnProp& p : own) {
      if (row->Name != p.Name) continue;
      const std::int32_t value = RowInt(*row);
      // Only the field Nr is gated by BusFieldAllowed; every other own field takes any converted
      // value.
      if (p.Field != &Nr || BusFieldAllowed(value)) *p.Field = value;
    }
  }
}

std::vector<TGLMCompBaseItem::OwnProp> TrackSectionControl::OwnProps() {
  // One name is chosen by Kind(), and both names map to Nr; the field is then treated as a bus
  // field on apply.
  return {{Kind() == ControlKind::LS ? "LSNr" : "FRNr", &Nr}, {"GANr", &GANr}};
}

std::vector<TGLMCompBaseItem::OwnProp> TGLMRelBtn::OwnProps() {
  // PortNr is the row behind Nr, which is why it counts as a bus address row.
  return {{"PortNr", &Nr}, {"GANr", &GANr}, {"WENr", &WENr}, {"ZWNr", &ZWNr}};
}

}  // namespace travon
