/*
 * Derives the network's track sections from the label controls. Each label with a section number
 * of 0 or more adds one section unless that number is already present, so the first label per
 * number wins. Any exception ends the build with false, leaving the network cleared and only
 * partly filled.
 */
#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"

namespace travon {

bool BuildTrackSections(const TGlMatrix& matrix, TGleisNetz& network) {
  try {
    network.Clear();
    TGN_LGAs& sections = network.GAs;
    for (const auto& control : matrix.Comps.Items) {
      if (control->Kind() != ControlKind::Label) continue;
      const std::int32_t number = static_cast<const TGLMLabel&>(*control).GANr;
      if (number < 0) continue;
      bool known = false;
      // A linear search through the sections added so far keeps section numbers unique.
      for (int i = 0; i < sections.Count() && !known; ++i) known = sections.Items(i)->GANr == number;
      if (known) continue;
      auto section = std::make_unique<TGN_GA>();
      section->ID = sections.NextFreeID(0);
      section->Caption = "GA" + std::to_string(number);
      section->Description = control->AddressText() + " GA" + std::to_string(number) + " from TGLMLabel";
      section->GANr = number;
      section->GLNr = 0;
      sections.Add(std::move(section));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace travon
