#pragma once
// Saving a model from the layout editor: the keys of section "Modell", the diagram file with
// its bitmap, the track-section table rebuilt from the section labels, the live-control sections
// and the main INI file, as one staged save (core/file_replacement.h): every file is first written
// beside its target under a temporary name with the attributes of the file it replaces. A save that
// fails before all of them were written leaves the model's previous files as they were. Once all
// are written a record of the renames is stored, then the files are renamed: a save ended after
// that (killed, the machine stopped) is finished by the next open or save of the model by any of
// the programs, one ended before it is undone, so the model holds one save's files. A rename that
// fails after the record is reported; the others are still done.

#include <string>

#include "core/file_replacement.h"

namespace travon {

class TGlMatrix;
class TGleisNetz;

struct ModelIdentity {
  std::string Name;         // file name of the model without folder and extension
  std::string Path;         // model folder without trailing delimiter
  std::string Caption;
  std::string Description;
};

// ini_file names the main INI file (any extension is replaced by ".INI"). Rebuilds the network's
// track sections from the labels. False when a file could not be written; the report (through
// ShowError) names that file. The diagram bitmap is made and written band by band: no image of
// the whole diagram is made or kept.
// commit_hook is called at the points of the commit (tests stop the save there).
bool SaveModel(TGlMatrix& matrix, TGleisNetz& network, const std::string& ini_file, const ModelIdentity& model,
               const StagedSave::Hook& commit_hook = {});

}  // namespace travon
