// Property rows of the layout controls: which rows each class shows, what a typed value does.
#include <gtest/gtest.h>

#include "editor/model/gl_components.h"
#include "editor/model/gl_props.h"

namespace travon {
namespace {

// Collects each row's Name in list order, so comparing the result checks both which rows appear
// and the order they come in.
std::vector<std::string> RowNames(const TGLMSTPropList& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows.Items) names.push_back(row->Name);
  return names;
}

TEST(PropRows, EachClassShowsTheCommonRowsThenItsOwn) {
  const std::vector<std::string> common{"ClassName", "ID", "IFCNr", "ModulAdr", "Bezeichnung"};
  // Appends a class's own rows to a copy of the five common ones; for example, with({"PortNr"})
  // gives six names ending in "PortNr".
  auto with = [&](std::vector<std::string> own) {
    std::vector<std::string> all = common;
    all.insert(all.end(), own.begin(), own.end());
    return all;
  };
  const struct {
    const char* cls;
    std::vector<std::string> names;
  } cases[] = {
      {"TGLMStaticText", common},
      {"TGLMLabel", with({"FRNr", "GANr"})},
      {"TGLMRegler", with({"FRNr", "GANr"})},
      {"TGLMLS", with({"LSNr", "GANr"})},
      {"TGLMRelBtn", with({"PortNr", "GANr", "WENr", "ZWNr"})},
      {"TGLMEkuBtn", with({"PortNr"})},
      {"TGLMButton", with({"PortNr"})},
  };
  // One list creates all seven controls, and each control gets fresh rows through SetComponent, so
  // no rows carry over from the previous class.
  TGLMCompList list;
  for (const auto& c : cases) {
    TGLMCompBaseItem* control = list.CreateByClassName({10, 20}, c.cls);
    TGLMSTPropList rows;
    rows.SetComponent(control);
    EXPECT_EQ(RowNames(rows), c.names) << c.cls;
    EXPECT_EQ(rows.Component, control);
    // Row 0 holds the class name as its value, the same string that was passed to
    // CreateByClassName.
    EXPECT_EQ(rows[0].Value, c.cls);
    // Only ClassName and ID are fixed.
    for (std::size_t i = 0; i < rows.Count(); ++i) EXPECT_EQ(rows[i].Editable, i >= 2) << c.cls << " " << i;
  }
}

TEST(PropRows, ValuesShowTheControlsFields) {
  TGLMCompList list;
  // The fields are set before SetComponent because the rows copy the control's values when they
  // are filled, not later.
  auto* button = static_cast<TGLMRelBtn*>(list.CreateByClassName({0, 0}, "TGLMRelBtn"));
  button->WENr = 3;
  button->ZWNr = 7;
  button->Nr = 12;
  TGLMSTPropList rows;
  rows.SetComponent(button);
  EXPECT_EQ(rows.Find("ID")->Value, "1001");
  EXPECT_EQ(rows.Find("ModulAdr")->Value, "$30");
  EXPECT_EQ(rows.Find("Bezeichnung")->Value, "WEm-nn-k");
  EXPECT_EQ(rows.Find("PortNr")->Value, "12");
  EXPECT_EQ(rows.Find("WENr")->Value, "3");
  EXPECT_EQ(rows.Find("ZWNr")->Value, "7");
  EXPECT_EQ(rows.Find("ModulAdr")->Kind, kPropInteger);
  EXPECT_EQ(rows.Find("Bezeichnung")->MaxLen, 64);

  // Every editable row is taken back on each apply: an edit of one keeps the others' values.
  rows.SetValue(4, "Weiche 1", nullptr);
  // ApplyOwnProps reads WENr and ZWNr back from their untouched rows, "3" and "7", so those fields
  // keep their values while only Bezeichnung changes.
  ASSERT_TRUE(button->ApplyBaseProps(&rows));
  button->ApplyOwnProps(rows);
  EXPECT_EQ(button->Text, "Weiche 1");
  EXPECT_EQ(button->ZWNr, 7);
  EXPECT_EQ(button->WENr, 3);
  EXPECT_EQ(button->ModulAdr, 48);
  EXPECT_FALSE(button->ApplyBaseProps(nullptr));

  // A new control replaces the rows; the first keeps its values.
  TGLMCompBaseItem* label = list.CreateByClassName({0, 0}, "TGLMLabel");
  // Filling the rows from another control replaces every row; the button keeps the text it was
  // given earlier.
  rows.SetComponent(label);
  EXPECT_EQ(rows.Find("Bezeichnung")->Value, "GAm-nn-k");
  EXPECT_EQ(button->Text, "Weiche 1");
  rows.SetComponent(nullptr);
  EXPECT_EQ(rows.Count(), 0u);
  EXPECT_EQ(rows.Component, nullptr);
}

// When a value is taken, SetValue returns true and the row holds the text as typed; when it is
// refused, the row keeps its earlier value. For example, "$31" is 49 and fits, while "256" goes
// past 255 for ModulAdr. A GANr refusal is silent.
TEST(PropRows, TypedValuesAreTakenOrRefused) {
  const struct {
    const char* row;
    const char* text;
    bool taken;
    bool message;   // a refusal the user is told about
  } cases[] = {
      {"ModulAdr", "$31", true, false},  {"ModulAdr", "49", true, false},   {"ModulAdr", "255", true, false},
      {"ModulAdr", "256", false, true},  {"ModulAdr", "-1", false, true},   {"ModulAdr", "abc", false, true},
      {"IFCNr", "$100", false, true},    {"IFCNr", "", false, true},        {"FRNr", "0", true, false},
      {"FRNr", "300", false, true},      {"GANr", "-1", false, false},      {"GANr", "abc", false, false},
      {"GANr", "1000", true, false},     {"GANr", "$-5", false, false},     {"GANr", "99999999999", false, false},
      {"Bezeichnung", "a;b", false, true}, {"Bezeichnung", "x\ny", false, true}, {"Bezeichnung", "", true, false},
  };
  TGLMCompList list;
  TGLMCompBaseItem* label = list.CreateByClassName({0, 0}, "TGLMLabel");
  for (const auto& c : cases) {
    // Fresh rows for each case keep a value taken in one case from becoming the "before" value of
    // the next.
    TGLMSTPropList rows;
    rows.SetComponent(label);
    std::size_t index = 0;
    while (rows[index].Name != c.row) ++index;
    const std::string before = rows[index].Value;
    std::string refusal;
    EXPECT_EQ(rows.SetValue(index, c.text, &refusal), c.taken) << c.row << " " << c.text;
    EXPECT_EQ(rows[index].Value, c.taken ? std::string(c.text) : before) << c.row << " " << c.text;
    EXPECT_EQ(!refusal.empty(), c.message) << c.row << " " << c.text << ": " << refusal;
  }
}

TEST(PropRows, AcceptedTextReachesTheControlAsTyped) {
  TGLMCompList list;
  TGLMCompBaseItem* label = list.CreateByClassName({0, 0}, "TGLMLabel");
  TGLMSTPropList rows;
  rows.SetComponent(label);
  // 100 characters are accepted although the row declares MaxLen 64, and they reach Text
  // unchanged.
  const std::string long_name(100, 'x');  // longer than the declared 64
  ASSERT_TRUE(rows.SetValue(4, long_name, nullptr));
  ASSERT_TRUE(rows.SetValue(3, "$31", nullptr));
  // ApplyBaseProps turns "$31" into 49, but the row still shows the typed text.
  label->ApplyBaseProps(&rows);
  EXPECT_EQ(label->Text, long_name);
  EXPECT_EQ(label->ModulAdr, 49);
  EXPECT_EQ(rows[3].Value, "$31");  // shown as typed until the rows are filled again
  // Rows filled by someone else with out-of-range values do not reach the bus fields.
  rows[2].Value = "300";
  // Writing Value directly skips SetValue's checks; the apply calls below still leave IFCNr and
  // the label's Nr at 0.
  rows.Find("FRNr")->Value = "-4";
  label->ApplyBaseProps(&rows);
  label->ApplyOwnProps(rows);
  EXPECT_EQ(label->IFCNr, 0);
  EXPECT_EQ(label->Nr, 0);
}

}  // namespace
}  // namespace travon
