#pragma once
// The few operations of a string grid that the dispatcher fills; the dispatcher window
// implements them over its table widget.

#include <string>

namespace travon {

class TStringGrid {
 public:
  virtual ~TStringGrid() = default;
  virtual int FixedRows() const = 0;
  virtual int ColCount() const = 0;
  virtual void SetRowCount(int rows) = 0;
  virtual void SetCell(int col, int row, const std::string& text) = 0;
};

}  // namespace travon
