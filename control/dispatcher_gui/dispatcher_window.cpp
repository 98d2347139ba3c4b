/*
 * Shows the dispatcher's reservation table in a grid and its track users in a flat tree, and lets
 * the user reserve and release sections and add, delete, rename and renumber users. Each
 * activation or show refills the tree, repaints the grid and starts a 100 ms timer that repaints
 * both until the window closes. Tree edits go through TreeDelegate to VST1Editing and VST1NewText,
 * which change the dispatcher's users; the tree only mirrors them. Three counters coordinate this:
 * open_editors_ and edit_handlers_ hold back a refill while an editor is open or an edit handler
 * runs, and fill_pending_ carries a refill asked for meanwhile until the handler has returned.
 */
#include "control/dispatcher_gui/dispatcher_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "control/dispatcher_gui/ga_user_window.h"
#include "control/dispatcher_gui/user_tree.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/gui/grid_helpers.h"
#include "core/gui/owned_window.h"
#include "core/path_utils.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/integer_text.h"

namespace travon {

namespace {

// The reservation table's grid: row 0 and column 0 are fixed.
class BestandGrid final : public TStringGrid {
 public:
  // Writes into a table it does not own; the window keeps the table alive as long as this grid.
  explicit BestandGrid(QTableWidget* table) : table_(table) {}
  int FixedRows() const override { return GridFixedRows(table_); }
  int ColCount() const override { return table_->columnCount(); }
  void SetRowCount(int rows) override {
    if (table_->rowCount() != rows) table_->setRowCount(rows);
  }
  // Cells are made on first use. A cell in a fixed row or column gets only the enabled flag (not
  // selectable, not editable) and the button colour; with one fixed row and column, (col 0, row 3)
  // is fixed and (1, 1) is not. Text is set only when it differs, so the 100 ms repaint leaves
  // unchanged cells alone.
  void SetCell(int col, int row, const std::string& text) override {
    const QString value = QString::fromStdString(text);
    QTableWidgetItem* item = table_->item(row, col);
    if (!item) {
      item = new QTableWidgetItem;
      if (row < GridFixedRows(table_) || col < GridFixedCols(table_)) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(table_->palette().button());
      }
      table_->setItem(row, col, item);
    }
    if (item->text() != value) item->setText(value);
  }

 private:
  QTableWidget* table_;
};

// The tree's mark for a user that holds a section: a dark-edged red dot, 9 pixels wide, inside a
// transparent 16x16 pixmap.
QPixmap MakeMarker() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0x80, 0, 0));
  painter.setBrush(QColor(0xFF, 0x30, 0x30));
  painter.drawEllipse(3, 3, 9, 9);
  return pixmap;
}

// Runs a handler; what it throws is reported, never handed to the event loop.
template <typename F>
void Guarded(const char* handler, F&& f) {
  // The handler's name is reported with the window's prefix, e.g. "TfrmDispatcher.Timer1Timer".
  RunReportingErrors(std::string("TfrmDispatcher.") + handler, std::forward<F>(f));
}

void SetTextIfChanged(QTreeWidgetItem* node, int column, const QString& text) {
  if (node->text(column) != text) node->setText(column, text);
}

}  // namespace

// Edits the tree's cells through the window's handlers: no editor where the window refuses
// one, and the edited text goes to the window, which changes the user (the tree shows the
// dispatcher's data, never text of its own).
class TfrmDispatcher::TreeDelegate final : public QStyledItemDelegate {
 public:
  TreeDelegate(TfrmDispatcher* window, QTreeWidget* tree)
      : QStyledItemDelegate(tree), window_(window), tree_(tree) {}

  // The tree has no child items, so the row is the user's top-level node. Counting open editors
  // lets RefreshUserTree avoid a refill that would destroy the node under an editor; destroyEditor
  // undoes the count.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!window_->VST1Editing(tree_->topLevelItem(index.row()), index.column())) return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) ++window_->open_editors_;
    return editor;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    --window_->open_editors_;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  // Nothing is written into the model; only a line-edit editor hands its text to the window, and
  // the next refresh shows the result.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line) window_->VST1NewText(tree_->topLevelItem(index.row()), index.column(), line->text());
  }

 private:
  TfrmDispatcher* window_;
  QTreeWidget* tree_;
};

