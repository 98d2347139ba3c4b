#pragma once
// A layout editor window on the offscreen platform, started in a fresh program folder with a
// screen 1280 pixels wide; dialogs answered from a script.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "editor/window/diagram_view.h"
#include "editor/window/main_window.h"
#include "editor/window/props_window.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace travon::test {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // Starts a window (the first activation loads or creates Modell1 in the program folder).
  void Start() {
    window.reset();
    window = std::make_unique<TfrmGleisMatrix>(folder.Path());
    window->SetScreenWidth(1280);
    window->show();
  }
  std::string ModelFolder() const { return folder / "Modell1"; }

  void SetLayer(int index) { window->cboLayer->setCurrentIndex(index); }
  void Tool(QAction* tool) { tool->setChecked(true); }
  // Picks an entry of the raster box as from its list.
  void ChooseRaster(const QString& text) { window->cboRaster->setCurrentIndex(window->cboRaster->findText(text)); }

  QWidget* View() const { return window->Image1; }
  void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(View(), button, Qt::NoModifier, QPoint(x, y));
  }
  void Release(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(View(), button, Qt::NoModifier, QPoint(x, y));
  }
  void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    Press(x, y, button);
    Release(x, y, button);
  }
  void Move(int x, int y) { QTest::mouseMove(View(), QPoint(x, y)); }
  // Places a control of the tool in the control layer and opens its property window (right click).
  void PlaceControlAndOpenProperties(QAction* tool) {
    SetLayer(1);
    Tool(tool);
    Click(100, 40);
    Click(105, 45, Qt::RightButton);
  }
  // The centre of a cell at the start's cell size of 32.
  static QPoint CellCentre(int col, int row) { return QPoint(col * 32 + 16, row * 32 + 16); }

  void EnterField(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  testing::ScopedScriptedDialogs dialogs;
  TempFolder folder;
  std::unique_ptr<TfrmGleisMatrix> window;
};

}  // namespace travon::test
