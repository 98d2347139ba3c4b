/*
 * Each node keeps a user number in the data of its column 0, under a role of its own. Users are
 * found again through the list's FindByID, so a node whose user is gone yields none.
 */
#include "control/dispatcher_gui/user_tree.h"

#include "dispatcher/track_users.h"

namespace travon {

namespace {
constexpr int kUserNrRole = Qt::UserRole + 0x7f10;
}

// A node that never got a number also reads as 0.
int NodeUserNr(const QTreeWidgetItem* node) { return node ? node->data(0, kUserNrRole).toInt() : 0; }

void SetNodeUserNr(QTreeWidgetItem* node, int user_nr) {
  if (node) node->setData(0, kUserNrRole, user_nr);
}

TGAUser* NodeUser(const TGAUserList& users, const QTreeWidgetItem* node) {
  return node ? users.FindByID(NodeUserNr(node)) : nullptr;
}

QTreeWidgetItem* FindUserNode(QTreeWidget* tree, int user_nr) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (NodeUserNr(tree->topLevelItem(i)) == user_nr) return tree->topLevelItem(i);
  return nullptr;
}

bool TreeMatchesUsers(QTreeWidget* tree, const TGAUserList& users) {
  // A count mismatch fails at once; otherwise row i must carry the ID of list item i.
  if (tree->topLevelItemCount() != users.Count()) return false;
  for (int i = 0; i < users.Count(); ++i)
    if (NodeUserNr(tree->topLevelItem(i)) != users.Items(i)->ID) return false;
  return true;
}

}  // namespace travon
