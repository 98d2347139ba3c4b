#pragma once
// Row operations on a string grid (QTableWidget). Every cell may carry an object reference that
// moves with the cell's text. Fixed rows and columns are leading rows and columns of the table that
// the operations leave alone; a table has none unless SetGridFixed gives them.

#include <Qt>
#include <string>

class QTableWidget;

namespace travon {

// Item data role holding a cell's object reference.
inline constexpr int GridObjectRole = Qt::UserRole + 0x7f00;

void SetGridFixed(QTableWidget* grid, int fixedRows, int fixedCols);
int GridFixedRows(const QTableWidget* grid);
int GridFixedCols(const QTableWidget* grid);

std::string GridCell(const QTableWidget* grid, int col, int row);
void SetGridCell(QTableWidget* grid, int col, int row, const std::string& text);
void* GridObject(const QTableWidget* grid, int col, int row);
void SetGridObject(QTableWidget* grid, int col, int row, void* object);

// Empties every cell's text from the first non-fixed row (row 0 with withFixedRows) on; objects stay.
void GridClear(QTableWidget* grid, bool withFixedRows);
// Clears text and object of the cells firstCol..lastCol of the row; firstCol < 0 means the first
// non-fixed column, lastCol < 0 the last column.
void GridClearRow(QTableWidget* grid, int row, int firstCol, int lastCol);
// Appends a row filled from the lines of text (one per column) with the object on its first cell.
int GridAddRow(QTableWidget* grid, const std::string& text, void* object);
// Inserts a row at index (appends when index is not a row) and returns its index.
int GridInsertRow(QTableWidget* grid, int index, const std::string& text, void* object);
// Exchanges texts and objects of two different valid rows.
void GridSwapRows(QTableWidget* grid, int rowA, int rowB);
// Removes a non-fixed row, keeping at least one non-fixed row (emptied). Returns the row to select
// next, or -1 when the row cannot be deleted.
int GridDeleteRow(QTableWidget* grid, int row);

}  // namespace travon
