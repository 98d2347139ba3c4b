/*
 * Tests the tree helpers on a QTreeWidget where each node carries a pointer into the fixture's int
 * array. Subtracting the array start from that pointer gives back the object's index. SetUp builds
 * the tree through VstAddNode, and SelectedObjects turns a VstForEachSelected walk back into
 * indices. The tests cover finding a node by its object, walking the selection in tree order with
 * an early stop, collecting selected nodes into a TvstHelper, unselecting, clearing, and selecting
 * and focusing an object.
 */
#include "core/gui/tree_helpers.h"

#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

namespace travon {
namespace {

// A tree  a(a1(a11), a2)  b(b1)  c  with object i on node i, in tree order.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests keep several nodes selected at once, so the tree uses extended selection.
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTreeWidgetItem* a = Add(0, nullptr);
    QTreeWidgetItem* a1 = Add(1, a);
    Add(2, a1);
    Add(3, a);
    // Add returns the new node, so b is created as node 4 and receives b1 as node 5; indices 0 to
    // 6 therefore follow tree order.
    Add(5, Add(4, nullptr));
    Add(6, nullptr);
  }
  QTreeWidgetItem* Add(int i, QTreeWidgetItem* parent) {
    nodes[i] = VstAddNode(&tree, &objects[i], parent);
    return nodes[i];
  }
  std::vector<int> SelectedObjects() {
    std::vector<int> found;
    VstForEachSelected(
        &tree,
        [&](TvstHelper*, QTreeWidget*, QTreeWidgetItem* node) {
          // The node's object pointer minus the array start is the index; returning 1 keeps the
          // walk going.
          found.push_back(static_cast<int>(static_cast<int*>(VstNodeObject(node)) - objects));
          return 1;
        },
        nullptr);
    return found;
  }

  QTreeWidget tree;
  // Only the addresses of these ints matter; their values are never read.
  int objects[7] = {};
  QTreeWidgetItem* nodes[7] = {};
};

TEST_F(TreeTest, NodesCarryTheirObjectsAndAreFoundDepthFirst) {
  EXPECT_EQ(nodes[2]->parent(), nodes[1]);
  EXPECT_EQ(tree.topLevelItemCount(), 3);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(VstFindNode(&tree, &objects[i]), nodes[i]) << i;
  int other = 0;
  EXPECT_EQ(VstFindNode(&tree, &other), nullptr);
  EXPECT_EQ(VstFindNode(&tree, nullptr), nullptr);
  EXPECT_EQ(VstFindNode(nullptr, &objects[0]), nullptr);
  // A second node showing the same object: the first in tree order wins.
  VstAddNode(&tree, &objects[2], nullptr);
  // The duplicate is a later top-level node, so the search reaches nodes[2] under a1 first.
  EXPECT_EQ(VstFindNode(&tree, &objects[2]), nodes[2]);
  EXPECT_EQ(VstAddNode(nullptr, &objects[0], nullptr), nullptr);
}

TEST_F(TreeTest, ForEachSelectedWalksInTreeOrderAndStopsAtNegativeResult) {
  for (int i : {6, 2, 4, 0}) nodes[i]->setSelected(true);  // selected out of order
  // The nodes were selected as 6, 2, 4, 0, but the walk reports them in tree order.
  EXPECT_EQ(SelectedObjects(), (std::vector<int>{0, 2, 4, 6}));

  int calls = 0;
  auto thirdFails = [&](TvstHelper*, QTreeWidget*, QTreeWidgetItem*) { return ++calls == 3 ? -1 : 10; };
  // The callback returns 10, 10, then -1 on the third node; the walk stops there and the sum of
  // the earlier results, 20, is returned without the failing value.
  EXPECT_EQ(VstForEachSelected(&tree, thirdFails, nullptr), 20);
  calls = 0;
  auto firstFails = [&](TvstHelper*, QTreeWidget*, QTreeWidgetItem*) { return ++calls == 1 ? -1 : 10; };
  // A failure on the very first node gives 0, and no further node is visited.
  EXPECT_EQ(VstForEachSelected(&tree, firstFails, nullptr), 0);
  EXPECT_EQ(calls, 1);

  // A missing callback or tree gives -1, while a tree with nothing selected gives 0.
  EXPECT_EQ(VstForEachSelected(&tree, nullptr, nullptr), -1);
  EXPECT_EQ(VstForEachSelected(nullptr, thirdFails, nullptr), -1);
  tree.clearSelection();
  EXPECT_EQ(VstForEachSelected(&tree, thirdFails, nullptr), 0);
}

