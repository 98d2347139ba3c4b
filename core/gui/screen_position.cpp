/*
 * Converts positions given from a screen's available area into desktop coordinates and finds that
 * area for a window.
 */
#include "core/gui/screen_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace travon {

QPoint OnAvailableArea(QPoint position, const QRect& available) { return available.topLeft() + position; }

QRect AvailableAreaOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all the rectangle is empty, so OnAvailableArea returns positions unshifted.
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace travon
