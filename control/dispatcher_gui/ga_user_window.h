#pragma once
// TfrmGAUser: the read-only view of every field of every track user. Created hidden at the
// start of the control program; shown from the dispatcher window in developer mode; closing
// only hides it. Its tree is filled from the dispatcher each time it is shown.

#include <QWidget>

class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace travon {

class TBDispatcher;

class TfrmGAUser : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmGAUser(TBDispatcher& dispatcher, QWidget* parent = nullptr);

  // One row per track user with the eight columns, in list order.
  void FillUserTree();
  // A model was loaded or unloaded: a shown window shows the new users at once.
  void ModelChanged();

  QTabWidget* PageControl1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QTreeWidget* VST1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TBDispatcher& dispatcher_;
};

}  // namespace travon
