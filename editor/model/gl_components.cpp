/*
 * Keeps the controls placed on the editor's pages and converts them to and from semicolon records
 * inside a <GLMComponents> block. A record holds the class name, ID, bus address, text, pixel
 * rectangle and page, then a marker, then the class's own integer fields. TGLMCompList owns the
 * controls, and each control points back to it for its pictures. Loading creates a control by
 * class name and checks the record for damage before parsing it; the selection pointer is reset
 * wherever controls may be destroyed.
 */
#include "editor/model/gl_components.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/error_channel.h"
#include "editor/model/record_fields.h"

namespace travon {

namespace {

const char* const kChildMarker = "Childrecord->";

// Own fields past the end of the record read as 0, so a record with fewer own fields still loads.
std::int32_t OptionalInt(const std::vector<std::string>& fields, std::size_t index) {
  return index < fields.size() ? StrToIntEx(fields[index], 0) : 0;
}

bool IsChildMarker(const std::string& text) { return UpperCaseAscii(text) == UpperCaseAscii(kChildMarker); }

// The pixel fields of a record: position and size of the control.
constexpr std::pair<std::size_t, const char*> kPixelFields[] = {{6, "Left"}, {7, "Top"}, {8, "Width"}, {9, "Height"}};

}  // namespace

// ---- base ----

TGLMCompBaseItem::TGLMCompBaseItem(TGLMCompList* list, const TPoint& at)
    : List(list), Rect{at.X, at.Y, at.X + 110, at.Y + 16} {}

// Keeps Rect's right and bottom edges consistent with the new size while the top-left corner stays
// fixed.
void TGLMCompBaseItem::SetupSize(std::int32_t width, std::int32_t height) {
  Width = width;
  Height = height;
  Rect.Right = Rect.Left + Width;
  Rect.Bottom = Rect.Top + Height;
}

// Static text and any other kind have no picture, and without a list no control has one.
const ControlPicture* TGLMCompBaseItem::Picture() const {
  if (!List) return nullptr;
  switch (Kind()) {
    case ControlKind::Regler: return &List->imgSpeedi;
    case ControlKind::LS: return &List->imgComboBox;
    case ControlKind::RelBtn: return &List->imgBtnWeiche;
    case ControlKind::EkuBtn: return &List->imgBtnEKU;
    case ControlKind::Button: return &List->imgButtonON;
    default: return nullptr;
  }
}

// Text sits in field 5 of a record. A separator or line break would split the record, and text
// equal to the marker, in any case, would make ChildIndex start the own fields at field 6.
bool TGLMCompBaseItem::TextAllowed(const std::string& text) {
  return text.find_first_of(";\r\n") == std::string::npos && !IsChildMarker(text);
}

// All three values are checked before any is stored, so a rejected address leaves the old one
// whole.
bool TGLMCompBaseItem::SetBusAddress(std::int32_t ifc_nr, std::int32_t modul_adr, std::int32_t nr) {
  if (!BusFieldAllowed(ifc_nr) || !BusFieldAllowed(modul_adr) || !BusFieldAllowed(nr)) return false;
  IFCNr = ifc_nr;
  ModulAdr = modul_adr;
  Nr = nr;
  return true;
}

bool TGLMCompBaseItem::SetText(const std::string& text) {
  if (!TextAllowed(text)) return false;
  Text = text;
  return true;
}

bool TGLMCompBaseItem::RecordFieldsValid() const {
  return BusFieldAllowed(IFCNr) && BusFieldAllowed(ModulAdr) && BusFieldAllowed(Nr) && TextAllowed(Text);
}

std::string TGLMCompBaseItem::AddressText() const {
  return std::to_string(IFCNr) + ":" + std::to_string(ModulAdr) + ":" + std::to_string(Nr);
}

// Writes fields 1 to 10 in the order BaseFromText reads them, then the marker as field 11; it
// writes Width and Height, not Rect's right and bottom edges.
std::string TGLMCompBaseItem::BaseAsText() const {
  std::string s;
  for (const std::int32_t v : {ID, IFCNr, ModulAdr, Nr}) s += std::to_string(v) + ";";
  s += Text + ";";
  for (const std::int32_t v : {Rect.Left, Rect.Top, Width, Height, Page}) s += std::to_string(v) + ";";
  s += kChildMarker;
  s += ";";
  return s;
}

// The class name comes first so that LoadFromLines can pick the class before parsing; own fields
// follow the marker with no trailing separator.
std::string TGLMCompBaseItem::AsText() const {
  std::string s = std::string(ClassName()) + ";" + BaseAsText();
  bool first = true;
  for (const std::int32_t v : OwnFields()) {
    if (!first) s += ';';
    s += std::to_string(v);
    first = false;
  }
  return s;
}

// The ID in field 1 is not read, so the control keeps the ID its list assigned at creation; Right
// and Bottom are derived from the size read.
void TGLMCompBaseItem::BaseFromText(const std::string& line) {
  const std::string text = Trim(line);
  if (text.empty()) return;
  const auto f = SplitRecordFields(text);
  IFCNr = RecordInt(f, 2, 0);
  ModulAdr = RecordInt(f, 3, 0);
  Nr = RecordInt(f, 4, 0);
  Text = RecordField(f, 5);
  Rect.Left = RecordInt(f, 6, 0);
  Rect.Top = RecordInt(f, 7, 0);
  Width = RecordInt(f, 8, 0);
  Height = RecordInt(f, 9, 0);
  Rect.Right = Rect.Left + Width;
  Rect.Bottom = Rect.Top + Height;
  Page = RecordInt(f, 10, 0);
}

// The first matching field wins, which is why text equal to the marker is refused; a marker in the
// last field gives -1, so no own fields are read.
int TGLMCompBaseItem::ChildIndex(const std::string& line) {
  const auto f = SplitRecordFields(Trim(line));
  const std::string marker = UpperCaseAscii(kChildMarker);
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (UpperCaseAscii(f[i]) != marker) continue;
    return i + 1 < f.size() ? static_cast<int>(i + 1) : -1;
  }
  return -1;
}

