#pragma once
// What the dispatcher window and the track-user window share about their trees: the nodes
// carry user numbers, never references to track users, so a user that is deleted or replaced by
// a model load can never be reached through a node; the texts are read from the dispatcher's
// track-user list whenever a tree is filled or refreshed.

#include <QTreeWidget>

namespace travon {

class TGAUser;
class TGAUserList;

// The user number (the user's ID) a node stands for; 0 for no node.
int NodeUserNr(const QTreeWidgetItem* node);
void SetNodeUserNr(QTreeWidgetItem* node, int user_nr);
// The user a node stands for, looked up in the list now; none when it is gone.
TGAUser* NodeUser(const TGAUserList& users, const QTreeWidgetItem* node);
// The node of a user number; none when the tree has none.
QTreeWidgetItem* FindUserNode(QTreeWidget* tree, int user_nr);
// True when the tree shows exactly the users of the list, in list order.
bool TreeMatchesUsers(QTreeWidget* tree, const TGAUserList& users);

}  // namespace travon
