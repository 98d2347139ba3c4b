/*
 * Stores an untyped object pointer in each tree item under VstObjectRole and builds lookup,
 * selection and walking helpers on it. VstForEachSelected calls a callback for each selected item,
 * passing a TvstHelper scratch object. CollectSelected and VstUnselectNode are such callbacks, and
 * VstClearSelection runs the latter. VstSelectObject finds, clears and selects inside an
 * UpdateBracket, so the tree repaints once.
 */
#include "core/gui/tree_helpers.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariant>
#include <exception>

namespace travon {

namespace {

// Holds a tree's repaints back for the lifetime of the object.
class UpdateBracket {
 public:
  // Keeps the former state, so a tree that was already frozen stays frozen when the bracket ends.
  explicit UpdateBracket(QTreeWidget* tree) : tree_(tree), wasEnabled_(tree->updatesEnabled()) {
    tree_->setUpdatesEnabled(false);
  }
  ~UpdateBracket() { tree_->setUpdatesEnabled(wasEnabled_); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  QTreeWidget* tree_;
  bool wasEnabled_;
};

}  // namespace

int TvstHelper::CollectSelected(TvstHelper* helper, QTreeWidget* tree, QTreeWidgetItem* node) {
  if (!helper) return -1;
  // Nodes without an object reference count 0.
  if (!tree || !node || !node->isSelected() || !node->data(0, VstObjectRole).isValid()) return 0;
  try {
    helper->Nodes.push_back(node);
  } catch (const std::exception&) {
    // -1 stops VstForEachSelected's walk.
    return -1;
  }
  return 1;
}

void* VstNodeObject(const QTreeWidgetItem* node) {
  // An item without the role gives an invalid QVariant, whose value<void*>() is a null pointer.
  return node ? node->data(0, VstObjectRole).value<void*>() : nullptr;
}

void VstSetNodeObject(QTreeWidgetItem* node, void* object) {
  if (node) node->setData(0, VstObjectRole, QVariant::fromValue(object));
}

QTreeWidgetItem* VstAddNode(QTreeWidget* tree, void* object, QTreeWidgetItem* parent) {
  if (!tree) return nullptr;
  auto* node = new QTreeWidgetItem;  // owned by its parent or the tree from here on
  VstSetNodeObject(node, object);
  if (parent) {
    parent->addChild(node);
  } else {
    tree->addTopLevelItem(node);
  }
  return node;
}

QTreeWidgetItem* VstFindNode(QTreeWidget* tree, const void* object) {
  if (!tree || !object) return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (VstNodeObject(*it) == object) return *it;
  return nullptr;
}

int VstForEachSelected(QTreeWidget* tree, const TVstNodeCallback& callback, TvstHelper* helper) {
  if (!tree || !callback) return -1;
  int sum = 0;
  // The Selected flag makes the iterator skip unselected items; a negative result is not added to
  // the sum.
  for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Selected); *it; ++it) {
    const int result = callback(helper, tree, *it);
    if (result < 0) break;
    sum += result;
  }
  return sum;
}

void VstClearSelection(QTreeWidget* tree) {
  TvstHelper helper;
  VstForEachSelected(tree, &VstUnselectNode, &helper);
}

void* VstFocusedObject(QTreeWidget* tree) {
  return tree ? VstNodeObject(tree->currentItem()) : nullptr;
}

QTreeWidgetItem* VstSelectObject(QTreeWidget* tree, const void* object) {
  if (!tree || tree->topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* node = object ? VstFindNode(tree, object) : nullptr;
  if (!node) node = tree->topLevelItem(0);
  if (!node) return nullptr;
  UpdateBracket bracket(tree);
  VstClearSelection(tree);
  // NoUpdate moves the current item without touching the selection, so after the clearing above
  // only the next setSelected selects, and this node is the only one selected.
  tree->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
  node->setSelected(true);
  return node;
}

int VstUnselectNode(TvstHelper* /*helper*/, QTreeWidget* tree, QTreeWidgetItem* node) {
  if (!tree || !node) return 0;
  if (!node->isSelected()) return 0;
  node->setSelected(false);
  return 1;
}

}  // namespace travon
