/*
 * Builds the lamp-and-button rows that the card dialogs show, and turns mouse events on a widget
 * into plain callbacks. AddLampRow makes a lamp chain under the given parent and a button chain as
 * a child of that lamp chain, so moving or freeing the lamps takes the buttons along. OnClick and
 * OnDoubleClick install a MouseFilter whose Qt parent is the target, so the filter is freed
 * together with the widget it watches.
 */
#include "config/dialogs/lamp_row.h"

#include <QEvent>
#include <QWidget>

namespace travon {

namespace {

// Runs a handler for every event of one type on its parent widget.
class MouseFilter : public QObject {
 public:
  MouseFilter(QWidget* target, QEvent::Type type, std::function<void()> handler)
      : QObject(target), type_(type), handler_(std::move(handler)) {}

 protected:
  // Returning true swallows the event, so the target's own handling of that event type never runs;
  // every other event goes on to the base filter.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type_) {
      handler_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QEvent::Type type_;
  std::function<void()> handler_;
};

}  // namespace

LampRow AddLampRow(QWidget* parent, int left, int top, int count, std::int32_t on) {
  LampRow row;
  row.lamps = new TLumiKette(parent);
  row.lamps->SetLEDAnzahl(count);
  row.lamps->SetLEDFarbeEin(on);
  row.lamps->SetLEDFarbeAus(clSilver);
  row.lamps->SetLEDStyle(stRectangle);
  row.lamps->SetLEDValue(0);
  // The width is 12 per lamp plus 4 for the frame, so 8 lamps give 100 pixels; the height of 48
  // leaves room for the 26-pixel button chain placed at y 20.
  row.lamps->setGeometry(left, top, 12 * count + 4, 48);
  // The buttons are children of the lamp chain, not of the parent, so their position of (0, 20) is
  // measured from the lamps' top left corner.
  row.buttons = new TBtnKette(row.lamps);
  row.buttons->SetBtnAnzahl(count);
  row.buttons->move(0, 20);
  return row;
}

void OnDoubleClick(QWidget* target, std::function<void()> handler) {
  target->installEventFilter(new MouseFilter(target, QEvent::MouseButtonDblClick, std::move(handler)));
}

void OnClick(QWidget* target, std::function<void()> handler) {
  target->installEventFilter(new MouseFilter(target, QEvent::MouseButtonRelease, std::move(handler)));
}

}  // namespace travon
