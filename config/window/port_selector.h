#pragma once
// The configuration window's port selector. Linux port names are long (a by-id adapter, a card
// simulator's link): the open list shows every name whole, and the closed selector, sized for the
// usual device names, shortens a longer one in the middle, so its start and its end stay in
// sight; the whole name is its tool tip.

#include <QComboBox>
#include <QStringList>

namespace travon {

class PortSelector : public QComboBox {
 public:
  explicit PortSelector(QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Replaces the selector's items by these names, each with its whole name as tool tip, and widens
// its open list to the longest.
void ShowPortNames(QComboBox& selector, const QStringList& names);

}  // namespace travon
