// The node store's zero-filled tables: every entry reads zero, whether the
// table comes from the allocator or is mapped, and whether it asks for its
// pages at once (a hash table) or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd_table.h"

namespace {

struct table_case {
  std::size_t entries;
  bool dense;
};

class BddTable : public ::testing::TestWithParam<table_case> {};

TEST_P(BddTable, EveryEntryStartsZeroAndKeepsWhatIsWritten) {
  const table_case c = GetParam();
  const std::size_t bytes = c.entries * sizeof(std::uint64_t);
  // A block of the same size written full and given back first: an
  // allocator hands it out again, so a table that skipped its zeros would
  // read this pattern.
  {
    void* dirty = std::malloc(bytes);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, bytes);
    std::free(dirty);
  }
  bdd_table<std::uint64_t> table(c.entries, c.dense);
  ASSERT_EQ(table.size(), c.entries);
  EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](std::uint64_t v) { return v == 0; }));
  for (std::size_t i = 0; i < c.entries; i += 97) table[i] = i + 1;
  bdd_table<std::uint64_t> moved;
  moved.swap(table);
  EXPECT_TRUE(table.empty());
  for (std::size_t i = 0; i < c.entries; ++i)
    ASSERT_EQ(moved[i], i % 97 == 0 ? i + 1 : 0) << "entry " << i;
}

// Below and above the size from which tables are mapped (2 MB).
INSTANTIATE_TEST_SUITE_P(SmallAndMapped, BddTable,
                         ::testing::Values(table_case{1024, false}, table_case{1024, true},
                                           table_case{100000, false}, table_case{100000, true},
                                           table_case{1u << 19, false}, table_case{1u << 19, true}),
                         [](const ::testing::TestParamInfo<table_case>& info) {
                           return std::to_string(info.param.entries) +
                                  (info.param.dense ? "_dense" : "_sparse");
                         });

}  // namespace
