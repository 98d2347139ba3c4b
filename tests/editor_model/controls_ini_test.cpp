// Live-control sections of the model INI file and the bus address code.
#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "editor/model/gl_matrix.h"
#include "editor/model/model_export.h"

namespace travon {
namespace {

// Each test starts from a new matrix and an empty in-memory INI file, so the first control created
// gets ID 1001 and the file holds only what that test writes.
class ControlsIniTest : public ::testing::Test {
 protected:
  // These image entries set the written control sizes. They are read as width then height and
  // written as HeightWidth height first: the throttle's {184, 24} appears as HeightWidth=24,184.
  void SetUp() override {
    TGLMCompList& list = matrix.Comps;
    list.imgSpeedi = {nullptr, 184, 24};
    list.imgComboBox = {nullptr, 69, 21};
    list.imgBtnWeiche = {nullptr, 17, 16};
    list.imgBtnEKU = {nullptr, 53, 22};
    list.imgButtonON = {nullptr, 75, 21};
  }
  // Returns the key=value lines of one section in file order, so the comparisons below also check
  // key order.
  std::vector<std::string> Section(const std::string& name) const { return ini.ReadSectionValues(name); }
  TGlMatrix matrix;
  TMemIniFile ini;
};

// The position {40, 60} is written swapped as TopLeft=60,40. The first control's ID 1001 names the
// section lbl1001.
TEST_F(ControlsIniTest, LabelWithDefaultsGivesTheGoldenSection) {
  matrix.Comps.CreateByClassName({40, 60}, "TGLMLabel");
  ASSERT_TRUE(matrix.Comps[0].WriteIni(ini));
  const std::vector<std::string> expected{
      "ClassName=TLabel", "Caption=GAm-nn-k", "Hint=GBM002000",   "TopLeft=60,40", "HeightWidth=16,110",
      "ID=1001",          "Bezeichnung=GAm-nn-k", "Page=-1",      "IFCNr=0",       "ModulAdr=32",
      "FRNr=0",           "GANr=0"};
  EXPECT_EQ(Section("lbl1001"), expected);
  // The lines as they go into the file (a new section ends with a blank line).
  std::vector<std::string> lines{"[lbl1001]"};
  lines.insert(lines.end(), expected.begin(), expected.end());
  lines.push_back("");
  EXPECT_EQ(ini.GetStrings(), lines);
}

TEST_F(ControlsIniTest, EverySectionKindWithItsKeysInOrder) {
  struct Case {
    const char* class_name;
    const char* section;
    std::vector<std::string> keys;
  };
  // Keys are compared exactly, including spelling and case, so the relay button's GANR differs
  // from the label's GANr. The Hint joins a prefix with IFCNr, ModulAdr and the number as two hex
  // digits each: IFC 10, module 0x30 and port 16 give LA0A3010.
  const Case cases[] = {
      {"TGLMStaticText", "stt1001",
       {"ClassName=TStaticText", "Caption=", "TopLeft=2,1", "HeightWidth=16,110", "ID=1001", "Page=-1"}},
      {"TGLMRegler", "Speedi1001",
       {"ClassName=TSpeedi", "Hint=FR012003", "TopLeft=2,1", "HeightWidth=24,184", "ID=1001", "Bezeichnung=",
        "Page=-1", "IFCNr=1", "ModulAdr=32", "FRNr=3", "GANr=7"}},
      {"TGLMLS", "cboLSEvent1001",
       {"ClassName=TComboBox", "Hint=LS0120FF", "TopLeft=2,1", "HeightWidth=21,69", "ID=1001", "Bezeichnung=",
        "Page=-1", "IFCNr=1", "ModulAdr=32", "LSNr=255", "GANr=7"}},
      {"TGLMRelBtn", "btnWA1001",
       {"ClassName=TSpeedButton", "Hint=WA003003", "TopLeft=2,1", "HeightWidth=16,17", "ID=1001", "Bezeichnung=",
        "Page=-1", "IFCNr=0", "ModulAdr=48", "PortNr=3", "GANR=7", "WENr=8", "ZWNr=9"}},
      {"TGLMEkuBtn", "btnWK1001",
       {"ClassName=TSpeedButton", "Hint=WA003003", "TopLeft=2,1", "HeightWidth=22,53", "Caption=--^--",
        "ID=1001", "Bezeichnung=", "Page=-1", "IFCNr=0", "ModulAdr=48", "PortNr=3"}},
      {"TGLMButton", "btnLA1001",
       {"ClassName=TButton", "Hint=LA0A3010", "TopLeft=2,1", "HeightWidth=21,75", "Caption=", "ID=1001",
        "Bezeichnung=", "Page=-1", "IFCNr=10", "ModulAdr=48", "PortNr=16"}},
  };
  for (const Case& c : cases) {
    // Clearing the list restarts IDs, so every case expects a section name ending in 1001.
    matrix.Comps.Clear();
    // A separate file per case lets ReadSections show that one WriteIni adds exactly one section.
    TMemIniFile file;
    TGLMCompBaseItem* control = matrix.Comps.CreateByClassName({1, 2}, c.class_name);
    control->Text = "";  // an empty text gives empty captions
    const std::string name = c.class_name;
    if (name == "TGLMRegler") control->SetBusAddress(1, 0x20, 3);
    if (name == "TGLMLS") control->SetBusAddress(1, 0x20, 255);
    if (name == "TGLMRelBtn" || name == "TGLMEkuBtn") control->SetBusAddress(0, 0x30, 3);
    if (name == "TGLMButton") control->SetBusAddress(10, 0x30, 16);
    // For classes that don't match these casts the pointers are null, and their expected keys
    // carry no section or switch numbers.
    if (auto* s = dynamic_cast<TrackSectionControl*>(control)) s->GANr = 7;
    if (auto* b = dynamic_cast<TGLMRelBtn*>(control)) {
      b->GANr = 7;
      b->WENr = 8;
      b->ZWNr = 9;
    }
    ASSERT_TRUE(control->WriteIni(file)) << c.class_name;
    EXPECT_EQ(file.ReadSections(), std::vector<std::string>{c.section});
    EXPECT_EQ(file.ReadSectionValues(c.section), c.keys) << c.class_name;
  }
}

// A module address outside the checked range is refused. So is a text whose line break would start
// a bracketed section header inside the file.
TEST_F(ControlsIniTest, InvalidFieldsGiveNoSection) {
  TGLMCompBaseItem* label = matrix.Comps.CreateByClassName({0, 0}, "TGLMLabel");
  label->ModulAdr = 300;  // set past the checked setter
  EXPECT_FALSE(label->WriteIni(ini));
  label->ModulAdr = 32;
  label->Text = "a\r\n[evil]";
  EXPECT_FALSE(label->WriteIni(ini));
  // A refused write leaves no partial section behind.
  EXPECT_TRUE(ini.ReadSections().empty());
}

// Export erases sections whose names start with a control prefix, compared with case: lbl5,
// sttOld, btnWA1, btnFoo, SpeediX and cboLSEvent3 go. LBL7, cbolsevent9, MyLabel and Speed stay.
// New sections are appended class by class: static text, labels in list order, relay, EKU and
// plain buttons, throttle, then the combo box. They are not written in creation order.
TEST_F(ControlsIniTest, ExportErasesOnlyControlSectionsAndWritesClassByClass) {
  ini.SetStrings({"[]", "x=1", "[Modell]", "Name=Test", "[lbl5]", "a=1", "[LBL7]", "a=2", "[MyLabel]",
                  "[sttOld]", "[btnWA1]", "[btnFoo]", "[SpeediX]", "[cboLSEvent3]", "[SignalTimer]", "Timer=50",
                  "[cbolsevent9]", "[Speed]"});
  matrix.Comps.CreateByClassName({0, 0}, "TGLMLS");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMRegler");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMButton");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMEkuBtn");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMRelBtn");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMLabel");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMStaticText");
  matrix.Comps.CreateByClassName({0, 0}, "TGLMLabel");
  EXPECT_TRUE(matrix.Comps.ExportToIni(ini));
  const std::vector<std::string> expected{
      "",         "Modell",   "LBL7",     "MyLabel",  "SignalTimer", "cbolsevent9", "Speed",
      "stt1007",  "lbl1006",  "lbl1008",  "btnWA1005", "btnWK1004",  "btnLA1003",   "Speedi1002",
      "cboLSEvent1001"};
  EXPECT_EQ(ini.ReadSections(), expected);
  // Sections that are kept also keep their keys.
  EXPECT_EQ(ini.ReadString("SignalTimer", "Timer", ""), "50");
  EXPECT_EQ(ini.ReadString("LBL7", "a", ""), "2");

  // Without controls every control section goes and nothing is added.
  matrix.DeletePage(-1);
  EXPECT_TRUE(ExportMatrixToIni(matrix, ini));
  const std::vector<std::string> kept{"", "Modell", "LBL7", "MyLabel", "SignalTimer", "cbolsevent9", "Speed"};
  EXPECT_EQ(ini.ReadSections(), kept);
}

// The address text is IFC, module and number in decimal, joined by colons.
TEST_F(ControlsIniTest, AddressText) {
  TGLMCompBaseItem* label = matrix.Comps.CreateByClassName({0, 0}, "TGLMLabel");
  label->SetBusAddress(0, 32, 3);
  EXPECT_EQ(label->AddressText(), "0:32:3");
}

}  // namespace
}  // namespace travon
