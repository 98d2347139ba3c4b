// The layout editor's main window: first start, raster box, column and row fields, layers,
// "Neu" and the property window.
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolBar>
#include <QToolTip>
#include <QTableWidget>
#include <filesystem>

#include "core/gui/qt_dialogs.h"
#include "tests/layout/editor_fixture.h"
#include "tests/support/modal_user.h"
#include "tests/support/window_owner.h"

namespace travon::test {
namespace {

QRgb Rgb(std::int32_t tcolor) { return qRgb(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF) & 0xFFFFFF; }
QRgb Pixel(const TfrmGleisMatrix& w, int x, int y) { return w.Picture().pixel(x, y) & 0xFFFFFF; }

using MainWindow = EditorTest;



TEST_F(MainWindow, FirstStartInAnEmptyFolderCreatesAndShowsModell1) {
  EXPECT_TRUE(std::filesystem::exists(ModelFolder() + "/Modell1.INI"));
  EXPECT_EQ(window->ModelName, "Modell1");
  EXPECT_EQ(window->ModelPath, ModelFolder());
  EXPECT_EQ(window->ModelCaption, "Modell1");
  EXPECT_EQ(window->Picture().size(), QSize(3840, 960));
  EXPECT_EQ(window->cboRaster->currentText(), "32");
  // Silver grid on every cell's left and top border, green between.
  EXPECT_EQ(Pixel(*window, 0, 5), Rgb(0xC0C0C0));
  EXPECT_EQ(Pixel(*window, 64, 5), Rgb(0xC0C0C0));
  EXPECT_EQ(Pixel(*window, 5, 5), Rgb(0x00FF00));
  EXPECT_EQ(window->StatusPanels[2]->text().toStdString(), "Modell1 on " + ModelFolder());
  EXPECT_EQ(window->windowTitle().toStdString(), "TravonLayout.exe: 1.2.2.0 (07.10.2015 22:00:00) ");
  EXPECT_TRUE(dialogs.script.messages.empty());
}

TEST_F(MainWindow, ProgramFolderWithoutModelFolderReportsAndLoadsNothing) {
  // The default model's folder cannot be made below a file.
  folder.Write("blocker", "");
  window = std::make_unique<TfrmGleisMatrix>(folder / "blocker");
  window->SetScreenWidth(1280);
  window->show();
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  EXPECT_TRUE(dialogs.script.messages[0].starts_with("cQuarnel.CreateModellFiles: "));
  EXPECT_EQ(window->Picture().size(), QSize(3840, 960));
  EXPECT_TRUE(window->StatusPanels[2]->text().isEmpty());
}

TEST_F(MainWindow, ColumnAndRowFieldsAcceptFourScreenWidthsAndRefuseTheRest) {
  const struct {
    bool cols;
    const char* text;
    int expected;        // Cols or Rows afterwards
    const char* shown;   // the field's text afterwards
  } cases[] = {
      {true, "160", 160, "160"}, {true, "161", 160, "160"}, {true, "9", 160, "160"},
      {true, "abc", 160, "160"}, {true, "$20", 32, "$20"},  {true, "10", 10, "10"},
      {false, "160", 160, "160"}, {false, "161", 160, "160"}, {false, "2", 160, "160"}, {false, "3", 3, "3"},
  };
  for (const auto& c : cases) {
    QLineEdit* field = c.cols ? window->edRastCols : window->edRastRows;
    EnterField(field, c.text);
    EXPECT_EQ(c.cols ? window->Matrix.Cols : window->Matrix.Rows, c.expected) << c.text;
    EXPECT_EQ(field->text().toStdString(), c.shown) << c.text;
  }
  EXPECT_EQ(window->Picture().size(), QSize(10 * 32, 3 * 32));
}

TEST_F(MainWindow, RasterBoxSetsTheCellSizeWithinTheBounds) {
  EnterField(window->edRastCols, "100");
  ChooseRaster("48");
  EXPECT_EQ(window->Matrix.Width, 48);
  window->cboRaster->setCurrentIndex(0);  // "Kein Raster"
  EXPECT_EQ(window->Matrix.Width, 48);
  EXPECT_EQ(window->Picture().size(), QSize(100 * 48, 30 * 48));
  EXPECT_EQ(Pixel(*window, 0, 5), Rgb(0x00FF00));  // no grid lines
  ChooseRaster("16");
  EXPECT_EQ(window->Matrix.Width, 16);
  EXPECT_EQ(Pixel(*window, 16, 5), Rgb(0xC0C0C0));
  // 100 columns of 56 pixels are wider than four screens of 1280: the screen bounds the columns
  // as they are entered, not a later cell size.
  ChooseRaster("56");
  EXPECT_EQ(window->Matrix.Width, 56);
  EXPECT_EQ(window->cboRaster->currentText(), "56");
  ChooseRaster("40");
  EXPECT_EQ(window->Matrix.Width, 40);
}

// Picks an entry of the raster box as a user does: Alt+Down opens its list, a click takes the entry.
void PickRaster(QComboBox* box, const QString& text) {
  const int row = box->findText(text);
  ASSERT_GE(row, 0) << text.toStdString();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
  QAbstractItemView* list = box->view();
  ASSERT_TRUE(list->isVisible());
  const QModelIndex entry = box->model()->index(row, 0);
  list->scrollTo(entry);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(entry).center());
  ASSERT_FALSE(list->isVisible());
}

TEST_F(MainWindow, CellSizeIsNotBoundByTheScreenOnlyByTheMemoryAndARefusalIsReported) {
  // 120 columns of 48 or 96 pixels are wider than four screens of 1280: both are taken.
  ASSERT_NO_FATAL_FAILURE(PickRaster(window->cboRaster, "48"));
  EXPECT_EQ(window->Matrix.Width, 48);
  ASSERT_NO_FATAL_FAILURE(PickRaster(window->cboRaster, "96"));
  EXPECT_EQ(window->Matrix.Width, 96);
  EXPECT_EQ(window->Picture().size(), QSize(120 * 96, 30 * 96));
  EXPECT_TRUE(dialogs.script.messages.empty());

  // 120 x 100 cells, entered at 16 pixels: 96 would give 11520 x 9600 pixels, more than
  // 100 million. It is refused with a report, 16 stays; a smaller size is taken.
  ASSERT_NO_FATAL_FAILURE(PickRaster(window->cboRaster, "16"));
  EnterField(window->edRastRows, "100");
  ASSERT_EQ(window->Matrix.Rows, 100);
  ASSERT_NO_FATAL_FAILURE(PickRaster(window->cboRaster, "96"));
  EXPECT_EQ(window->Matrix.Width, 16);
  EXPECT_EQ(window->cboRaster->currentText(), "16");
  EXPECT_EQ(window->Picture().size(), QSize(120 * 16, 100 * 16));
  ASSERT_EQ(dialogs.script.messages.size(), 1u);
  // The numbers grouped as a German reader reads them, whatever the locale.
  EXPECT_EQ(dialogs.script.messages[0],
            "Rastergröße 96 abgelehnt: 120 × 100 Zellen ergäben ein Bild von 11.520 × 9.600 = 110.592.000 Pixel, "
            "mehr als 100.000.000 Pixel. Die Rastergröße bleibt 16.");
  ASSERT_NO_FATAL_FAILURE(PickRaster(window->cboRaster, "40"));
  EXPECT_EQ(window->Matrix.Width, 40);
  EXPECT_EQ(dialogs.script.messages.size(), 1u);
}

TEST_F(MainWindow, PictureTallerThanTheScreenAllowsStillChangesThatDoNotGrowIt) {
  // 50 rows of 32 pixels (1600), drawn for a screen of 640 pixels; this one has 320 (bound 1280).
  EnterField(window->edRastCols, "20");
  window->SetScreenWidth(640);
  EnterField(window->edRastRows, "50");
  ASSERT_EQ(window->Matrix.Rows, 50);
  window->SetScreenWidth(320);
  EnterField(window->edRastCols, "30");
  EXPECT_EQ(window->Matrix.Cols, 30);
  EnterField(window->edRastRows, "41");
  EXPECT_EQ(window->Matrix.Rows, 50);
  EnterField(window->edRastRows, "40");
  EXPECT_EQ(window->Matrix.Rows, 40);
  ChooseRaster("40");  // 40 rows of 40 pixels: taller than four screens, which bound no cell size
  EXPECT_EQ(window->Matrix.Width, 40);
  window->SetScreenWidth(640);
  EnterField(window->edRastRows, "50");
  window->SetScreenWidth(320);
  ChooseRaster("24");  // smaller, though still taller than four screens
  EXPECT_EQ(window->Matrix.Width, 24);
  EXPECT_EQ(window->Picture().size(), QSize(30 * 24, 50 * 24));
}

TEST_F(MainWindow, LayerSwitchSwapsToolsAndClosesThePropertyWindow) {
  Tool(window->tbtnNewGG);
  Click(40, 40);
  ASSERT_EQ(window->CellCursor.X, 40);
  SetLayer(1);
  EXPECT_TRUE(window->tbtnSele->isChecked());
  EXPECT_EQ(window->CellCursor.X, -1);
  for (QAction* a : {window->tbtnNewGG, window->tbtnEL, window->tbtnLL, window->tbtnTrenner})
    EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
  for (QAction* a : {window->tbtnGLLabel, window->tbtnRegler, window->tbtnCBOLS, window->tbtnWeicheBtn,
                     window->tbtnEKU, window->tbtnButtonON, window->tbtnSTProps, window->tbtnStaticText,
                     window->tbtnSele, window->tbtnDEL})
    EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
  EXPECT_FALSE(window->tbtnSelRect->isVisible());

  Tool(window->tbtnGLLabel);
  Click(100, 40);
  Click(105, 45, Qt::RightButton);
  EXPECT_TRUE(window->PropsWindow->isVisible());
  SetLayer(0);
  EXPECT_FALSE(window->PropsWindow->isVisible());
  EXPECT_TRUE(window->tbtnNewGG->isVisible());
  EXPECT_FALSE(window->tbtnGLLabel->isVisible());
}

TEST_F(MainWindow, PropertyWindowEditsTheControlAndForgetsItWhenRemoved) {
  SetLayer(1);
  Tool(window->tbtnGLLabel);
  Click(100, 40);
  Tool(window->tbtnSTProps);
  Click(110, 45);
  TfrmGLMSTProps& props = *window->PropsWindow;
  ASSERT_TRUE(props.isVisible());
  EXPECT_EQ(props.windowTitle(), "Eigenschaften Steuerelement");
  ASSERT_EQ(props.VST1->rowCount(), 7);
  EXPECT_EQ(props.VST1->item(3, 0)->text(), "ModulAdr");
  EXPECT_EQ(props.VST1->item(3, 1)->text(), "$20");
  EXPECT_FALSE(props.VST1->item(1, 1)->flags() & Qt::ItemIsEditable);  // ID
  TGLMCompBaseItem* label = props.Component();
  ASSERT_NE(label, nullptr);

  const QImage before = window->Picture().copy();
  props.VST1->item(3, 1)->setText("$31");  // as an edit of the cell ends
  EXPECT_EQ(label->ModulAdr, 49);
  EXPECT_EQ(props.VST1->item(3, 1)->text(), "$31");
  props.VST1->item(4, 1)->setText("Bahnhof");
  EXPECT_EQ(label->Text, "Bahnhof");
  EXPECT_NE(window->Picture(), before);  // drawn again with its new text

  for (const char* refused : {"256", "-1", "abc"}) {
    props.VST1->item(2, 1)->setText(refused);
    EXPECT_EQ(label->IFCNr, 0) << refused;
    EXPECT_EQ(props.VST1->item(2, 1)->text(), "0") << refused;
  }
  EXPECT_EQ(dialogs.script.messages.size(), 3u);

  // The delete tool closes the window; removing the control drops its rows.
  window->tbtnDEL->trigger();
  EXPECT_FALSE(props.isVisible());
  Click(110, 45);
  EXPECT_EQ(window->Matrix.Comps.Count(), 0u);
  EXPECT_EQ(props.Component(), nullptr);
  EXPECT_EQ(props.VST1->rowCount(), 0);
}

// The property window is in front of the editor's own windows only; the save dialog and its
// question, opened while it is open, are dialogs of the main window and of the save dialog.
TEST_F(MainWindow, PropertyWindowStaysInFrontOfTheEditorOnlyAndItsDialogsComeAboveIt) {
  PlaceControlAndOpenProperties(window->tbtnGLLabel);
  TfrmGLMSTProps& props = *window->PropsWindow;
  ASSERT_TRUE(props.isVisible());
  EXPECT_EQ(testing::OwnerProblem(&props, window.get()), "");
  EXPECT_EQ(props.windowType(), Qt::Tool);
  EXPECT_FALSE(props.windowFlags() & Qt::WindowStaysOnTopHint) << "above every window of the desktop";
  EXPECT_FALSE(props.windowHandle()->flags() & Qt::WindowStaysOnTopHint);

  dialogs.script.inputs.push_back(folder / "Anlage.INI");
  window->tbtnSave->trigger();
  ASSERT_TRUE(std::filesystem::exists(folder / "Anlage.INI"));

  const auto installed = InstallQtDialogs();
  testing::ModalUser user;
  user.names = {"Anlage", std::nullopt};
  user.answers = {QMessageBox::No};
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::mouseClick(window->ToolBar1->widgetForAction(window->tbtnSave), Qt::LeftButton);
  ASSERT_EQ(user.dialog_owners.size(), 1u);
  ASSERT_EQ(user.box_owners.size(), 1u);
  EXPECT_EQ(user.dialog_owners[0], window.get());
  EXPECT_NE(user.box_owners[0], window.get());
  EXPECT_EQ(user.box_owner_classes[0], "QFileDialog") << "the question is one of the save dialog";
  EXPECT_FALSE(user.box_min_max[0]);
}

TEST_F(MainWindow, ToolButtonsShowTheirHintsExceptTheFreeText) {
  // The hint a user sees when the mouse rests on the button; a tool without a hint leaves the
  // tip shown before it as it was.
  const QString before = QString::fromUtf8("(vorher)");
  auto shown = [&](QAction* tool) {
    QWidget* button = window->ToolBar1->widgetForAction(tool);
    EXPECT_NE(button, nullptr) << tool->objectName().toStdString();
    if (!button) return std::string();
    const QPoint at = button->mapToGlobal(QPoint(2, 2));
    QToolTip::showText(at, before, button);
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), at);
    QApplication::sendEvent(button, &event);
    return QToolTip::text() == before ? std::string() : QToolTip::text().toStdString();
  };
  const std::pair<QAction*, const char*> track[] = {
      {window->tbtnNewK45N, ""},
      {window->tbtnCloseForm, "Tschüß!"},
      {window->tbtnNewMatrix, "Neu"},
      {window->tbtnLoad, "Laden von Datei"},
      {window->tbtnSave, "Speichern nach Datei"},
      {window->tbtnSele, "Auswahl Spalte, Zeile"},
      {window->tbtnNewGG, "Gleis Gerade"},
      {window->tbtnEL, "Gleis, Fortsetzung per Luftlinie"},
      {window->tbtnLL, "Luftlinie"},
      {window->tbtnTrenner, "Gleis-Trenner"},
      {window->tbtnDEL, "Hau wech den Sch..."},
  };
  for (const auto& [tool, hint] : track) EXPECT_EQ(shown(tool), hint) << hint;
  SetLayer(1);
  const std::pair<QAction*, const char*> control[] = {
      {window->tbtnStaticText, ""},
      {window->tbtnSTProps, "Eigenschaften Steuerelement bearbeiten"},
      {window->tbtnGLLabel, "Bezeichner Gleisabschnitt, Besetztmelder"},
      {window->tbtnButtonON, "Taste für Licht etc."},
  };
  for (const auto& [tool, hint] : control) EXPECT_EQ(shown(tool), hint) << hint;
  QToolTip::hideText();
}