// The grid is made after BuildControls because it wraps sgBestand; its header row is an empty
// corner, "GANr" and "User Nr".
TfrmDispatcher::TfrmDispatcher(TBDispatcher& dispatcher, TfrmGAUser* user_window, QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags), dispatcher_(dispatcher), user_window_(user_window), marker_(MakeMarker()) {
  setWindowTitle(QStringLiteral("Travon Dispatcher V1.0"));
  resize(609, 378);
  BuildControls();
  grid_ = std::make_unique<BestandGrid>(sgBestand);
  grid_->SetCell(0, 0, std::string());
  grid_->SetCell(1, 0, "GANr");
  grid_->SetCell(2, 0, "User Nr");
  poGAUEdit1->setVisible(DevEnvironmentPresent());
}

TfrmDispatcher::~TfrmDispatcher() = default;

void TfrmDispatcher::BuildControls() {
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  Label1 = new QLabel(QStringLiteral("Gleisabschnitte - Belegung"));
  sgBestand = new QTableWidget(2, 3);
  SetGridFixed(sgBestand, 1, 1);
  sgBestand->horizontalHeader()->hide();
  sgBestand->verticalHeader()->hide();
  sgBestand->verticalHeader()->setMinimumSectionSize(16);
  sgBestand->verticalHeader()->setDefaultSectionSize(16);
  sgBestand->setColumnWidth(0, 25);
  sgBestand->setColumnWidth(1, 75);
  sgBestand->setColumnWidth(2, 92);
  sgBestand->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgBestand->setSelectionMode(QAbstractItemView::NoSelection);
  sgBestand->setFocusPolicy(Qt::NoFocus);
  // The width is the three column widths (192) plus both frames plus 20 pixels, so the grid does
  // not grow with the window.
  sgBestand->setFixedWidth(25 + 75 + 92 + 2 * sgBestand->frameWidth() + 20);
  left->addWidget(Label1);
  left->addWidget(sgBestand);
  layout->addLayout(left);

  auto* right = new QGridLayout;
  Label3 = new QLabel(QStringLiteral("Gleisbenutzer"));
  VST1 = new QTreeWidget;
  VST1->setRootIsDecorated(false);
  VST1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VST1->setSelectionMode(QAbstractItemView::SingleSelection);
  VST1->setAllColumnsShowFocus(true);
  // A click on the already selected row or the edit key opens an editor, but only where the
  // delegate's VST1Editing check allows it.
  VST1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  VST1->setHeaderLabels({"-", "User Nr", "Beschreibung"});
  VST1->header()->resizeSection(0, 20);
  VST1->header()->resizeSection(2, 280);
  VST1->setItemDelegate(new TreeDelegate(this, VST1));
  VST1->setContextMenuPolicy(Qt::CustomContextMenu);
  Label4 = new QLabel(QStringLiteral("User Nr: "));
  Edit1 = new QLineEdit(QStringLiteral("6000"));
  Label5 = new QLabel(QStringLiteral("An-/Abmelden Gl.Abschn.:"));
  Edit2 = new QLineEdit(QStringLiteral("31,32,33"));
  btnAnmelden = new QPushButton(QStringLiteral("Anmelden"));
  btnAbmelden = new QPushButton(QStringLiteral("Abmelden"));
  right->addWidget(Label3, 0, 0, 1, 3);
  right->addWidget(VST1, 1, 0, 1, 3);
  right->addWidget(Label4, 2, 0);
  right->addWidget(Edit1, 2, 1);
  right->addWidget(btnAnmelden, 2, 2);
  right->addWidget(Label5, 3, 0);
  right->addWidget(Edit2, 3, 1);
  right->addWidget(btnAbmelden, 3, 2);
  layout->addLayout(right, 1);

  // Started by FormActivate, stopped by closeEvent.
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);

  PopupMenu1 = new QMenu(this);
  popGAUNeu1 = PopupMenu1->addAction(QStringLiteral("Neuer Benutzer"));
  PopupMenu1->addSeparator();
  popGAUDelete1 = PopupMenu1->addAction(QStringLiteral("Löschen Benutzer"));
  PopupMenu1->addSeparator();
  popGAUSaveAll = PopupMenu1->addAction(QStringLiteral("Tabelle speichern"));
  poGAUEdit1 = PopupMenu1->addAction(QStringLiteral("(Tabelle Details)"));

  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(btnAnmelden, &QPushButton::clicked, this, [this] { btnAnmeldenClick(); });
  connect(btnAbmelden, &QPushButton::clicked, this, [this] { btnAbmeldenClick(); });
  connect(popGAUNeu1, &QAction::triggered, this, [this] { popGAUNeu1Click(); });
  connect(popGAUDelete1, &QAction::triggered, this, [this] { popGAUDelete1Click(); });
  connect(popGAUSaveAll, &QAction::triggered, this, [this] { popGAUSaveAllClick(); });
  connect(poGAUEdit1, &QAction::triggered, this, [this] { popGAUEdit1Click(); });
  connect(VST1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { VST1NodeDblClick(node); });
  // The menu items are enabled for the current node before the menu opens at the clicked point,
  // mapped to screen coordinates.
  connect(VST1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1Popup();
    PopupMenu1->popup(VST1->viewport()->mapToGlobal(at));
  });
}

