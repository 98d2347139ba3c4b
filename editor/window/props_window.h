#pragma once
// The property window "Eigenschaften Steuerelement": the property rows of one layout control in
// a two-column grid; every accepted change goes back to the control at once.
//
// A tool window of the editor's main window: the window manager keeps it in front of the editor's
// own windows only. It does not ask to be above every window, so the editor's modal dialogs and
// message boxes, other programs and the desktop's panels are not covered by it.

#include <QWidget>
#include <functional>

#include "editor/model/gl_props.h"

class QTableWidget;
class QTableWidgetItem;

namespace travon {

class TfrmGLMSTProps : public QWidget {
 public:
  explicit TfrmGLMSTProps(QWidget* owner);

  TGLMSTPropList PropList;
  QTableWidget* VST1 = nullptr;

  TGLMCompBaseItem* Component() const { return PropList.Component; }
  // Shows the rows of the control (none: an empty grid). The caller shows the window.
  void ShowComponent(TGLMCompBaseItem* control);
  // Drops the rows when they belong to the control, which is about to be freed.
  void ForgetComponent(const TGLMCompBaseItem* control);
  void RefreshRows();
  // A value typed into the value cell of the row at index: taken when the row accepts it (see
  // TGLMSTPropList::SetValue; a refused bus field shows a message), then the control takes all
  // rows back and draws itself, also after a refusal. The cell shows the row's value.
  void VST1NewText(int row, const QString& text);

  // Called after the control has taken the rows back (the owner shows the changed picture).
  std::function<void()> OnApplied;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CellChanged(QTableWidgetItem* item);
  int filling_ = 0;
  bool placed_ = false;
};

}  // namespace travon