TEST_F(MainWindow, PropertyWindowShowsTheNineRowsOfATurnoutButtonWhole) {
  PlaceControlAndOpenProperties(window->tbtnWeicheBtn);
  TfrmGLMSTProps& props = *window->PropsWindow;
  ASSERT_TRUE(props.isVisible());
  EXPECT_EQ(props.size(), QSize(271, 260));
  props.VST1->item(4, 1)->setText("Weiche 12 an der Einfahrt des Bahnhofs, Gleis 3");
  ASSERT_EQ(props.VST1->rowCount(), 9);
  const QRect last = props.VST1->visualItemRect(props.VST1->item(8, 1));
  EXPECT_LE(last.bottom(), props.VST1->viewport()->height()) << "ZWNr is cut off";
}

TEST_F(MainWindow, PictureStaysCleanWhenASelectedControlIsEditedOrTheRasterChanges) {
  SetLayer(1);
  Tool(window->tbtnStaticText);
  Click(100, 40);
  Tool(window->tbtnGLLabel);
  Click(100, 100);
  // The picture as a fresh redraw paints it with nothing selected.
  auto clean = [&] {
    EXPECT_EQ(window->Matrix.Comps.Selected, nullptr);
    const QImage shown = window->Picture().copy();
    window->Redraw();
    return shown == window->Picture();
  };
  ASSERT_TRUE(clean());

  // A shorter text for the free text, edited while its frame shows; then a click on empty space.
  Click(110, 45, Qt::RightButton);
  ASSERT_EQ(window->PropsWindow->Component(), &window->Matrix.Comps[0]);
  window->PropsWindow->VST1->item(4, 1)->setText("AB");
  EXPECT_EQ(window->Matrix.Comps[0].Text, "AB");
  Click(600, 300);
  EXPECT_TRUE(clean());

  // The label selected, then the cell size changed; the next click takes its frame away.
  Click(110, 105);
  ASSERT_EQ(window->Matrix.Comps.Selected, &window->Matrix.Comps[1]);
  ChooseRaster("16");
  Click(600, 300);
  EXPECT_TRUE(clean());
}

TEST_F(MainWindow, NewEmptiesTheLayoutAndKeepsTheModel) {
  Tool(window->tbtnNewGG);
  Click(40, 40);
  PlaceControlAndOpenProperties(window->tbtnGLLabel);
  window->tbtnNewMatrix->trigger();
  EXPECT_EQ(window->Matrix.Count(), 0u);
  EXPECT_EQ(window->Matrix.Comps.Count(), 0u);
  EXPECT_FALSE(window->PropsWindow->isVisible());
  EXPECT_EQ(window->PropsWindow->Component(), nullptr);
  EXPECT_EQ(window->ModelName, "Modell1");
}

}  // namespace
}  // namespace travon::test
