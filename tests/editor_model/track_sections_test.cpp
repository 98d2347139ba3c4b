// Track sections built from the section labels.
#include <gtest/gtest.h>

#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"

namespace travon {
namespace {

// Adds a label with the given section number and bus address 0:32:nr.
TGLMLabel* AddLabel(TGlMatrix& m, std::int32_t ga_nr, std::int32_t nr) {
  auto* label = static_cast<TGLMLabel*>(m.Comps.CreateByClassName({0, 0}, "TGLMLabel"));
  label->GANr = ga_nr;
  label->SetBusAddress(0, 32, nr);
  return label;
}

// Labels numbered 5, 5, 9, -1 and 0 give sections GA5, GA9 and GA0. The second 5 is dropped, -1 is
// skipped and 0 is kept. The throttle's 77 is ignored. The old table entry and its point are
// replaced, IDs run 1, 2, 3 in label order, and the description joins the first label's address,
// caption and class.
TEST(TrackSections, OneSectionPerNumberFromItsFirstLabel) {
  TGlMatrix m;
  AddLabel(m, 5, 3);
  m.Comps.CreateByClassName({0, 0}, "TGLMRegler");  // throttles carry section numbers too: not taken
  static_cast<TGLMRegler&>(m.Comps[1]).GANr = 77;
  AddLabel(m, 5, 4);
  AddLabel(m, 9, 1);
  AddLabel(m, -1, 2);
  AddLabel(m, 0, 6);
  TGleisNetz network;
  auto old = std::make_unique<TGN_GA>();
  old->ID = 1;
  old->GANr = 42;
  network.GAs.Add(std::move(old));
  network.Punkte.Add(std::make_unique<TGN_GAPunkt>());
  ASSERT_TRUE(BuildTrackSections(m, network));
  EXPECT_EQ(network.Punkte.Count(), 0);
  ASSERT_EQ(network.GAs.Count(), 3);
  const TGN_GA* first = network.GAs.Items(0);
  EXPECT_EQ(first->ID, 1);
  EXPECT_EQ(first->Caption, "GA5");
  EXPECT_EQ(first->Description, "0:32:3 GA5 from TGLMLabel");
  EXPECT_EQ(first->GANr, 5);
  EXPECT_EQ(first->GLNr, 0);
  EXPECT_EQ(network.GAs.Items(1)->ID, 2);
  EXPECT_EQ(network.GAs.Items(1)->Caption, "GA9");
  EXPECT_EQ(network.GAs.Items(2)->Caption, "GA0");
  EXPECT_EQ(network.GAs.Items(2)->ID, 3);
}

// With no labels the old entries are still cleared and the build succeeds.
TEST(TrackSections, NoLabelsGiveAnEmptyTable) {
  TGlMatrix m;
  TGleisNetz network;
  network.GAs.Add(std::make_unique<TGN_GA>());
  ASSERT_TRUE(BuildTrackSections(m, network));
  EXPECT_EQ(network.GAs.Count(), 0);
}

}  // namespace
}  // namespace travon
