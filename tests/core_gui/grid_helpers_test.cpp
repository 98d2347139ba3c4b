/*
 * Tests the grid helpers on a QTableWidget: adding, inserting, deleting, swapping and clearing
 * rows, and the pointers that cells carry. The fixture builds a three-column grid with one fixed
 * title row. Data rows follow, with lines "aN", "bN" and "cN" filling the columns and a pointer to
 * objects[N] on the first cell. Row joins a row's three texts with "|", so one string compares a
 * whole row. Each test reads back both texts and objects, because every operation must keep a
 * row's texts and its objects together.
 */
#include "core/gui/grid_helpers.h"

#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace travon {
namespace {

// A grid of three columns with one fixed (title) row and rows "aN|bN|cN" carrying objects[N].
class GridTest : public ::testing::Test {
 protected:
  // Row 0 is made fixed before any data row is added, so data rows start at index 1; dataRows must
  // stay at most 8, the size of objects.
  void Fill(int dataRows) {
    grid.setColumnCount(3);
    grid.setRowCount(1);
    SetGridFixed(&grid, 1, 0);
    SetGridCell(&grid, 0, 0, "A");
    SetGridCell(&grid, 1, 0, "B");
    SetGridCell(&grid, 2, 0, "C");
    for (int i = 0; i < dataRows; ++i) {
      const std::string n = std::to_string(i);
      // The lines split on CRLF into the three columns, and the object lands on column 0, where
      // the tests look for it.
      GridAddRow(&grid, "a" + n + "\r\nb" + n + "\r\nc" + n, &objects[i]);
    }
  }
  std::string Row(int row) const {
    return GridCell(&grid, 0, row) + "|" + GridCell(&grid, 1, row) + "|" + GridCell(&grid, 2, row);
  }