bool TfrmDispatcher::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(e);
}

void TfrmDispatcher::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Also where the window manager never activates the window.
  FormActivate();
}

void TfrmDispatcher::closeEvent(QCloseEvent* e) {
  Timer1->stop();
  QWidget::closeEvent(e);  // hides the window; it lives until the program ends
}

// Runs on every activation and every show, so each one refills the tree and restarts the timer.
void TfrmDispatcher::FormActivate() {
  Guarded("FormActivate", [this] {
    RequestFill();
    RefreshBestand();
    Timer1->start();
  });
}

// Repaints the grid and the tree's texts; a tree that no longer matches the users is refilled
// through RefreshUserTree.
void TfrmDispatcher::Timer1Timer() {
  Guarded("Timer1Timer", [this] {
    RefreshBestand();
    RefreshUserTree();
  });
}

void TfrmDispatcher::RefreshBestand() { dispatcher_.ShowBestand(grid_.get()); }

// A user holds a section when the reservation table's IndexOfValue finds its number (a
// non-negative index).
bool TfrmDispatcher::UserHoldsSection(int user_nr) const {
  return dispatcher_.Bestand->IndexOfValue(user_nr, 0) >= 0;
}

// While an edit handler runs, the node it works on must survive, so the refill is only noted and
// VST1NewText asks for it again later.
void TfrmDispatcher::RequestFill() {
  if (edit_handlers_ > 0) {
    fill_pending_ = true;
    return;
  }
  fill_pending_ = false;
  FillUserTree();
}

// One node per user, keyed by its ID; the focused user, found again by number, stays focused.
// Updates are off so the clear and rebuild paint once.
void TfrmDispatcher::FillUserTree() {
  const TGAUserList& users = *dispatcher_.GAUsers;
  const int focused = NodeUserNr(VST1->currentItem());
  VST1->setUpdatesEnabled(false);
  VST1->clear();
  for (int i = 0; i < users.Count(); ++i) SetNodeUserNr(new QTreeWidgetItem(VST1), users.Items(i)->ID);
  RefreshUserTree();
  if (QTreeWidgetItem* node = FindUserNode(VST1, focused)) VST1->setCurrentItem(node);
  VST1->setUpdatesEnabled(true);
}

