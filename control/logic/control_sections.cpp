/*
 * Turns INI sections into ControlSection records. ReadControlSections walks the sections in file
 * order and keeps those that IsControlSection accepts and whose ClassName LiveKindOf knows. For
 * those it reads geometry, hint, caption and the kind-specific fields. HintPrefixLength and
 * IsControlName serve the window that builds, names and checks the controls.
 */
#include "control/logic/control_sections.h"

#include <cctype>

#include "core/conversions.h"
#include "core/ini_file.h"

namespace travon {

namespace {

// Index is 0-based among comma-separated fields. A missing field arrives as "" and is handed to
// StrToIntEx together with the default.
int NumberField(const std::string& text, int index, int def) {
  const std::string field = GetSepField(text, index, ",", "");
  return StrToIntEx(field, def);
}

}  // namespace

bool IsControlSection(const std::string& section) {
  if (section.empty()) return false;
  const std::string upper = UpperCaseAscii(section);
  // rfind at position 0 is a prefix test, so "MODUL_3" is skipped while "MODULE" is kept.
  return upper.rfind("MODELL", 0) != 0 && upper.rfind("SETTINGS", 0) != 0 && upper.rfind("MODUL_", 0) != 0;
}

bool LiveKindOf(const std::string& class_name, LiveKind& kind) {
  static const struct {
    const char* name;
    LiveKind kind;
  } kKinds[] = {{"TSpeedButton", LiveKind::SpeedButton}, {"TButton", LiveKind::Button},
                {"TSpeedi", LiveKind::Speedi},           {"TComboBox", LiveKind::ComboBox},
                {"TLabel", LiveKind::Label},             {"TGLMStaticBMP", LiveKind::StaticBmp},
                {"TStaticText", LiveKind::StaticText}};
  for (const auto& entry : kKinds) {
    if (class_name == entry.name) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

int HintPrefixLength(LiveKind kind) {
  switch (kind) {
    case LiveKind::Label:
      return 3;
    case LiveKind::StaticBmp:
    case LiveKind::StaticText:
      return 0;
    default:
      return 2;
  }
}

std::vector<ControlSection> ReadControlSections(const TMemIniFile& ini) {
  std::vector<ControlSection> sections;
  for (const std::string& name : ini.ReadSections()) {
    if (!IsControlSection(name)) continue;
    ControlSection section;
    // A section with an unknown or missing ClassName is skipped without a message.
    if (!LiveKindOf(ini.ReadString(name, "ClassName", ""), section.kind)) continue;
    section.name = name;
    const std::string top_left = ini.ReadString(name, "TopLeft", "0,0");
    section.top = NumberField(top_left, 0, 0);
    section.left = NumberField(top_left, 1, 0);
    const std::string height_width = ini.ReadString(name, "HeightWidth", "0,0");
    // A missing key reads as "0,0", which gives 0 and 0. The default 10 is only passed for a
    // missing or unreadable field, as in "20".
    section.height = NumberField(height_width, 0, 10);
    section.width = NumberField(height_width, 1, 10);
    section.hint = ini.ReadString(name, "Hint", "");
    section.caption = ini.ReadString(name, "Caption", "");
    // A negative GANr becomes 0.
    if (section.kind == LiveKind::Label) section.ga_nr = std::max(0, ini.ReadInteger(name, "GANr", 0));
    if (section.kind == LiveKind::StaticBmp) section.bmp_file_name = ini.ReadString(name, "BmpFileName", "Stoerung.bmp");
    sections.push_back(std::move(section));
  }
  return sections;
}

bool IsControlName(const std::string& name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  // Bytes of 0x80 and above are rejected before the ctype checks. For example, "1Btn" fails and
  // "_x9" passes.
  if (first >= 0x80 || (!std::isalpha(first) && first != '_')) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (!std::isalnum(u) && c != '_')) return false;
  }
  return true;
}

}  // namespace travon
