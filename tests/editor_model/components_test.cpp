// Layout controls: creation, IDs, hit test, record lines and reading them back.
#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "editor/model/gl_components.h"
#include "tests/support/error_log.h"

namespace travon {
namespace {

// A list with the picture sizes of the live controls (no images: the model needs only sizes).
class CompListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.imgSpeedi.Width = 184;
    list.imgSpeedi.Height = 24;
    list.imgComboBox.Width = 69;
    list.imgComboBox.Height = 21;
    list.imgBtnWeiche.Width = 17;
    list.imgBtnWeiche.Height = 16;
    list.imgBtnEKU.Width = 53;
    list.imgBtnEKU.Height = 22;
    list.imgButtonON.Width = 75;
    list.imgButtonON.Height = 21;
  }
  TGLMCompList list;
};

TEST_F(CompListTest, SevenClassesWithTheirDefaultsAndRecordLines) {
  struct Case {
    const char* name;
    const char* record;  // created at (10, 20) as the first control
  };
  const Case cases[] = {
      {"TGLMStaticText", "TGLMStaticText;1001;0;0;0;Freier Text;10;20;110;16;-1;Childrecord->;"},
      {"TGLMLabel", "TGLMLabel;1001;0;32;0;GAm-nn-k;10;20;110;16;-1;Childrecord->;0;0"},
      {"TGLMRegler", "TGLMRegler;1001;0;32;0;FRm-nn-k;10;20;184;24;-1;Childrecord->;0;0"},
      {"TGLMLS", "TGLMLS;1001;0;32;0;LSm-nn-k;10;20;69;21;-1;Childrecord->;0;0"},
      {"TGLMRelBtn", "TGLMRelBtn;1001;0;48;0;WEm-nn-k;10;20;17;16;-1;Childrecord->;0;0;0;0"},
      {"TGLMEkuBtn", "TGLMEkuBtn;1001;0;48;0;EKUm-nn-k;10;20;53;22;-1;Childrecord->;0"},
      {"TGLMButton", "TGLMButton;1001;0;48;0;LAm-nn-k;10;20;75;21;-1;Childrecord->;0"},
  };
  for (const Case& c : cases) {
    list.Clear();
    TGLMCompBaseItem* control = list.CreateByClassName({10, 20}, c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_STREQ(control->ClassName(), c.name);
    EXPECT_EQ(control->AsText(), c.record);
    EXPECT_EQ(control->Rect, (TRect{10, 20, 10 + control->Width, 20 + control->Height}));
  }
}

TEST_F(CompListTest, OwnFieldsAreWrittenAfterTheMarkerAndReadBack) {
  auto* b = static_cast<TGLMRelBtn*>(list.CreateByClassName({1, 2}, "TGLMRelBtn"));
  ASSERT_TRUE(b->SetBusAddress(1, 0x31, 7));
  b->GANr = 12;
  b->WENr = 3;
  b->ZWNr = -4;
  b->Page = 2;
  EXPECT_EQ(b->AsText(), "TGLMRelBtn;1001;1;49;7;WEm-nn-k;1;2;17;16;2;Childrecord->;7;12;3;-4");
  auto* l = static_cast<TGLMLabel*>(list.CreateByClassName({5, 6}, "TGLMLabel"));
  l->GANr = 9;
  l->Nr = 2;
  l->ID = 1500;
  EXPECT_EQ(list.CreateByClassName({0, 0}, "TGLMButton")->ID, 1501);

  std::vector<std::string> lines{"something before"};
  list.SaveToLines(lines);
  lines.push_back("TGLMLabel;after the block");
  TGLMCompList back;
  back.imgBtnWeiche = list.imgBtnWeiche;
  back.LoadFromLines(lines);
  ASSERT_EQ(back.Count(), 3u);
  EXPECT_EQ(back[0].ID, 1001);
  EXPECT_EQ(back[1].ID, 1002);  // IDs of the file are not taken
  EXPECT_EQ(back[2].ID, 1003);
  EXPECT_EQ(back[0].AsText(), b->AsText());
  const auto& l2 = static_cast<const TGLMLabel&>(back[1]);
  EXPECT_EQ(l2.GANr, 9);
  EXPECT_EQ(l2.Nr, 2);
  EXPECT_EQ(l2.Rect, (TRect{5, 6, 115, 22}));
}

TEST_F(CompListTest, ReadingLinesOfTheBlock) {
  test::ErrorLog errors;
  list.LoadFromLines({
      "<GLMComponents>",
      "  tglmlabel;1;0;32;5;Gleis 1;10;10;110;16;-1;Childrecord->;6;  ",  // blanks, lower case
      "TNoSuchClass;1;2;3",                                              // skipped
      ";1;2;3",                                                          // empty name: skipped
      "TGLMLabel;1;0;32;5;Gleis 2;10;40;110;16;-1;Childrecord->",        // class fields missing
      "TGLMLabel;1;EIN;32;5;Gleis 3;10;70;110;16;-1;Childrecord->;3;4",  // a word as a number
      "TGLMButton;1;0;48;5;x;1;2;3;4;Ja;Childrecord->;8",               // page read as word
      "</GLMComponents>",
      "TGLMLabel;1;0;32;5;late;10;10;110;16;-1;Childrecord->;6;7",
  });
  EXPECT_TRUE(errors.entries.empty());
  ASSERT_EQ(list.Count(), 4u);
  const auto& a = static_cast<const TGLMLabel&>(list[0]);
  EXPECT_EQ(a.Nr, 6);
  EXPECT_EQ(a.GANr, 0);
  EXPECT_EQ(a.Text, "Gleis 1");
  const auto& b = static_cast<const TGLMLabel&>(list[1]);
  EXPECT_EQ(b.Nr, 0);  // the appended separators supply empty fields
  EXPECT_EQ(b.GANr, 0);
  const auto& c = static_cast<const TGLMLabel&>(list[2]);
  EXPECT_EQ(c.IFCNr, 1);
  EXPECT_EQ(c.Nr, 3);
  EXPECT_EQ(c.GANr, 4);
  EXPECT_EQ(list[3].Page, 1);
  EXPECT_EQ(list[3].Nr, 8);
  EXPECT_EQ(list[3].Rect, (TRect{1, 2, 4, 6}));
}

TEST_F(CompListTest, LineWithOnlyTheClassNameIsReported) {
  test::ErrorLog errors;
  // Three fields of its own are enough, the nine appended separators supply the rest.
  list.LoadFromLines({"<GLMComponents>", "TGLMLabel", "TGLMRelBtn;1;2", "</GLMComponents>"});
  ASSERT_EQ(list.Count(), 2u);
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text, "TGLMLabel.Set_DataAsTex: Listenindex überschreitet das Maximum (9)");
  const auto& l = list[0];
  EXPECT_EQ(l.ModulAdr, 0);  // read as empty before the error
  EXPECT_EQ(l.Text, "");
  EXPECT_EQ(l.Width, 0);
  EXPECT_EQ(l.Height, 16);  // from the constructor
  EXPECT_EQ(l.Rect, (TRect{0, 0, 110, 16}));
  EXPECT_EQ(list[1].IFCNr, 2);
  EXPECT_EQ(list[1].ModulAdr, 0);
  EXPECT_EQ(list[1].Width, 0);
}

