// A model drawn and saved by the layout editor opens in the control program: every control of
// the layout becomes its live control at its place, with the bus address code in its hint.
#include <QPointer>
#include <QTableWidget>
#include <QWidget>
#include <map>

#include "control/gui/quarnel.h"
#include "tests/layout/editor_fixture.h"

namespace travon::test {
namespace {

using ModelExchange = EditorTest;

TEST_F(ModelExchange, ModelSavedByTheEditorLoadsInTheControlProgram) {
  SetLayer(1);
  struct Placed {
    QAction* tool;
    int x, y;
    const char* hint;  // bus address code after the edits below
  };
  const Placed placed[] = {
      {window->tbtnGLLabel, 40, 60, "GBM012003"},   {window->tbtnRegler, 200, 200, "FR002000"},
      {window->tbtnCBOLS, 420, 200, "LS002000"},     {window->tbtnWeicheBtn, 500, 100, "WA003003"},
      {window->tbtnEKU, 560, 100, "WA003003"},       {window->tbtnButtonON, 640, 100, "LA0030FF"},
      {window->tbtnStaticText, 700, 330, ""},
  };
  for (const Placed& p : placed) {
    Tool(p.tool);
    Click(p.x, p.y);
  }
  // Addresses set in the property window, as an operator does.
  auto edit = [&](int x, int y, const char* row, const char* value) {
    Tool(window->tbtnSTProps);
    Click(x + 2, y + 2);
    TfrmGLMSTProps& props = *window->PropsWindow;
    for (int r = 0; r < props.VST1->rowCount(); ++r)
      if (props.VST1->item(r, 0)->text() == row) props.VST1->item(r, 1)->setText(value);
  };
  edit(40, 60, "IFCNr", "1");
  edit(40, 60, "FRNr", "3");
  edit(40, 60, "GANr", "7");
  edit(500, 100, "PortNr", "3");
  edit(560, 100, "PortNr", "3");
  edit(640, 100, "PortNr", "$FF");
  edit(640, 100, "Bezeichnung", "Licht");
  ASSERT_TRUE(dialogs.script.messages.empty());
  dialogs.script.inputs.push_back(ModelFolder() + "/Modell1.INI");
  dialogs.script.answers.push_back(MsgResult::Yes);  // the default model is there
  window->tbtnSave->trigger();
  ASSERT_TRUE(dialogs.script.messages.empty());
  ASSERT_TRUE(dialogs.script.answers.empty());

  TfrmQuarnel main_window;
  main_window.ShutdownPause = std::chrono::milliseconds(0);
  main_window.DestroyPause = std::chrono::milliseconds(0);
  main_window.LoadModell(ModelFolder() + "/Modell1.INI");
  std::map<std::string, QWidget*> by_hint;
  std::vector<QPointer<QWidget>> controls = main_window.LayoutControls();
  ASSERT_EQ(controls.size(), 7u);
  for (const Placed& p : placed) {
    const auto found = std::find_if(controls.begin(), controls.end(), [&](const QPointer<QWidget>& w) {
      return w && w->pos() == QPoint(p.x, p.y);
    });
    ASSERT_NE(found, controls.end()) << p.hint;
    EXPECT_EQ((*found)->toolTip().toStdString(), p.hint);
  }
  EXPECT_EQ(main_window.PolledControls().size(), 2u);  // the label and the light-barrier selector
}

}  // namespace
}  // namespace travon::test
