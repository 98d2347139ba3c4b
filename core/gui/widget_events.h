#pragma once
// Event types shared by the widgets: a plain notification and a numbered-button click.
// (The cards' own notification, TNotifyEvent of bus/base_modul.h, passes the card; a window that
// holds both a throttle control and a card uses both names.)

#include <functional>

class QObject;

namespace travon {

using TWidgetNotifyEvent = std::function<void(QObject* sender)>;
// The handler receives the button number by reference.
using TBtnNrClick = std::function<void(QObject* sender, int& btnNr)>;

}  // namespace travon