// Returns a message for the first problem found, or an empty string when the record is usable;
// pixel fields missing from the record are not checked.
std::string TGLMCompBaseItem::RecordDamage(const std::string& line) {
  const auto f = SplitRecordFields(Trim(line));
  if (f.size() > 5 && IsChildMarker(f[5]))
    return std::string("Text \"") + f[5] + "\" ist die Kennung der Klassenfelder";
  for (const auto& [index, name] : kPixelFields) {
    if (index >= f.size()) break;
    const std::int32_t value = StrToIntEx(f[index], 0);
    if (value < -kMaxRecordPixel || value > kMaxRecordPixel)
      return std::string(name) + "=" + std::to_string(value) + " liegt außerhalb von " +
             std::to_string(-kMaxRecordPixel) + ".." + std::to_string(kMaxRecordPixel);
  }
  return "";
}

// A damaged record is reported and skipped before any field is written, so the control keeps its
// constructor defaults and its list ID.
void TGLMCompBaseItem::Set_DataAsTex(const std::string& line) {
  const std::string prefix = std::string(ClassName()) + ".Set_DataAsTex: ";
  const std::string damage = RecordDamage(line);
  if (!damage.empty()) {
    ShowError(prefix + "beschädigter Datensatz: " + damage, mkError);
    return;
  }
  try {
    BaseFromText(line);
    // Own fields are read after the base ones, so an own Nr replaces the Nr read from field 4.
    const int index = ChildIndex(line);
    if (index >= 0) ReadOwnFields(SplitRecordFields(Trim(line)), static_cast<std::size_t>(index));
  } catch (const std::exception& e) {
    ShowError(prefix + e.what(), mkError);
  }
  // A bus field beyond one byte keeps its value, so that the next save writes the record back
  // as it was; WriteIni gives such a control no live-control section.
  for (const auto& [name, value] : {std::pair{"IFCNr", IFCNr}, std::pair{"ModulAdr", ModulAdr}, std::pair{"Nr", Nr}}) {
    if (BusFieldAllowed(value)) continue;
    ShowError(prefix + "ID " + std::to_string(ID) + ": " + name + "=" + std::to_string(value) +
                  " liegt nicht in 0..255; für dieses Steuerelement wird kein Live-Abschnitt geschrieben",
              mkError);
  }
}

// ---- classes ----

TGLMStaticText::TGLMStaticText(TGLMCompList* list, const TPoint& at) : TGLMCompBaseItem(list, at) {
  SetupSize(110, 16);
  Text = "Freier Text";
}

// For example, with "...;0;Childrecord->;5;7", index points at "5", giving Nr 5 and GANr 7.
void TrackSectionControl::ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) {
  Nr = OptionalInt(fields, index);
  GANr = OptionalInt(fields, index + 1);
}