// A bus field beyond one byte is kept as the file has it (a label for card 300 must not become
// one for card $20, a real card): reported with the control's ID, written back by the next save,
// and given no live-control section.
TEST_F(CompListTest, BusFieldsOutsideOneByteKeepTheirValueAndGetNoSection) {
  const std::string line = "TGLMLabel;1;0;300;-1;x;0;0;110;16;-1;Childrecord->;256;5";
  test::ErrorLog errors;
  list.LoadFromLines({"<GLMComponents>", "TGLMLabel;1;0;32;1;ok;0;0;110;16;-1;Childrecord->;1;5", line,
                      "</GLMComponents>"});
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[1].ModulAdr, 300);
  EXPECT_EQ(list[1].Nr, 256);  // the value after the marker
  EXPECT_EQ(static_cast<const TGLMLabel&>(list[1]).GANr, 5);
  ASSERT_EQ(errors.entries.size(), 2u);
  EXPECT_EQ(errors.entries[0].text,
            "TGLMLabel.Set_DataAsTex: ID 1002: ModulAdr=300 liegt nicht in 0..255; für dieses Steuerelement wird "
            "kein Live-Abschnitt geschrieben");
  EXPECT_EQ(errors.entries[1].text.rfind("TGLMLabel.Set_DataAsTex: ID 1002: Nr=256 liegt nicht", 0), 0u);

  std::vector<std::string> saved;
  list.SaveToLines(saved);
  EXPECT_EQ(saved[2], "TGLMLabel;1002;0;300;256;x;0;0;110;16;-1;Childrecord->;256;5");
  TMemIniFile ini;
  EXPECT_TRUE(list.ExportToIni(ini));
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"lbl1001"});

  EXPECT_FALSE(list[0].SetBusAddress(0, 256, 0));
  EXPECT_FALSE(list[0].SetBusAddress(-1, 0, 0));
  EXPECT_TRUE(list[0].SetBusAddress(255, 0, 255));
}

