#pragma once
// Whether the window manager keeps a window in front of its owner. Qt gives every window with a
// parent its owner's window as transient parent, but on X11 it tells the window manager so
// (WM_TRANSIENT_FOR) only for the transient window types; a Qt::Window with a parent is an
// unrelated window there.

#include <QWidget>
#include <QWindow>

#include <string>

namespace travon::testing {

// Empty when `window` is kept in front of `owner`, else what is wrong.
inline std::string OwnerProblem(const QWidget* window, const QWidget* owner) {
  if (window == nullptr || owner == nullptr) return "no window";
  if (!window->isWindow()) return "not a window of its own";
  const Qt::WindowType type = window->windowType();
  if (type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet)
    return "its window type is not one the window manager keeps in front of its owner";
  if (window->windowHandle() == nullptr || owner->windowHandle() == nullptr) return "not created";
  if (window->windowHandle()->transientParent() != owner->window()->windowHandle()) return "another transient parent";
  return {};
}

}  // namespace travon::testing
