// The compact ordered set behind the dependency sets: against a tree set on
// random operations, and on the insert orders a large circuit produces.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "int_set.h"

namespace {

TEST(IntSet, BehavesLikeATreeSetUnderRandomOperations) {
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    int_set s;
    std::set<int> t;
    // Small ranges repeat elements; large ones grow past the in-place size.
    const int range = 1 + round % 150;
    const int ops = static_cast<int>(rng() % 400);
    for (int k = 0; k < ops; ++k) {
      const int x = static_cast<int>(rng() % range) - range / 4;  // negatives too
      switch (rng() % 6) {
        case 0:
        case 1:
        case 2:
          s.insert(x);
          t.insert(x);
          break;
        case 3:
          ASSERT_EQ(t.erase(x), s.erase(x));
          break;
        case 4:
          ASSERT_EQ(t.count(x), s.count(x));
          ASSERT_EQ(t.count(x) ? x : -1000, s.find(x) != s.end() ? *s.find(x) : -1000);
          break;
        default:
          ASSERT_EQ(t.empty(), s.empty());
          ASSERT_EQ(t.size(), s.size());
          break;
      }
    }
    ASSERT_EQ(t, s) << round;
    ASSERT_EQ(std::vector<int>(t.begin(), t.end()), std::vector<int>(s.begin(), s.end()));
    // Copies and moves carry the elements, parked ones included.
    s.insert(range + 5);
    s.insert(-range - 5);
    t.insert(range + 5);
    t.insert(-range - 5);
    int_set copy = s;
    int_set moved = std::move(copy);
    ASSERT_EQ(t, moved);
    copy = moved;
    ASSERT_TRUE(copy == s);
    s.clear();
    ASSERT_TRUE(s.empty());
    ASSERT_EQ(s.begin(), s.end());
    ASSERT_NE(copy, s);
    ASSERT_EQ(t, std::set<int>(copy));
  }
}

TEST(IntSet, ConstructionSortsAndDropsRepeats) {
  const struct {
    std::vector<int> in;
    std::vector<int> out;
  } cases[] = {
      {{}, {}},
      {{3}, {3}},
      {{1, 2, 3}, {1, 2, 3}},
      {{3, 1, 2, 3, 1}, {1, 2, 3}},
      {{-2, 7, -2, 0}, {-2, 0, 7}},
  };
  for (const auto& c : cases) {
    int_set s(c.in.begin(), c.in.end());
    EXPECT_EQ(c.out, std::vector<int>(s.begin(), s.end()));
  }
  int_set listed = {5, 4, 5};
  EXPECT_EQ((std::set<int>{4, 5}), listed);
  listed = {9};
  EXPECT_EQ((std::set<int>{9}), listed);
}

// The users of a clock or a reset: one insert per user. The first machine's
// users come in increasing order, the second machine's between them.
TEST(IntSet, TwoHundredThousandUsersInTwoInterleavedRuns) {
  const int users = 200000;
  int_set s;
  for (int u = 0; u < users; u += 2) s.insert(u);
  for (int u = users - 1; u > 0; u -= 2) s.insert(u);
  ASSERT_EQ(std::size_t(users), s.size());
  int expected = 0;
  for (int u : s) ASSERT_EQ(expected++, u);
  // Reading between inserts keeps the set whole at each step.
  for (int u = 0; u < 1000; ++u) {
    s.insert(users + 1000 - u);
    ASSERT_EQ(1, int(s.count(users + 1000 - u)));
  }
  EXPECT_EQ(std::size_t(users + 1000), s.size());
}

}  // namespace
