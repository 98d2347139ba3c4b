#pragma once
// A one-line label of a set width that shows a text too long for it elided in the middle, so
// that both its beginning and its end stay readable; the whole text is its tool tip.

#include <QLabel>
#include <QString>

class QResizeEvent;

namespace travon {

class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  void SetWholeText(const QString& text);
  const QString& WholeText() const { return whole_text_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The width the label leaves its text: inside its frame, margin and indent.
  int TextRoom() const;
  void ShowElided();

  QString whole_text_;
};

}  // namespace travon
