#pragma once
// The model folder and the header of its main INI file (root section and section "Modell").

#include <string>

namespace travon {

// Keys of the root section (the section with an empty name) and of section "Modell".
inline constexpr const char* ModelIniVersion = "Quarnel 1.1; Travon 1.0; Mainfile of Model ";
inline constexpr const char* ModelIniAutor = "Zentavo 20141031";
inline constexpr const char* ModelSection = "Modell";

class TMemIniFile;

// A model file written for the first time: its folder is made when missing (throws when it cannot
// be) and the root section's keys are put into ini.
void StartModelFile(TMemIniFile& ini, const std::string& folder);

// Creates the model folder when missing and creates or completes folder/name.INI: a section
// without keys gets all of its keys; existing keys are never overwritten and a complete file is
// not rewritten. An empty name is "Modell1"; an empty folder is that name beside the program.
// Errors are reported through ShowError.
void CreateModellFiles(const std::string& folder, const std::string& name);

}  // namespace travon
