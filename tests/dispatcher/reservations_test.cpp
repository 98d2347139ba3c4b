/*
 * Tests the key/value reservation list. Index lookups return the first match at or after a start
 * index, and -1 when nothing matches or the start lies past the end. FindByKey and FindPair return
 * a pointer to that entry, or null. Put depends on Mode: 0 always appends, 1 overwrites the value
 * of an existing key, and 2 appends unless the exact pair exists. TGLAUBestand starts in mode 1,
 * and UserOf gives the value of the first entry for a key, or 0.
 */
#include "dispatcher/reservations.h"

#include <gtest/gtest.h>

namespace travon {
namespace {

TEST(Reservations, LookupsFindTheFirstMatchFromTheStartIndex) {
  TGLAUBaseList list;
  list.NewItem(5, 0);
  list.NewItem(6, 1001);
  list.NewItem(5, 1001);
  list.NewItem(7, 0);
  EXPECT_EQ(list.IndexOfKey(5), 0);
  EXPECT_EQ(list.IndexOfKey(5, 1), 2);
  // Section 5 at index 2 lies before start 3, so nothing is found.
  EXPECT_EQ(list.IndexOfKey(5, 3), -1);
  EXPECT_EQ(list.IndexOfKey(5, 99), -1);
  EXPECT_EQ(list.IndexOfKey(8), -1);
  EXPECT_EQ(list.IndexOfValue(1001), 1);
  EXPECT_EQ(list.IndexOfValue(1001, 2), 2);
  // The pair search skips (5,0) at index 0 and finds (5,1001) at index 2.
  EXPECT_EQ(list.IndexOfPair(5, 1001), 2);
  EXPECT_EQ(list.FindPair(5, 1001), &list.Item(2));
  EXPECT_EQ(list.FindByKey(7), &list.Item(3));
  EXPECT_EQ(list.FindByKey(9), nullptr);
  // A key beyond the 32-bit range matches nothing (no wrap-around).
  list.NewItem(0, 0);
  // Truncating 1 << 32 to 32 bits would give 0 and match the (0,0) entry just added; the lookup
  // must give -1 instead.
  EXPECT_EQ(list.IndexOfKey(std::int64_t{1} << 32), -1);
}

TEST(Reservations, PutFollowsTheMode) {
  TGLAUBaseList append;
  append.Put(5, 1);
  append.Put(5, 1);
  EXPECT_EQ(append.Count(), 2);

  TGLAUBaseList unique_key;
  unique_key.Mode = 1;
  unique_key.Put(5, 1);
  // In mode 1, Put returns a reference to the entry it changed.
  TGLAUser& changed = unique_key.Put(5, 2);
  EXPECT_EQ(unique_key.Count(), 1);
  EXPECT_EQ(changed.Value, 2);

  TGLAUBaseList unique_pair;
  unique_pair.Mode = 2;
  unique_pair.Put(5, 1);
  unique_pair.Put(5, 1);
  unique_pair.Put(5, 2);
  // In mode 2, (5,1) is stored once and (5,2) is added, giving two entries.
  EXPECT_EQ(unique_pair.Count(), 2);
}

TEST(Reservations, BestandIsUniqueKeyAndReportsTheFirstHolder) {
  TGLAUBestand bestand;
  EXPECT_EQ(bestand.Mode, 1);
  bestand.NewItem(5, 1001);
  bestand.NewItem(5, 1002);
  // UserOf reports the first entry for section 5; a section without an entry gives 0.
  EXPECT_EQ(bestand.UserOf(5), 1001);
  EXPECT_EQ(bestand.UserOf(6), 0);
}

}  // namespace
}  // namespace travon