// When the tree matches, node i stands for users.Items(i); only changed texts and marks are
// touched.
void TfrmDispatcher::RefreshUserTree() {
  const TGAUserList& users = *dispatcher_.GAUsers;
  if (!TreeMatchesUsers(VST1, users)) {
    // Users were added, deleted or replaced elsewhere (a model load): refill, but never while
    // the tree is being edited.
    if (open_editors_ == 0) RequestFill();
    return;
  }
  for (int i = 0; i < VST1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = VST1->topLevelItem(i);
    const TGAUser* user = users.Items(i);
    SetTextIfChanged(node, 1, QString::number(user->GetUserNr()));
    SetTextIfChanged(node, 2, QString::fromStdString(user->Caption));
    const bool holds = UserHoldsSection(user->GetUserNr());
    if (holds != !node->icon(0).isNull()) node->setIcon(0, holds ? QIcon(marker_) : QIcon());
  }
}

// A new model may replace every user, so the tree is rebuilt rather than repainted.
void TfrmDispatcher::ModelChanged() {
  RequestFill();
  RefreshBestand();
  if (user_window_) user_window_->ModelChanged();
}

// Texts and marks only; the node set is left as it is.
void TfrmDispatcher::UserListChanged() {
  RefreshUserTree();
  if (user_window_) user_window_->ModelChanged();
}

// Edit2 lists the sections, e.g. "31,32,33". The tree is repainted in every case so a new
// reservation shows its mark.
void TfrmDispatcher::btnAnmeldenClick() {
  Guarded("btnAnmeldenClick", [this] {
    std::int64_t user_nr = 0;
    if (!TryIntegerText(Edit1->text().toStdString(), user_nr)) {
      ShowMsg("Fehler!");
    } else {
      const bool reserved = dispatcher_.Anmelden(static_cast<int>(user_nr), Edit2->text().toStdString());
      ShowMsg(reserved ? "OK, FREI." : "Unfrei.");
    }
    RefreshUserTree();
  });
}

void TfrmDispatcher::btnAbmeldenClick() {
  Guarded("btnAbmeldenClick", [this] {
    std::int64_t user_nr = 0;
    if (!TryIntegerText(Edit1->text().toStdString(), user_nr)) {
      ShowMsg("Fehler!");
    } else if (!dispatcher_.Freigeben(static_cast<int>(user_nr), Edit2->text().toStdString())) {
      ShowMsg("Parameterfehler!");
    }
    RefreshUserTree();
  });
}

// Delete needs a user under the current node and saving needs at least one user.
void TfrmDispatcher::PopupMenu1Popup() {
  popGAUDelete1->setEnabled(NodeUser(*dispatcher_.GAUsers, VST1->currentItem()) != nullptr);
  popGAUSaveAll->setEnabled(dispatcher_.GAUsers->Count() > 0);
  poGAUEdit1->setVisible(DevEnvironmentPresent());
}

// The new user gets the next free ID from 1000 on, used both as its user number and its ID.
void TfrmDispatcher::popGAUNeu1Click() {
  Guarded("popGAUNeu1Click", [this] {
    TGAUserList& users = *dispatcher_.GAUsers;
    auto user = std::make_unique<TGAUser>();
    user->Caption = "Neuer Gleisbenutzer";
    const int user_nr = users.NextFreeID(1000);
    users.NextID = user_nr;
    user->SetUserNr(user_nr);
    user->ID = user_nr;
    // Checked before the add: a tree that matched the old list still matches after one appended
    // node; any other tree is refilled.
    const bool matched = TreeMatchesUsers(VST1, users);
    users.Add(std::move(user));
    if (matched) {
      SetNodeUserNr(new QTreeWidgetItem(VST1), user_nr);
    } else {
      RequestFill();
    }
    UserListChanged();
    if (QTreeWidgetItem* node = FindUserNode(VST1, user_nr)) {
      VST1->setCurrentItem(node);
      node->setSelected(true);
    }
  });
}

// A user holding a section cannot be deleted. Its node and its entry go together, so the tree
// still matches the list.
void TfrmDispatcher::popGAUDelete1Click() {
  Guarded("popGAUDelete1Click", [this] {
    TGAUserList& users = *dispatcher_.GAUsers;
    QTreeWidgetItem* node = VST1->currentItem();
    const TGAUser* user = NodeUser(users, node);
    if (!user) return;
    if (UserHoldsSection(user->GetUserNr())) {
      ShowMsg("Der Benutzer ist angemeldet!");
      return;
    }
    const int index = users.IndexOfID(user->ID);
    delete node;
    users.Delete(index);
    UserListChanged();
  });
}

