#pragma once
// The live-control sections of a model's main INI file, read into plain records. No Qt.

#include <string>
#include <vector>

namespace travon {

class TMemIniFile;

// The seven kinds of live control, chosen by the section's "ClassName" (compared exactly).
enum class LiveKind { SpeedButton, Button, Speedi, ComboBox, Label, StaticBmp, StaticText };

struct ControlSection {
  std::string name;  // the section's name
  LiveKind kind = LiveKind::SpeedButton;
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  std::string hint;
  std::string caption;
  int ga_nr = 0;               // labels: the track-section number, never below 0
  std::string bmp_file_name;   // pictures: "BmpFileName", "Stoerung.bmp" when missing
};

// A section is a control section when its name is not empty and, in upper case, does not begin
// with "MODELL", "SETTINGS" or "MODUL_".
bool IsControlSection(const std::string& section);
// The kind of a "ClassName" value; false for a value that names no live control (also empty).
bool LiveKindOf(const std::string& class_name, LiveKind& kind);
// Length of the kind prefix of the hint this kind reads ("GBM" 3, the others 2; 0 for the
// static text and the picture, which talk to no card).
int HintPrefixLength(LiveKind kind);

// The control sections that create a control, in file order. "TopLeft" (default "0,0") gives
// top and left (each 0 when not a number), "HeightWidth" (default "0,0") height and width
// (each 10 when missing or not a number).
std::vector<ControlSection> ReadControlSections(const TMemIniFile& ini);

// A section name that can serve as a control name: a letter or "_" first, then letters,
// digits and "_".
bool IsControlName(const std::string& name);

}  // namespace travon
