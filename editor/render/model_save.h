#pragma once
// Saving a model from the layout editor: the keys of section "Modell", the diagram file with
// its bitmap, the track-section table rebuilt from the section labels, the live-control sections
// and the main INI file. Every file is first written beside its target under a temporary name;
// only when all of them were written are they renamed over the model's files, so a failed save
// leaves the model's previous files as they were.

#include <string>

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
bool SaveModel(TGlMatrix& matrix, TGleisNetz& network, const std::string& ini_file, const ModelIdentity& model);

}  // namespace travon