// The table is written as ModelPath, a path delimiter, ModelName and ".USR", e.g. "/models/Bahn"
// and "Modell1" give "/models/Bahn/Modell1.USR".
void TfrmDispatcher::popGAUSaveAllClick() {
  Guarded("popGAUSaveAllClick", [this] {
    // An empty model path or name would write beside the program or into the root folder.
    if (dispatcher_.ModelPath.empty() || dispatcher_.ModelName.empty()) {
      ShowError("TfrmDispatcher.popGAUSaveAllClick: Kein Modell geladen, die Tabelle wird nicht gespeichert.", mkError);
      return;
    }
    dispatcher_.GAUsers->SaveToFile(AddPathDelim(dispatcher_.ModelPath) + dispatcher_.ModelName + ".USR");
  });
}

// The details window exists only when one was handed to the constructor.
void TfrmDispatcher::popGAUEdit1Click() {
  if (!user_window_) return;
  user_window_->show();
  user_window_->raise();
}

// Puts the current user's number into Edit1, so Anmelden and Abmelden act for that user; a double
// click off any node just clears it.
void TfrmDispatcher::VST1NodeDblClick(QTreeWidgetItem* node) {
  Edit1->clear();
  if (!node) return;
  if (const TGAUser* user = NodeUser(*dispatcher_.GAUsers, VST1->currentItem()))
    Edit1->setText(QString::number(user->GetUserNr()));
}

// Columns 0 to 2 of a node with a user are editable, except the user number (column 1) while that
// user holds a section.
bool TfrmDispatcher::VST1Editing(QTreeWidgetItem* node, int column) const {
  const TGAUser* user = NodeUser(*dispatcher_.GAUsers, node);
  if (!user || column < 0 || column > 2) return false;
  return column != 1 || !UserHoldsSection(user->GetUserNr());
}

// E.g. "Zug\t1" becomes "Zug 1".
QString TfrmDispatcher::CleanCaption(const QString& text) {
  // A TAB or line break would split the user's record in the ".USR" file.
  QString clean = text;
  for (QChar& c : clean)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return clean;
}

void TfrmDispatcher::VST1NewText(QTreeWidgetItem* node, int column, const QString& text) {
  // A message box below runs the event loop; an editor that loses the focus to it commits
  // again, and that second commit is not taken.
  if (edit_handlers_ > 0) return;
  ++edit_handlers_;
  Guarded("VST1NewText", [&] {
    TGAUserList& users = *dispatcher_.GAUsers;
    TGAUser* user = NodeUser(users, node);
    if (!user) return;
    // A number that does not parse counts as 0 and is dropped like any below 1; a number held by
    // another user is refused. The user's number, its ID and the node's stored number change
    // together, so the node still finds its user.
    if (column == 1) {
      if (UserHoldsSection(user->GetUserNr())) {
        ShowMsg("Objekt UserNr=" + std::to_string(user->GetUserNr()) + " ist aufgestellt!");
        return;
      }
      const int user_nr = ParseIntDef(text.toStdString(), 0);
      if (user_nr < 1) return;
      const TGAUser* other = users.FindByID(user_nr);
      if (other && other != user) {
        ShowMsg("UserNr ist bereits vergeben!");
        return;
      }
      user->SetUserNr(user_nr);
      user->ID = user_nr;
      SetNodeUserNr(node, user_nr);
    } else if (column == 2) {
      user->Caption = CleanCaption(text).toStdString();
    }
  });
  UserListChanged();  // texts now; a refill asked for meanwhile waits until the handler returned
  --edit_handlers_;
  // The refill waits for the event loop via a zero timer, after the delegate has finished with the
  // node.
  if (fill_pending_ && edit_handlers_ == 0) QTimer::singleShot(0, this, [this] { RequestFill(); });
}

}  // namespace travon
