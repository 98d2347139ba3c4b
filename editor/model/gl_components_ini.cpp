// Live-control sections of the model INI file and the bus address code.
#include <array>

#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/ini_file.h"
#include "editor/model/gl_components.h"

namespace travon {

namespace {

// Writes the keys of one section in order.
class SectionWriter {
 public:
  // Holds the INI file by reference, so the writer must not outlive it. Each Str or Int call
  // writes its key at once and returns the writer, so a section is written as one chained
  // expression in key order.
  SectionWriter(TMemIniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}
  SectionWriter& Str(const char* key, const std::string& value) {
    ini_.WriteString(section_, key, value);
    return *this;
  }
  SectionWriter& Int(const char* key, std::int32_t value) {
    ini_.WriteInteger(section_, key, value);
    return *this;
  }

 private:
  TMemIniFile& ini_;
  std::string section_;
};

std::string HintOf(const char* prefix, const TGLMCompBaseItem& c) {
  return prefix + IntToHexSep(c.IFCNr, 2, "") + IntToHexSep(c.ModulAdr, 2, "") + IntToHexSep(c.Nr, 2, "");
}

// Top comes before Left, as height comes before width in HeightWidth, so the values are row-first
// rather than x,y.
std::string TopLeft(const TGLMCompBaseItem& c) {
  return std::to_string(c.Rect.Top) + "," + std::to_string(c.Rect.Left);
}

std::string HeightWidth(const TGLMCompBaseItem& c) {
  return std::to_string(c.Height) + "," + std::to_string(c.Width);
}

// The section name is a kind prefix plus the control's ID, so two controls of one kind with the
// same ID share a section. The casts rest on Kind(): only classes derived from TrackSectionControl
// report Label, Regler or LS, and only TGLMRelBtn reports RelBtn.
void WriteSection(const TGLMCompBaseItem& c, TMemIniFile& ini) {
  const std::string id = std::to_string(c.ID);
  switch (c.Kind()) {
    case ControlKind::StaticText:
      SectionWriter(ini, "stt" + id)
          .Str("ClassName", "TStaticText")
          .Str("Caption", c.Text)
          .Str("TopLeft", TopLeft(c))
          .Str("HeightWidth", HeightWidth(c))
          .Int("ID", c.ID)
          .Int("Page", c.Page);
      break;
    case ControlKind::Label:
      SectionWriter(ini, "lbl" + id)
          .Str("ClassName", "TLabel")
          .Str("Caption", c.Text)
          .Str("Hint", HintOf("GBM", c))
          .Str("TopLeft", TopLeft(c))
          .Str("HeightWidth", HeightWidth(c))
          .Int("ID", c.ID)
          .Str("Bezeichnung", c.Text)
          .Int("Page", c.Page)
          .Int("IFCNr", c.IFCNr)
          .Int("ModulAdr", c.ModulAdr)
          .Int("FRNr", c.Nr)
          .Int("GANr", static_cast<const TrackSectionControl&>(c).GANr);
      break;
    case ControlKind::Regler:
    case ControlKind::LS: {
      // The throttle and the selector share one key layout. Only the section prefix, class name,
      // hint prefix and the key for Nr (FRNr or LSNr) differ.
      const bool throttle = c.Kind() == ControlKind::Regler;
      SectionWriter(ini, (throttle ? "Speedi" : "cboLSEvent") + id)
          .Str("ClassName", throttle ? "TSpeedi" : "TComboBox")
          .Str("Hint", HintOf(throttle ? "FR" : "LS", c))
          .Str("TopLeft", TopLeft(c))
          .Str("HeightWidth", HeightWidth(c))
          .Int("ID", c.ID)
          .Str("Bezeichnung", c.Text)
          .Int("Page", c.Page)
          .Int("IFCNr", c.IFCNr)
          .Int("ModulAdr", c.ModulAdr)
          .Int(throttle ? "FRNr" : "LSNr", c.Nr)
          .Int("GANr", static_cast<const TrackSectionControl&>(c).GANr);
      break;
    }
    case ControlKind::RelBtn: {
      const auto& b = static_cast<const TGLMRelBtn&>(c);
      SectionWriter(ini, "btnWA" + id)
          .Str("ClassName", "TSpeedButton")
          .Str("Hint", HintOf("WA", c))
          .Str("TopLeft", TopLeft(c))
          .Str("HeightWidth", HeightWidth(c))
          .Int("ID", c.ID)
          .Str("Bezeichnung", c.Text)
          .Int("Page", c.Page)
          .Int("IFCNr", c.IFCNr)
          .Int("ModulAdr", c.ModulAdr)
          .Int("PortNr", c.Nr)
          .Int("GANR", b.GANr)
          .Int("WENr", b.WENr)
          .Int("ZWNr", b.ZWNr);
      break;
    }
    case ControlKind::EkuBtn:
    case ControlKind::Button: {
      // Both buttons write Nr as PortNr. The EKU button gets a fixed caption and the WA hint
      // prefix; the plain button gets its text and LA.
      const bool eku = c.Kind() == ControlKind::EkuBtn;
      SectionWriter(ini, (eku ? "btnWK" : "btnLA") + id)
          .Str("ClassName", eku ? "TSpeedButton" : "TButton")
          .Str("Hint", HintOf(eku ? "WA" : "LA", c))
          .Str("TopLeft", TopLeft(c))
          .Str("HeightWidth", HeightWidth(c))
          .Str("Caption", eku ? std::string("--^--") : c.Text)
          .Int("ID", c.ID)
          .Str("Bezeichnung", c.Text)
          .Int("Page", c.Page)
          .Int("IFCNr", c.IFCNr)
          .Int("ModulAdr", c.ModulAdr)
          .Int("PortNr", c.Nr);
      break;
    }
  }
}

// These are matched with starts_with, so "btn" covers btnWA, btnWK and btnLA. Any other section
// whose name begins with one of these prefixes is also erased on export.
constexpr std::array<const char*, 5> kSectionPrefixes{"lbl", "stt", "btn", "Speedi", "cboLSEvent"};
// Sections are written grouped by kind in this order, and within a kind in the order of Items.
constexpr std::array<ControlKind, 7> kExportOrder{ControlKind::StaticText, ControlKind::Label,
                                                   ControlKind::RelBtn,     ControlKind::EkuBtn,
                                                   ControlKind::Button,     ControlKind::Regler,
                                                   ControlKind::LS};

}  // namespace

// Exceptions from writing become false, so one control cannot stop the export of the others.
bool TGLMCompBaseItem::WriteIni(TMemIniFile& ini) const {
  // A bus field beyond two hexadecimal digits or a text with ";" or a line break would give a
  // section the control program misreads; such a control gets no section.
  if (!RecordFieldsValid()) return false;
  try {
    WriteSection(*this, ini);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Old control sections are erased first, so a control removed from the list leaves no section
// behind. A control that WriteIni refuses is skipped without a report; false and a report come
// only when reading or erasing sections throws.
bool TGLMCompList::ExportToIni(TMemIniFile& ini) const {
  try {
    for (const std::string& section : ini.ReadSections()) {
      for (const char* prefix : kSectionPrefixes) {
        if (section.starts_with(prefix)) {
          ini.EraseSection(section);
          break;
        }
      }
    }
    for (const ControlKind kind : kExportOrder)
      for (const auto& c : Items)
        if (c->Kind() == kind) c->WriteIni(ini);
    return true;
  } catch (const std::exception& e) {
    ShowError(std::string(":") + e.what(), mkError);
    return false;
  }
}

}  // namespace travon