TEST_F(TreeTest, CollectSelectedGathersNodesInTreeOrder) {
  for (int i : {5, 1, 3}) nodes[i]->setSelected(true);
  auto* bare = new QTreeWidgetItem(&tree);  // selected node without an object entry
  bare->setSelected(true);
  TvstHelper helper;
  // Only the three nodes that carry objects are gathered, each adding 1 to the sum; the bare node
  // adds nothing and Objects stays empty.
  EXPECT_EQ(VstForEachSelected(&tree, &TvstHelper::CollectSelected, &helper), 3);
  EXPECT_EQ(helper.Nodes, (std::vector<QTreeWidgetItem*>{nodes[1], nodes[3], nodes[5]}));
  EXPECT_TRUE(helper.Objects.empty());
  // Without a helper to fill, CollectSelected reports -1.
  EXPECT_EQ(TvstHelper::CollectSelected(nullptr, &tree, nodes[1]), -1);
}

TEST_F(TreeTest, ClearSelectionAndUnselectNode) {
  for (int i : {1, 2, 6}) nodes[i]->setSelected(true);
  // The result is 1 only when a selected node was actually unselected; a repeat, a null tree or a
  // null node gives 0.
  EXPECT_EQ(VstUnselectNode(nullptr, &tree, nodes[1]), 1);
  EXPECT_EQ(VstUnselectNode(nullptr, &tree, nodes[1]), 0);
  EXPECT_EQ(VstUnselectNode(nullptr, nullptr, nodes[2]), 0);
  EXPECT_EQ(VstUnselectNode(nullptr, &tree, nullptr), 0);
  VstClearSelection(&tree);
  EXPECT_TRUE(tree.selectedItems().isEmpty());
}

TEST_F(TreeTest, SelectObjectFocusesItsNodeAsOnlySelection) {
  nodes[0]->setSelected(true);
  nodes[4]->setSelected(true);
  // Selecting object 2 drops the earlier selection of nodes 0 and 4, makes node 2 the only
  // selected node and focuses it.
  EXPECT_EQ(VstSelectObject(&tree, &objects[2]), nodes[2]);
  EXPECT_EQ(SelectedObjects(), (std::vector<int>{2}));
  EXPECT_EQ(VstFocusedObject(&tree), &objects[2]);
  // Tree updates must be enabled again once the selection is done.
  EXPECT_TRUE(tree.updatesEnabled());

  int other = 0;  // no node shows it: the first node
  // An object no node shows, and likewise null, falls back to the first node in the tree.
  EXPECT_EQ(VstSelectObject(&tree, &other), nodes[0]);
  EXPECT_EQ(SelectedObjects(), (std::vector<int>{0}));
  EXPECT_EQ(VstFocusedObject(&tree), &objects[0]);
  EXPECT_EQ(VstSelectObject(&tree, nullptr), nodes[0]);

  QTreeWidget empty;
  // A tree without nodes has nothing to select or focus, so both calls give null.
  EXPECT_EQ(VstSelectObject(&empty, &objects[0]), nullptr);
  EXPECT_EQ(VstFocusedObject(&empty), nullptr);
  EXPECT_EQ(VstSelectObject(nullptr, &objects[0]), nullptr);
}

}  // namespace
}  // namespace travon
