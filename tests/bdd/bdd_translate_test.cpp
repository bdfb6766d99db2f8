// Translation of functions between managers: the map of indexes, the cache
// across calls (while hashed, and after it moves to its array) and the null
// handle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bdd_test_support.h"
#include "bdd_translate.h"
#include "bddpp.h"

namespace {

// A random function of the first `vars` variables of m, from its minterms.
bdd random_function(bddpp_manager& m, int vars, std::mt19937& random) {
  bdd f = m.Bdd_zero();
  for (std::uint64_t minterm = 0; minterm < (std::uint64_t(1) << vars); ++minterm) {
    if (random() % 2) continue;
    bdd cube = m.Bdd_one();
    for (int v = 0; v < vars; ++v) {
      const bdd x = m.Bdd_var_by_index(v);
      cube = m.Bdd_and(cube, (minterm >> v) & 1u ? x : m.Bdd_not(x));
    }
    f = m.Bdd_or(f, cube);
  }
  return f;
}

// Whether g (in the target) is f (in the source) with variable v renamed map[v].
void expect_renamed(const bdd& f, const bdd& g, int vars, const std::vector<int>& map) {
  for (std::uint64_t m = 0; m < (std::uint64_t(1) << vars); ++m) {
    std::uint64_t renamed = 0;
    for (int v = 0; v < vars; ++v) renamed |= ((m >> v) & 1u) << map[v];
    ASSERT_EQ(eval_bdd(f, m), eval_bdd(g, renamed)) << "at minterm " << m;
  }
}

TEST(BddTranslate, RenamesThroughTheMapAndSharesTheCacheAcrossCalls) {
  const int vars = 6;
  bddpp_manager source, target;
  for (int v = 0; v < vars; ++v) source.New_var_last("s" + std::to_string(v));
  for (int v = 0; v < vars + 2; ++v) target.New_var_last("t" + std::to_string(v));
  const std::vector<int> map = {7, 0, 5, 2, 6, 3};  // a permutation into a wider target
  std::mt19937 random(35);
  bdd_isomorphe_cache cache;
  for (int round = 0; round < 8; ++round) {
    const bdd f = random_function(source, vars, random);
    const bdd g = bdd_translate(&target, f, map.data(), &cache);
    ASSERT_EQ(g.manager_ptr, &target);
    expect_renamed(f, g, vars, map);
    // The complement is the complement's translation.
    EXPECT_EQ(target.Bdd_not(g), bdd_translate(&target, source.Bdd_not(f), map.data(), &cache));
    // Again, with and without the cache: the same function, no new node.
    const long long made = target.next_node_id;
    EXPECT_EQ(g, bdd_translate(&target, f, map.data(), &cache));
    EXPECT_EQ(g, bdd_translate(&target, f, map.data()));
    EXPECT_EQ(made, target.next_node_id);
  }
  EXPECT_EQ(bdd(), bdd_translate(&target, bdd(), map.data(), &cache));
}

TEST(BddTranslate, CacheGoesOnForNodesMadeAfterItsMoveToTheArray) {
  // The parity of 40 variables reaches about as many edges as the source has
  // nodes, so the cache leaves its table for the array indexed by node id;
  // the functions made after that have ids past the array.
  const int vars = 40;
  bddpp_manager source, target;
  std::vector<int> map;
  for (int v = 0; v < vars; ++v) {
    source.New_var_last("s" + std::to_string(v));
    target.New_var_last("t" + std::to_string(v));
    map.push_back(vars - 1 - v);
  }
  // Built from the bottom, one node pair per variable, so that the parity's
  // nodes are most of the source's.
  bdd parity = source.Bdd_var_by_index(vars - 1);
  for (int v = vars - 2; v >= 0; --v) parity = source.Bdd_ite(1, v, source.Bdd_not(parity), parity);
  bdd_isomorphe_cache cache;
  const bdd translated = bdd_translate(&target, parity, map.data(), &cache);
  const std::size_t after_parity = cache.size();
  ASSERT_GT(after_parity * 8, static_cast<std::size_t>(source.next_node_id));

  bdd later = source.Bdd_one();
  for (int v = 0; v < vars; v += 3) later = source.Bdd_and(later, source.Bdd_var_by_index(v));
  later = source.Bdd_or(later, parity);
  const bdd later_translated = bdd_translate(&target, later, map.data(), &cache);
  EXPECT_GT(cache.size(), after_parity);
  const long long made = target.next_node_id;
  EXPECT_EQ(later_translated, bdd_translate(&target, later, map.data(), &cache));
  EXPECT_EQ(translated, bdd_translate(&target, parity, map.data(), &cache));
  EXPECT_EQ(made, target.next_node_id);
  // Without a cache the same functions come out.
  EXPECT_EQ(later_translated, bdd_translate(&target, later, map.data()));

  // The translation of the parity is the parity of the target.
  bdd expected = target.Bdd_zero();
  for (int v = 0; v < vars; ++v) expected = target.Bdd_xor(expected, target.Bdd_var_by_index(v));
  EXPECT_EQ(expected, translated);
}

}  // namespace