// A text must not break its record: no field separator, no line break, and not the marker that
// starts the class fields (in any case: the reader compares without case).
TEST_F(CompListTest, TextsThatWouldShiftTheRecordAreRefused) {
  TGLMCompBaseItem* c = list.CreateByClassName({0, 0}, "TGLMLabel");
  for (const char* bad : {"a;b", "a\nb", "a\rb", "Childrecord->", "CHILDRECORD->", "childrecord->"})
    EXPECT_FALSE(c->SetText(bad)) << bad;
  for (const char* good : {"Gleis 3 [Süd]", "Childrecord-> 2", "->"}) {
    EXPECT_TRUE(c->SetText(good)) << good;
    EXPECT_EQ(c->Text, good);
  }
  // A record whose text is the marker is damaged: reported, its fields are not read.
  test::ErrorLog errors;
  list.LoadFromLines({"<GLMComponents>", "TGLMLabel;1;1;32;5;childrecord->;10;70;110;16;-1;Childrecord->;3;4",
                      "</GLMComponents>"});
  ASSERT_EQ(errors.entries.size(), 1u);
  EXPECT_EQ(errors.entries[0].text,
            "TGLMLabel.Set_DataAsTex: beschädigter Datensatz: Text \"childrecord->\" ist die Kennung der "
            "Klassenfelder");
  EXPECT_EQ(list[0].Text, "GAm-nn-k");
  EXPECT_EQ(list[0].Nr, 0);
}

TEST_F(CompListTest, CreateByClassNameIgnoresCaseButNotBlanks) {
  EXPECT_NE(list.CreateByClassName({0, 0}, "tglmls"), nullptr);
  EXPECT_NE(list.CreateByClassName({0, 0}, "TGLMEKUBTN"), nullptr);
  EXPECT_EQ(list.CreateByClassName({0, 0}, " TGLMLabel"), nullptr);
  EXPECT_EQ(list.CreateByClassName({0, 0}, "TLabel"), nullptr);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.IndexOfID(1002), 1);
  EXPECT_EQ(list.IndexOfID(999), -1);
}

TEST_F(CompListTest, HitTestIncludesTheBorderAndPrefersTheTopControl) {
  TGLMCompBaseItem* lower = list.CreateByClassName({10, 10}, "TGLMLabel");  // 10..120 x 10..26
  TGLMCompBaseItem* upper = list.CreateByClassName({100, 20}, "TGLMLabel");
  upper->Page = 3;
  EXPECT_EQ(list.FindAt({120, 15}, -1), lower);
  EXPECT_EQ(list.FindAt({10, 26}, -1), lower);
  EXPECT_EQ(list.FindAt({121, 15}, -1), nullptr);
  EXPECT_EQ(list.FindAt({110, 22}, -1), upper);
  EXPECT_EQ(list.FindAt({110, 22}, 0), nullptr);  // the lower one has page -1
  EXPECT_EQ(list.FindAt({110, 22}, 3), upper);
  EXPECT_EQ(list.HitTest({0, 0}, -1), -1);
}

TEST_F(CompListTest, PictureClassesWithoutPicturesHaveNoSize) {
  TGLMCompList bare;
  TGLMCompBaseItem* c = bare.CreateByClassName({7, 8}, "TGLMRegler");
  EXPECT_EQ(c->Width, 0);
  EXPECT_EQ(c->Rect, (TRect{7, 8, 7, 8}));
  bare.Selected = c;
  bare.Delete(0);
  EXPECT_EQ(bare.Selected, nullptr);
  EXPECT_EQ(bare.Count(), 0u);
}

// Selection and removal belong to the model; the frames are toggled through the list's hook.
TEST_F(CompListTest, SelectionTogglesFramesThroughTheHookAndRemoveDropsIt) {
  std::vector<std::int32_t> toggled;
  list.ToggleFrame = [&toggled](const TGLMCompBaseItem& c) { toggled.push_back(c.ID); };
  TGLMCompBaseItem* a = list.CreateByClassName({0, 0}, "TGLMLabel");
  TGLMCompBaseItem* b = list.CreateByClassName({0, 40}, "TGLMButton");
  list.SetSelected(a);        // frame of a on
  list.SetSelected(a);        // toggled: off, still selected
  list.SetSelected(a);        // on again
  list.SetSelected(nullptr);  // off
  EXPECT_EQ(list.Selected, nullptr);
  list.SetSelected(b);
  list.Remove(b);  // its frame is erased before it goes
  EXPECT_EQ(toggled, (std::vector<std::int32_t>{1001, 1001, 1001, 1001, 1002, 1002}));
  EXPECT_EQ(list.Selected, nullptr);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Items[0].get(), a);

  list.ToggleFrame = nullptr;  // a list that is not shown selects without drawing
  list.SetSelected(a);
  list.Remove(a);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Selected, nullptr);
}

}  // namespace
}  // namespace travon
