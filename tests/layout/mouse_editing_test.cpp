// Mouse editing on the picture: track elements, air lines, separators, deleting, and the
// controls of the control layer.
#include <QLabel>

#include "tests/layout/editor_fixture.h"

namespace travon::test {
namespace {

using MouseEditing = EditorTest;

TEST_F(MouseEditing, ElementIsPlacedOnReleaseAndTurnedByRightClicks) {
  // Nothing is marked yet: a right click turns nothing.
  Click(200, 200, Qt::RightButton);
  Tool(window->tbtnNewGG);
  const QPoint a = CellCentre(2, 3);
  Press(a.x(), a.y());
  EXPECT_EQ(window->Matrix.Count(), 0u);  // placed on release
  Release(a.x(), a.y());
  ASSERT_EQ(window->Matrix.Count(), 1u);
  TGLMItem& straight = window->Matrix[0];
  EXPECT_EQ(straight.Type, 1);
  EXPECT_EQ(straight.Col, 2);
  EXPECT_EQ(straight.Row, 3);
  // Right clicks anywhere turn the element of the marked cell; four bring it back to 0.
  for (int expected : {1, 2, 3, 0}) {
    Click(500, 300, Qt::RightButton);
    EXPECT_EQ(straight.Rotation, expected);
  }
  EXPECT_EQ(window->Matrix.Count(), 2u);  // each right release placed a straight in the clicked cell
  // A curve on the marked straight keeps its rotation and ID.
  Click(500, 300, Qt::RightButton);
  Tool(window->tbtnNewBG);
  Click(a.x(), a.y());
  EXPECT_EQ(straight.Type, 3);
  EXPECT_EQ(straight.Rotation, 1);
  EXPECT_EQ(straight.ID, 1001);
}

TEST_F(MouseEditing, EveryElementToolPlacesItsType) {
  QAction* const tools[] = {window->tbtnNewGG,   window->tbtnNewGE, window->tbtnNewBG, window->tbtnNewBK,
                            window->tbtnNewK90,  window->tbtnNewK45W, window->tbtnNewK45N, window->tbtnNewWL,
                            window->tbtnNewWR,   window->tbtnNewWY, window->tbtnEL};
  for (int type = 1; type <= 11; ++type) {
    Tool(tools[type - 1]);
    EXPECT_EQ(window->TrackToolCode(), type + 1);
    Click(CellCentre(type, 2).x(), CellCentre(type, 2).y());
    ASSERT_EQ(window->Matrix.Count(), static_cast<std::size_t>(type));
    EXPECT_EQ(window->Matrix[type - 1].Type, type);
    EXPECT_EQ(window->Matrix[type - 1].Col, type);
  }
  for (const auto& [tool, code] : {std::pair{window->tbtnLL, 97}, {window->tbtnTrenner, 98}, {window->tbtnDEL, 99},
                                   {window->tbtnSele, 0}}) {
    Tool(tool);
    EXPECT_EQ(window->TrackToolCode(), code);
  }
}

TEST_F(MouseEditing, ReleaseOutsideThePictureChangesNothing) {
  Tool(window->tbtnNewGG);
  Press(40, 40);
  Release(4000, 40);  // beyond the 3840 pixels of the picture
  Release(40, -5);
  EXPECT_EQ(window->Matrix.Count(), 0u);

  // A control dragged out of the picture stays where it was.
  SetLayer(1);
  Tool(window->tbtnGLLabel);
  Click(100, 40);
  Click(105, 45);  // selects
  Press(105, 45);  // presses on the selected control: drag
  Move(200, 100);
  Release(4000, 100);
  EXPECT_EQ(window->Matrix.Comps[0].Rect.Left, 100);
  EXPECT_EQ(window->Matrix.Comps[0].Rect.Top, 40);
  EXPECT_EQ(window->Matrix.Comps.Selected, nullptr);
}

TEST_F(MouseEditing, AirLineJoinsTwoContinuationsOnce) {
  Tool(window->tbtnEL);
  const QPoint a = CellCentre(1, 1), b = CellCentre(6, 2);
  Click(a.x(), a.y());
  Click(b.x(), b.y());
  Tool(window->tbtnLL);
  Click(a.x(), a.y());
  EXPECT_TRUE(window->AirLinePending);
  Move(b.x(), b.y());
  Click(b.x(), b.y());
  EXPECT_FALSE(window->AirLinePending);
  ASSERT_EQ(window->Matrix.LuftLin.Count(), 1u);
  const TGLMLuftLin& line = window->Matrix.LuftLin[0];
  EXPECT_EQ(TPoint(line.Col1, line.Row1), TPoint(1, 1));
  EXPECT_EQ(TPoint(line.Col2, line.Row2), TPoint(6, 2));
  // Drawn in red at once, between the two cell centres.
  EXPECT_EQ(window->Picture().pixel(128, 64) & 0xFFFFFF, 0xFF0000u);

  // A is the end of a line now; a cell without a continuation never may be.
  Click(a.x(), a.y());
  Click(CellCentre(10, 10).x(), CellCentre(10, 10).y());
  EXPECT_EQ(dialogs.script.messages,
            (std::vector<std::string>{"Luftlinie nicht zulässig!", "Luftlinie nicht zulässig!"}));
  EXPECT_EQ(window->Matrix.LuftLin.Count(), 1u);
}

TEST_F(MouseEditing, AirLineInTheMakingEndsByRightClickDoubleClickNewAndLoad) {
  auto place = [&] {
    Tool(window->tbtnEL);
    for (int col : {1, 4}) Click(CellCentre(col, 1).x(), CellCentre(col, 1).y());
    Tool(window->tbtnLL);
  };
  place();
  auto start = [&] {
    Click(CellCentre(1, 1).x(), CellCentre(1, 1).y());
    Move(CellCentre(4, 1).x(), CellCentre(4, 1).y());
    ASSERT_TRUE(window->AirLinePending);
  };
  ASSERT_NO_FATAL_FAILURE(start());
  Click(CellCentre(4, 1).x(), CellCentre(4, 1).y(), Qt::RightButton);
  EXPECT_FALSE(window->AirLinePending);
  EXPECT_EQ(window->AirLineBand.Left, -1);

  ASSERT_NO_FATAL_FAILURE(start());
  window->Image1DblClick();
  EXPECT_FALSE(window->AirLinePending);

  ASSERT_NO_FATAL_FAILURE(start());
  window->tbtnNewMatrix->trigger();
  EXPECT_FALSE(window->AirLinePending);
  EXPECT_EQ(window->AirLineBand.Left, -1);

  place();
  ASSERT_NO_FATAL_FAILURE(start());
  window->LoadModell(ModelFolder() + "/Modell1.INI");
  EXPECT_FALSE(window->AirLinePending);
  EXPECT_EQ(window->Matrix.LuftLin.Count(), 0u);
}

TEST_F(MouseEditing, SeparatorOnlyWhereTheTrackReachesTheEdge) {
  Tool(window->tbtnNewGG);
  Click(CellCentre(2, 3).x(), CellCentre(2, 3).y());
  Tool(window->tbtnTrenner);
  Click(2 * 32 + 2, 3 * 32 + 17);  // near the left edge's midpoint
  ASSERT_EQ(window->Matrix.Trenner.Count(), 1u);
  EXPECT_EQ(window->Matrix.Trenner[0].X, 4);
  EXPECT_EQ(window->Matrix.Trenner[0].Y, 7);
  Click(2 * 32 + 17, 3 * 32 + 2);  // near the top edge's midpoint: a straight does not reach it
  EXPECT_EQ(window->Matrix.Trenner.Count(), 1u);
  // The separator is drawn at once: cyan inside, at its half-cell point (64, 112).
  EXPECT_EQ(window->Picture().pixel(64, 112) & 0xFFFFFF, 0x00FFFFu);
  Click(2 * 32 + 1, 3 * 32 + 15, Qt::RightButton);
  EXPECT_EQ(window->Matrix.Trenner.Count(), 0u);
}

TEST_F(MouseEditing, DeleteToolTakesTheAirLineThenTheElement) {
  Tool(window->tbtnEL);
  for (int col : {1, 5}) Click(CellCentre(col, 1).x(), CellCentre(col, 1).y());
  Tool(window->tbtnLL);
  Click(CellCentre(1, 1).x(), CellCentre(1, 1).y());
  Move(CellCentre(5, 1).x(), CellCentre(5, 1).y());
  Click(CellCentre(5, 1).x(), CellCentre(5, 1).y());
  ASSERT_EQ(window->Matrix.LuftLin.Count(), 1u);
  Tool(window->tbtnDEL);
  Click(CellCentre(5, 1).x(), CellCentre(5, 1).y());
  EXPECT_EQ(window->Matrix.LuftLin.Count(), 0u);
  ASSERT_EQ(window->Matrix.Count(), 1u);
  EXPECT_EQ(window->Matrix[0].Col, 1);
  Click(CellCentre(3, 3).x(), CellCentre(3, 3).y());  // an empty cell: nothing goes
  EXPECT_EQ(window->Matrix.Count(), 1u);
}

TEST_F(MouseEditing, MarksDrawnTwiceLeaveThePictureAsItWas) {
  Tool(window->tbtnNewGG);
  Click(CellCentre(1, 1).x(), CellCentre(1, 1).y());
  window->MoveCellCursor({-1, -1});
  const QImage clean = window->Picture().copy();
  window->MoveCellCursor({50, 50});
  EXPECT_NE(window->Picture(), clean);
  window->MoveCellCursor({-1, -1});
  EXPECT_EQ(window->Picture(), clean);

  window->SetSeparatorMarker({60, 108, 68, 116});
  window->SetAirLineBand({1, 1, 7, 4});
  EXPECT_NE(window->Picture(), clean);
  window->SetSeparatorMarker({-1, -1, -1, -1});
  window->SetAirLineBand({-1, -1, -1, -1});
  EXPECT_EQ(window->Picture(), clean);

  // The separator tool's marker follows the mouse and leaves nothing behind.
  Tool(window->tbtnTrenner);
  Move(100, 100);
  Move(140, 70);
  EXPECT_EQ(window->SeparatorMarker.Left, 144 - 4);  // around the half-cell point (144, 64)
  EXPECT_EQ(window->SeparatorMarker.Top, 64 - 4);
  window->SetSeparatorMarker({-1, -1, -1, -1});
  EXPECT_EQ(window->Picture(), clean);
  EXPECT_EQ(window->StatusPanels[0]->text(), "140 : 70");
  EXPECT_EQ(window->StatusPanels[1]->text(), "4 : 2");
}

TEST_F(MouseEditing, ControlsAreCreatedSelectedDraggedAndDeleted) {
  SetLayer(1);
  Tool(window->tbtnGLLabel);
  Click(100, 40);
  ASSERT_EQ(window->Matrix.Comps.Count(), 1u);
  TGLMCompBaseItem& label = window->Matrix.Comps[0];
  EXPECT_EQ(label.ClassName(), std::string("TGLMLabel"));
  EXPECT_EQ(label.Rect.Left, 100);
  EXPECT_EQ(label.Rect.Top, 40);
  EXPECT_TRUE(window->tbtnSele->isChecked());
  EXPECT_EQ(window->Picture().pixel(101, 41) & 0xFFFFFF, 0xFFFF00u);  // drawn yellow at once

  const QImage unselected = window->Picture().copy();
  Click(150, 50);
  EXPECT_EQ(window->Matrix.Comps.Selected, &label);
  EXPECT_NE(window->Picture(), unselected);  // frame shown
  // Press on the selected control and drag by (30, 10): only the frame moves until the release.
  Press(150, 50);
  EXPECT_TRUE(window->Dragging);
  Move(170, 55);
  Move(180, 60);
  EXPECT_EQ(label.Rect.Left, 130);
  EXPECT_EQ(window->Picture().pixel(101, 41) & 0xFFFFFF, 0xFFFF00u);  // still drawn at the old place
  Release(180, 60);
  EXPECT_FALSE(window->Dragging);
  EXPECT_EQ(label.Rect.Left, 130);
  EXPECT_EQ(label.Rect.Top, 50);
  EXPECT_EQ(label.Rect.Right, 240);
  EXPECT_EQ(window->Matrix.Comps.Selected, nullptr);
  EXPECT_EQ(window->Picture().pixel(131, 51) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_NE(window->Picture().pixel(101, 41) & 0xFFFFFF, 0xFFFF00u);

  // A click on empty space selects nothing; the property tool there opens nothing.
  Click(150, 55);
  Click(600, 600);
  EXPECT_EQ(window->Matrix.Comps.Selected, nullptr);
  Click(600, 600, Qt::RightButton);
  EXPECT_FALSE(window->PropsWindow->isVisible());

  Tool(window->tbtnDEL);
  Click(600, 600);
  EXPECT_EQ(window->Matrix.Comps.Count(), 1u);
  Click(135, 55);
  EXPECT_EQ(window->Matrix.Comps.Count(), 0u);
}

TEST_F(MouseEditing, EveryControlToolCreatesItsClass) {
  SetLayer(1);
  const std::pair<QAction*, const char*> tools[] = {
      {window->tbtnGLLabel, "TGLMLabel"},   {window->tbtnRegler, "TGLMRegler"}, {window->tbtnCBOLS, "TGLMLS"},
      {window->tbtnWeicheBtn, "TGLMRelBtn"}, {window->tbtnEKU, "TGLMEkuBtn"},  {window->tbtnButtonON, "TGLMButton"},
      {window->tbtnStaticText, "TGLMStaticText"},
  };
  int y = 10;
  for (const auto& [tool, cls] : tools) {
    Tool(tool);
    EXPECT_EQ(window->ControlToolCode(), 1002 + (y - 10) / 40) << cls;
    Click(10, y);
    EXPECT_EQ(window->Matrix.Comps.Items.back()->ClassName(), std::string(cls));
    y += 40;
  }
  EXPECT_EQ(window->Matrix.Comps.Count(), 7u);
}

}  // namespace
}  // namespace travon::test
