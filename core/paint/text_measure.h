#pragma once
// Size in pixels of a text drawn in a font.

#include <QFont>
#include <string>

namespace travon {

int FontTextWidth(const QFont& font, const std::string& text);
int FontTextHeight(const QFont& font, const std::string& text);

}  // namespace travon