  QTableWidget grid;
  // Only the addresses matter, as distinct markers; the values are never read.
  int objects[8] = {};
};

TEST_F(GridTest, AddRowFillsColumnsFromLinesAndAttachesObject) {
  grid.setColumnCount(3);
  // With no fixed row the first row added is 0, and a trailing CRLF adds no further cell.
  EXPECT_EQ(GridAddRow(&grid, "x\r\ny\r\nz\r\n", &objects[0]), 0);
  EXPECT_EQ(GridAddRow(&grid, "only", &objects[1]), 1);
  EXPECT_EQ(GridAddRow(&grid, "1\n2\n3\n4", nullptr), 2);  // lines beyond the columns are dropped
  EXPECT_EQ(Row(0), "x|y|z");
  EXPECT_EQ(Row(1), "only||");
  EXPECT_EQ(Row(2), "1|2|3");
  EXPECT_EQ(GridObject(&grid, 0, 0), &objects[0]);
  EXPECT_EQ(GridObject(&grid, 0, 1), &objects[1]);
  // The object is attached only to column 0; the other cells of the row carry none.
  EXPECT_EQ(GridObject(&grid, 1, 1), nullptr);
  EXPECT_EQ(GridObject(&grid, 0, 2), nullptr);
}

TEST_F(GridTest, DeleteMiddleRowMovesFollowingRowsWithTheirObjects) {
  Fill(3);
  // The returned row is the one to select, here the row that moved up into the deleted place.
  EXPECT_EQ(GridDeleteRow(&grid, 2), 2);
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(Row(1), "a0|b0|c0");
  EXPECT_EQ(Row(2), "a2|b2|c2");
  EXPECT_EQ(GridObject(&grid, 0, 1), &objects[0]);
  EXPECT_EQ(GridObject(&grid, 0, 2), &objects[2]);
  // Deleting the last row selects the one before it.
  EXPECT_EQ(GridDeleteRow(&grid, 2), 1);
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(Row(1), "a0|b0|c0");
}

// A grid is never left without a data row: deleting the only one empties it and drops its object.
// The fixed row, rows past the end, negative rows and a null grid all give -1.
TEST_F(GridTest, DeleteKeepsOneEmptiedDataRowAndRefusesFixedOrMissingRows) {
  Fill(1);
  EXPECT_EQ(GridDeleteRow(&grid, 0), -1);
  EXPECT_EQ(GridDeleteRow(&grid, 2), -1);
  EXPECT_EQ(GridDeleteRow(&grid, -1), -1);
  EXPECT_EQ(GridDeleteRow(&grid, 1), 1);
  ASSERT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(Row(0), "A|B|C");
  EXPECT_EQ(Row(1), "||");
  EXPECT_EQ(GridObject(&grid, 0, 1), nullptr);
  EXPECT_EQ(GridDeleteRow(nullptr, 1), -1);
}

TEST_F(GridTest, InsertRowMovesRowsDownOrAppendsOutsideTheRows) {
  Fill(2);
  EXPECT_EQ(GridInsertRow(&grid, 1, "n\r\nm", &objects[5]), 1);
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(Row(1), "n|m|");
  EXPECT_EQ(Row(2), "a0|b0|c0");
  EXPECT_EQ(Row(3), "a1|b1|c1");
  EXPECT_EQ(GridObject(&grid, 0, 1), &objects[5]);
  EXPECT_EQ(GridObject(&grid, 0, 2), &objects[0]);
  // An index at or past rowCount, or a negative one, appends: the rows land at 4 and then 5.
  EXPECT_EQ(GridInsertRow(&grid, grid.rowCount(), "end", &objects[6]), 4);
  EXPECT_EQ(GridInsertRow(&grid, -3, "neg", nullptr), 5);
  EXPECT_EQ(Row(4), "end||");
  EXPECT_EQ(GridObject(&grid, 0, 4), &objects[6]);
}

TEST_F(GridTest, SwapRowsExchangesTextsAndObjectsOfValidDifferentRows) {
  Fill(3);
  // A second object on column 2 shows that objects of every column travel with the swap, not only
  // column 0's.
  SetGridObject(&grid, 2, 3, &objects[7]);
  GridSwapRows(&grid, 1, 3);
  EXPECT_EQ(Row(1), "a2|b2|c2");
  EXPECT_EQ(Row(3), "a0|b0|c0");
  EXPECT_EQ(GridObject(&grid, 0, 1), &objects[2]);
  EXPECT_EQ(GridObject(&grid, 2, 1), &objects[7]);
  EXPECT_EQ(GridObject(&grid, 0, 3), &objects[0]);
  EXPECT_EQ(GridObject(&grid, 2, 3), nullptr);
  // The same row twice, a negative row and row 4 (one past the last) must each leave the grid as
  // it was.
  for (auto [a, b] : std::vector<std::pair<int, int>>{{2, 2}, {-1, 2}, {2, 4}}) {
    GridSwapRows(&grid, a, b);
    EXPECT_EQ(Row(2), "a1|b1|c1");
  }
}

TEST_F(GridTest, ClearKeepsObjectsAndFixedRowsUnlessAsked) {
  Fill(2);
  // Without the flag, only the texts of non-fixed rows are cleared and objects stay; with it, the
  // title row is cleared as well.
  GridClear(&grid, false);
  EXPECT_EQ(Row(0), "A|B|C");
  EXPECT_EQ(Row(1), "||");
  EXPECT_EQ(Row(2), "||");
  EXPECT_EQ(GridObject(&grid, 0, 2), &objects[1]);
  GridClear(&grid, true);
  EXPECT_EQ(Row(0), "||");
}

TEST_F(GridTest, ClearRowTakesColumnRangeWithDefaults) {
  Fill(1);
  // Adds one fixed column, so the defaults below start at column 1.
  SetGridFixed(&grid, 1, 1);
  GridClearRow(&grid, 1, -1, -1);  // from the first non-fixed column to the last
  EXPECT_EQ(Row(1), "a0||");
  EXPECT_EQ(GridObject(&grid, 0, 1), &objects[0]);
  GridClearRow(&grid, 1, 2, 1);  // last before first: nothing
  EXPECT_EQ(Row(1), "a0||");
  // Clearing column 0 also drops the object attached there.
  GridClearRow(&grid, 1, 0, 0);
  EXPECT_EQ(Row(1), "||");
  EXPECT_EQ(GridObject(&grid, 0, 1), nullptr);
  GridClearRow(&grid, 7, 0, -1);  // no such row: nothing
}

}  // namespace
}  // namespace travon
