#pragma once
// Operations on trees (QTreeWidget) whose nodes carry an object reference. The reference lives in
// column 0 under VstObjectRole; every other item data belongs to the window that owns the tree.

#include <Qt>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace travon {

inline constexpr int VstObjectRole = Qt::UserRole + 0x7f01;

// Scratch object handed to tree callbacks for one walk. Objects does not own what it lists.
class TvstHelper {
 public:
  std::vector<void*> Objects;
  std::vector<QTreeWidgetItem*> Nodes;

  // Callback: appends a selected node that carries node data to Nodes and returns 1, else 0;
  // -1 on an error (no helper).
  static int CollectSelected(TvstHelper* helper, QTreeWidget* tree, QTreeWidgetItem* node);
};

// Callback of VstForEachSelected; a negative result stops the walk.
using TVstNodeCallback = std::function<int(TvstHelper* helper, QTreeWidget* tree, QTreeWidgetItem* node)>;

// The node's object reference; none for a missing node or a node without one.
void* VstNodeObject(const QTreeWidgetItem* node);
void VstSetNodeObject(QTreeWidgetItem* node, void* object);

// Adds a child of parent (top level without parent) carrying object; none without a tree.
QTreeWidgetItem* VstAddNode(QTreeWidget* tree, void* object, QTreeWidgetItem* parent = nullptr);
// First node in tree order (depth first) showing object; none when tree or object is missing.
QTreeWidgetItem* VstFindNode(QTreeWidget* tree, const void* object);
// Calls callback for each selected node in tree order; returns the sum of its results up to the
// first negative one, -1 without tree or callback.
int VstForEachSelected(QTreeWidget* tree, const TVstNodeCallback& callback, TvstHelper* helper);
void VstClearSelection(QTreeWidget* tree);
void* VstFocusedObject(QTreeWidget* tree);
// Focuses and selects the object's node (the first node when no node shows it) as the only
// selection; returns that node, none for an empty tree.
QTreeWidgetItem* VstSelectObject(QTreeWidget* tree, const void* object);
// Callback: deselects a selected node and returns 1, else 0.
int VstUnselectNode(TvstHelper* helper, QTreeWidget* tree, QTreeWidgetItem* node);

}  // namespace travon
