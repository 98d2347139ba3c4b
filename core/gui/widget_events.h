#pragma once
// Event types shared by the widgets: a plain notification and a numbered-button click.

#include <functional>

class QObject;

namespace travon {

using TNotifyEvent = std::function<void(QObject* sender)>;
// The handler receives the button number by reference.
using TBtnNrClick = std::function<void(QObject* sender, int& btnNr)>;

}  // namespace travon