TGLMLabel::TGLMLabel(TGLMCompList* list, const TPoint& at) : TrackSectionControl(list, at) {
  SetupSize(110, 16);
  Text = "GAm-nn-k";
  ModulAdr = 0x20;
}

namespace {
std::int32_t PictureWidth(TGLMCompList* list, ControlPicture TGLMCompList::*picture) {
  return list ? (list->*picture).Width : 0;
}
std::int32_t PictureHeight(TGLMCompList* list, ControlPicture TGLMCompList::*picture) {
  return list ? (list->*picture).Height : 0;
}
}  // namespace

TGLMRegler::TGLMRegler(TGLMCompList* list, const TPoint& at) : TrackSectionControl(list, at) {
  SetupSize(PictureWidth(list, &TGLMCompList::imgSpeedi), PictureHeight(list, &TGLMCompList::imgSpeedi));
  Text = "FRm-nn-k";
  ModulAdr = 0x20;
}

TGLMLS::TGLMLS(TGLMCompList* list, const TPoint& at) : TrackSectionControl(list, at) {
  SetupSize(PictureWidth(list, &TGLMCompList::imgComboBox), PictureHeight(list, &TGLMCompList::imgComboBox));
  Text = "LSm-nn-k";
  ModulAdr = 0x20;
}

TGLMRelBtn::TGLMRelBtn(TGLMCompList* list, const TPoint& at) : TGLMCompBaseItem(list, at) {
  SetupSize(PictureWidth(list, &TGLMCompList::imgBtnWeiche), PictureHeight(list, &TGLMCompList::imgBtnWeiche));
  Text = "WEm-nn-k";
  ModulAdr = 0x30;
}

// Reads four own fields; a record that ends early leaves the remaining ones at 0.
void TGLMRelBtn::ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) {
  Nr = OptionalInt(fields, index);
  GANr = OptionalInt(fields, index + 1);
  WENr = OptionalInt(fields, index + 2);
  ZWNr = OptionalInt(fields, index + 3);
}

void PortButtonControl::ReadOwnFields(const std::vector<std::string>& fields, std::size_t index) {
  Nr = OptionalInt(fields, index);
}

TGLMEkuBtn::TGLMEkuBtn(TGLMCompList* list, const TPoint& at) : PortButtonControl(list, at) {
  SetupSize(PictureWidth(list, &TGLMCompList::imgBtnEKU), PictureHeight(list, &TGLMCompList::imgBtnEKU));
  Text = "EKUm-nn-k";
  ModulAdr = 0x30;
}

TGLMButton::TGLMButton(TGLMCompList* list, const TPoint& at) : PortButtonControl(list, at) {
  SetupSize(PictureWidth(list, &TGLMCompList::imgButtonON), PictureHeight(list, &TGLMCompList::imgButtonON));
  Text = "LAm-nn-k";
  ModulAdr = 0x30;
}

// ---- list ----

void TGLMCompList::Clear() {
  // Selected is dropped before the controls are destroyed, so it never points at a freed control.
  Selected = nullptr;
  Items.clear();
}

void TGLMCompList::Delete(std::size_t index) {
  Selected = nullptr;
  if (index < Items.size()) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

std::int32_t TGLMCompList::MaxID() const {
  // The result is never below 1000: an empty list, or one holding only smaller IDs, gives 1000.
  std::int32_t result = 1000;
  for (const auto& c : Items) result = std::max(result, c->ID);
  return result;
}

int TGLMCompList::IndexOfID(std::int32_t id) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->ID == id) return static_cast<int>(i);
  return -1;
}

int TGLMCompList::HitTest(const TPoint& point, std::int32_t page) const {
  // Searches from the last control back, so where controls overlap the one added last wins; edges
  // count as inside, and a negative page matches every page.
  for (std::size_t i = Items.size(); i-- > 0;) {
    const auto& c = *Items[i];
    if (point.X >= c.Rect.Left && point.X <= c.Rect.Right && point.Y >= c.Rect.Top && point.Y <= c.Rect.Bottom &&
        (page < 0 || c.Page == page))
      return static_cast<int>(i);
  }
  return -1;
}

TGLMCompBaseItem* TGLMCompList::FindAt(const TPoint& point, std::int32_t page) const {
  const int i = HitTest(point, page);
  return i < 0 ? nullptr : Items[i].get();
}

