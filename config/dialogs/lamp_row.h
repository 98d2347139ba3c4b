#pragma once
// A lamp chain holding a button chain 20 pixels below its top, as the card dialogs show their
// outputs, and a double click on a widget delivered as a plain callback.

#include <QObject>
#include <functional>

#include "config/widgets/btn_kette.h"
#include "config/widgets/lumi_kette.h"

class QWidget;

namespace travon {

struct LampRow {
  TLumiKette* lamps = nullptr;
  TBtnKette* buttons = nullptr;
};

// Lamps on `on` and clSilver off, stRectangle, all off; one button per lamp.
LampRow AddLampRow(QWidget* parent, int left, int top, int count, std::int32_t on);

inline constexpr std::int32_t clSilver = 0xC0C0C0;
inline constexpr std::int32_t clYellow = 0x00FFFF;
inline constexpr std::int32_t clRed = 0x0000FF;

// Calls `handler` for every double click on `target` (the filter is a child of target).
void OnDoubleClick(QWidget* target, std::function<void()> handler);
// Calls `handler` for every click (left button released) on `target`.
void OnClick(QWidget* target, std::function<void()> handler);

}  // namespace travon
