/*
 * Builds the track-user window, a toolbar above two tabs: a read-only tree with one row per track
 * user and eight columns, and an empty "Details" page. The tree is filled from the dispatcher's
 * track-user list each time the window is shown. On a model change a visible window refills at
 * once, while a hidden one only empties its tree, so it keeps no rows of users that a load
 * replaced.
 */
#include "control/dispatcher_gui/ga_user_window.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "control/dispatcher_gui/user_tree.h"
#include "core/gui/owned_window.h"
#include "dispatcher/dispatcher.h"

namespace travon {

TfrmGAUser::TfrmGAUser(TBDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent, kOwnedWindowFlags), dispatcher_(dispatcher) {
  setWindowTitle(QStringLiteral("Gleisbenutzer (GAUser.DAT)"));
  resize(694, 381);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  layout->addWidget(ToolBar1);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);

  VST1 = new QTreeWidget;
  VST1->setRootIsDecorated(false);
  VST1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VST1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VST1->setHeaderLabels({"ID", "UserNr", "Typ", "IDTFz", "Dir", "GANrs", "Caption", "Description"});
  VST1->header()->resizeSection(5, 120);
  VST1->header()->resizeSection(6, 250);
  VST1->header()->resizeSection(7, 250);
  PageControl1->addTab(VST1, QStringLiteral("Übersicht"));
  PageControl1->addTab(new QWidget, QStringLiteral("Details"));
}

void TfrmGAUser::FillUserTree() {
  const TGAUserList& users = *dispatcher_.GAUsers;
  // Painting is off while the tree is cleared and refilled, so it repaints once at the end.
  VST1->setUpdatesEnabled(false);
  VST1->clear();
  for (int i = 0; i < users.Count(); ++i) {
    const TGAUser& u = *users.Items(i);
    auto* node = new QTreeWidgetItem(VST1);
    // The node keeps only the ID, which user_tree's lookups use to find the user again.
    SetNodeUserNr(node, u.ID);
    // The texts follow the order of the header labels; GANrs, Caption and Description are shown as
    // stored.
    const std::string texts[] = {std::to_string(u.ID),  std::to_string(u.GetUserNr()), std::to_string(u.UserTyp),
                                 std::to_string(u.IDTFZ), std::to_string(u.Dir),       u.GANrs,
                                 u.Caption,             u.Description};
    for (int col = 0; col < 8; ++col) node->setText(col, QString::fromStdString(texts[col]));
  }
  VST1->setUpdatesEnabled(true);
}

void TfrmGAUser::ModelChanged() {
  if (isVisible()) FillUserTree();
  else VST1->clear();
}

void TfrmGAUser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FillUserTree();
}

}  // namespace travon
