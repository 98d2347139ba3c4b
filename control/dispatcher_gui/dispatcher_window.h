#pragma once
// TfrmDispatcher: the dispatcher window of the control program. It shows the reservation table
// (refreshed every 100 ms from its activation until it is closed) and the track users, reserves
// and releases track sections for a user by hand, and creates, renumbers, renames, deletes and
// saves track users. Created hidden at the start of the program; the main window's menu entry
// "Dispatcher" shows it.
//
// The tree's nodes carry user numbers, not references to users: the texts and markers are read
// from the dispatcher's track-user list, and a node whose user is gone (deleted, or replaced by
// a model load) makes the tree refill. The tree is never refilled inside its own edit handler:
// a refill asked for meanwhile waits until the handler has returned.

#include <QPixmap>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace travon {

class TBDispatcher;
class TfrmGAUser;
class TStringGrid;

class TfrmDispatcher : public QWidget {
  Q_OBJECT

 public:
  // `user_window` is the track-user window that "(Tabelle Details)" shows (may be none).
  TfrmDispatcher(TBDispatcher& dispatcher, TfrmGAUser* user_window, QWidget* parent = nullptr);
  ~TfrmDispatcher() override;

  // Event handlers, public so that the main window and the tests reach them as the operator does.
  void FormActivate();
  void Timer1Timer();
  void btnAnmeldenClick();
  void btnAbmeldenClick();
  void PopupMenu1Popup();
  void popGAUNeu1Click();
  void popGAUDelete1Click();
  void popGAUSaveAllClick();
  void popGAUEdit1Click();
  void VST1NodeDblClick(QTreeWidgetItem* node);
  // Whether a cell may be edited: columns 0 to 2; column 1 only while the user holds no section.
  bool VST1Editing(QTreeWidgetItem* node, int column) const;
  // The edited text of a cell.
  void VST1NewText(QTreeWidgetItem* node, int column, const QString& text);

  void FillUserTree();
  void RefreshBestand();
  // Texts and markers of the tree's rows from the dispatcher ("repaint"); a tree that no longer
  // matches the track-user list is refilled (later, when an edit handler runs).
  void RefreshUserTree();
  // A model was loaded or unloaded: the views follow the dispatcher's new contents.
  void ModelChanged();

  // True when the user holds at least one track section.
  bool UserHoldsSection(int user_nr) const;

  QLabel* Label1 = nullptr;
  QTableWidget* sgBestand = nullptr;
  QLabel* Label3 = nullptr;
  QTreeWidget* VST1 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* btnAnmelden = nullptr;
  QPushButton* btnAbmelden = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* popGAUNeu1 = nullptr;
  QAction* popGAUDelete1 = nullptr;
  QAction* popGAUSaveAll = nullptr;
  QAction* poGAUEdit1 = nullptr;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class TreeDelegate;
  void BuildControls();
  // Fills the tree now, or after the edit handler that runs has returned.
  void RequestFill();
  void UserListChanged();
  static QString CleanCaption(const QString& text);

  TBDispatcher& dispatcher_;
  TfrmGAUser* user_window_;
  std::unique_ptr<TStringGrid> grid_;
  QPixmap marker_;
  int edit_handlers_ = 0;    // edit handlers running (a message box inside one runs the loop)
  int open_editors_ = 0;     // cell editors of the tree that are open
  bool fill_pending_ = false;
};

}  // namespace travon