TGLMCompBaseItem* TGLMCompList::CreateByClassName(const TPoint& point, const std::string& name) {
  const std::string upper = UpperCaseAscii(name);
  std::unique_ptr<TGLMCompBaseItem> c;
  if (upper == "TGLMSTATICTEXT") c = std::make_unique<TGLMStaticText>(this, point);
  else if (upper == "TGLMLABEL") c = std::make_unique<TGLMLabel>(this, point);
  else if (upper == "TGLMREGLER") c = std::make_unique<TGLMRegler>(this, point);
  else if (upper == "TGLMLS") c = std::make_unique<TGLMLS>(this, point);
  else if (upper == "TGLMRELBTN") c = std::make_unique<TGLMRelBtn>(this, point);
  else if (upper == "TGLMEKUBTN") c = std::make_unique<TGLMEkuBtn>(this, point);
  else if (upper == "TGLMBUTTON") c = std::make_unique<TGLMButton>(this, point);
  else return nullptr;
  Items.push_back(std::move(c));
  TGLMCompBaseItem* created = Items.back().get();
  // The ID is assigned after the control joins Items, so NextFreeID sees every control, the new
  // one included.
  created->ID = NextFreeID(Items, [](const auto& c) { return c->ID; });
  return created;
}

void TGLMCompList::SaveToLines(std::vector<std::string>& lines) const {
  lines.push_back("<GLMComponents>");
  for (const auto& c : Items) lines.push_back(c->AsText());
  lines.push_back("</GLMComponents>");
}

bool TGLMCompList::IsClassName(const std::string& name) {
  // Must name the same classes that CreateByClassName accepts, or FirstDamagedRecord and
  // LoadFromLines would judge lines differently.
  static const char* const kNames[] = {"TGLMSTATICTEXT", "TGLMLABEL", "TGLMREGLER", "TGLMLS",
                                       "TGLMRELBTN",     "TGLMEKUBTN", "TGLMBUTTON"};
  const std::string upper = UpperCaseAscii(name);
  return std::any_of(std::begin(kNames), std::end(kNames), [&upper](const char* n) { return upper == n; });
}

std::string TGLMCompList::FirstDamagedRecord(const std::vector<std::string>& lines) {
  std::string result;
  ForEachBlockLine(lines, "<GLMComponents>", "</GLMComponents>", [&result](const std::string& line) {
    // Only the first damaged record is reported, and lines of unknown classes are not checked.
    if (!result.empty()) return;
    // Nine extra separators pad a short record, the same padding LoadFromLines uses, so both read
    // a line alike.
    const std::string extended = line + ";;;;;;;;;";
    const std::string name = Trim(GetSepField(extended, 0, ";", ""));
    if (!IsClassName(name)) return;
    const std::string damage = TGLMCompBaseItem::RecordDamage(extended);
    if (!damage.empty()) result = name + " ID " + Trim(GetSepField(extended, 1, ";", "")) + ": " + damage;
  });
  return result;
}

void TGLMCompList::LoadFromLines(const std::vector<std::string>& lines) {
  Clear();
  ForEachBlockLine(lines, "<GLMComponents>", "</GLMComponents>", [this](const std::string& line) {
    const std::string extended = line + ";;;;;;;;;";
    const std::string name = Trim(GetSepField(extended, 0, ";", ""));
    if (name.empty()) return;
    // An unknown class name creates nothing and the line is skipped; each control that is created
    // is parsed from the padded line.
    if (TGLMCompBaseItem* c = CreateByClassName({0, 0}, name)) c->Set_DataAsTex(extended);
  });
}

void TGLMCompList::SetSelected(TGLMCompBaseItem* control) {
  // Clearing the selection toggles the old control's frame, while choosing a control toggles only
  // the new one's frame, not the old one's.
  if (!control && Selected && ToggleFrame) ToggleFrame(*Selected);
  Selected = control;
  if (control && ToggleFrame) ToggleFrame(*control);
}

void TGLMCompList::Remove(TGLMCompBaseItem* control) {
  SetSelected(Selected);
  Selected = nullptr;
  std::erase_if(Items, [control](const auto& c) { return c.get() == control; });
}

void TGLMCompList::TakeItemsFrom(TGLMCompList& other) {
  Clear();
  Items = std::move(other.Items);
  other.Items.clear();
  other.Selected = nullptr;
  // Each moved control must point at this list, since Picture reads its images through List.
  for (auto& c : Items) c->List = this;
}

}  // namespace travon
