/*
 * Provides row and cell operations on a QTableWidget whose cells hold a text and an object pointer
 * under GridObjectRole. Items are made only when a text or object is set, and reads of an absent
 * or out-of-range cell give an empty string or null. The fixed row and column counts are dynamic
 * properties of the grid itself, so every function here reads the same values. Adding and
 * inserting first insert an empty row, then fill it from the text's lines, one per column, with
 * the object on column 0.
 */
#include "core/gui/grid_helpers.h"

#include <QTableWidget>
#include <QVariant>
#include <vector>

#include "core/text_codec.h"

namespace travon {

namespace {

constexpr char kFixedRows[] = "travonFixedRows";
constexpr char kFixedCols[] = "travonFixedCols";

// Column comes before row here, as in every function of this file, while QTableWidget takes the
// row first.
bool ValidCell(const QTableWidget* grid, int col, int row) {
  return grid && col >= 0 && row >= 0 && col < grid->columnCount() && row < grid->rowCount();
}

void ClearCell(QTableWidget* grid, int col, int row) {
  if (QTableWidgetItem* item = grid->item(row, col)) {
    item->setText(QString());
    item->setData(GridObjectRole, QVariant());
  }
}

// Lines beyond the column count are dropped, and columns without a line stay empty.
void FillRow(QTableWidget* grid, int row, const std::string& text, void* object) {
  for (int col = 0; col < grid->columnCount(); ++col) ClearCell(grid, col, row);
  const std::vector<std::string> lines = SplitLines(text);
  for (int col = 0; col < grid->columnCount() && col < static_cast<int>(lines.size()); ++col)
    SetGridCell(grid, col, row, lines[col]);
  if (grid->columnCount() > 0) SetGridObject(grid, 0, row, object);
}

QTableWidgetItem* CellItem(QTableWidget* grid, int col, int row) {
  QTableWidgetItem* item = grid->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;  // owned by the grid from here on
    grid->setItem(row, col, item);
  }
  return item;
}

}  // namespace

void SetGridFixed(QTableWidget* grid, int fixedRows, int fixedCols) {
  if (!grid) return;
  grid->setProperty(kFixedRows, qMax(0, fixedRows));
  grid->setProperty(kFixedCols, qMax(0, fixedCols));
}

// An unset property gives an invalid QVariant, whose toInt is 0: a grid never given to
// SetGridFixed has no fixed rows.
int GridFixedRows(const QTableWidget* grid) {
  return grid ? grid->property(kFixedRows).toInt() : 0;
}

int GridFixedCols(const QTableWidget* grid) {
  return grid ? grid->property(kFixedCols).toInt() : 0;
}

std::string GridCell(const QTableWidget* grid, int col, int row) {
  if (!ValidCell(grid, col, row)) return {};
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text().toStdString() : std::string();
}

void SetGridCell(QTableWidget* grid, int col, int row, const std::string& text) {
  if (!ValidCell(grid, col, row)) return;
  CellItem(grid, col, row)->setText(QString::fromStdString(text));
}

void* GridObject(const QTableWidget* grid, int col, int row) {
  if (!ValidCell(grid, col, row)) return nullptr;
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->data(GridObjectRole).value<void*>() : nullptr;
}

void SetGridObject(QTableWidget* grid, int col, int row, void* object) {
  if (!ValidCell(grid, col, row)) return;
  // Clearing the object of a cell that has no item makes no item.
  if (!object && !grid->item(row, col)) return;
  CellItem(grid, col, row)->setData(GridObjectRole, object ? QVariant::fromValue(object) : QVariant());
}

void GridClear(QTableWidget* grid, bool withFixedRows) {
  if (!grid) return;
  for (int row = withFixedRows ? 0 : GridFixedRows(grid); row < grid->rowCount(); ++row)
    for (int col = 0; col < grid->columnCount(); ++col)
      if (QTableWidgetItem* item = grid->item(row, col)) item->setText(QString());
}

void GridClearRow(QTableWidget* grid, int row, int firstCol, int lastCol) {
  if (!grid || row < 0 || row >= grid->rowCount()) return;
  if (firstCol < 0) firstCol = GridFixedCols(grid);
  if (lastCol < 0 || lastCol >= grid->columnCount()) lastCol = grid->columnCount() - 1;
  for (int col = firstCol; col <= lastCol; ++col) ClearCell(grid, col, row);
}

int GridAddRow(QTableWidget* grid, const std::string& text, void* object) {
  if (!grid) return -1;
  const int row = grid->rowCount();
  grid->insertRow(row);
  FillRow(grid, row, text, object);
  return row;
}

int GridInsertRow(QTableWidget* grid, int index, const std::string& text, void* object) {
  if (!grid) return -1;
  if (index < 0 || index >= grid->rowCount()) return GridAddRow(grid, text, object);
  grid->insertRow(index);  // moves the rows from index on one down
  FillRow(grid, index, text, object);
  return index;
}

void GridSwapRows(QTableWidget* grid, int rowA, int rowB) {
  if (!grid || rowA == rowB || rowA < 0 || rowB < 0 || rowA >= grid->rowCount() ||
      rowB >= grid->rowCount())
    return;
  for (int col = 0; col < grid->columnCount(); ++col) {
    // takeItem removes an item without deleting it, so text and object move together; where one
    // row has no item in this column, the other row ends with none.
    QTableWidgetItem* a = grid->takeItem(rowA, col);
    QTableWidgetItem* b = grid->takeItem(rowB, col);
    if (b) grid->setItem(rowA, col, b);
    if (a) grid->setItem(rowB, col, a);
  }
}

int GridDeleteRow(QTableWidget* grid, int row) {
  if (!grid || row < 0 || row >= grid->rowCount() || row < GridFixedRows(grid)) return -1;
  if (grid->rowCount() > GridFixedRows(grid) + 1) {
    grid->removeRow(row);  // the rows below move up
  } else {
    GridClearRow(grid, row, 0, -1);
  }
  // With one fixed row and three rows, deleting row 2 removes it and returns 1; with two rows, row
  // 1 is only emptied and 1 is returned.
  return row < grid->rowCount() ? row : row - 1;
}

}  // namespace travon
