// The ledger must number every comparison node exactly as building them
// would. A model of the node store replays random histories both ways:
// literally (every comparison node created at once) and through the ledger
// (nodes numbered in batches, built only when asked for).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "comparison_ledger.h"

namespace {

using shape = bdd_comparison_ledger::shape;
using key = std::tuple<int, int, int>;  // shape, upper, lower

struct literal_store {
  std::map<key, long long> nodes;
  long long next_id = 2;
  std::set<int> equations;

  long long find_or_create(shape s, int upper, int lower) {
    auto [it, fresh] = nodes.emplace(key{s, upper, lower}, next_id);
    if (fresh) ++next_id;
    return it->second;
  }
  void new_equation(int v) {
    for (int u : equations) {  // increasing index order
      int upper = std::min(u, v), lower = std::max(u, v);
      const shape order_above[] = {shape::upper_then_lower, shape::upper_else_lower,
                                   shape::upper_both_lower};
      const shape order_below[] = {shape::upper_else_lower, shape::upper_then_lower,
                                   shape::upper_both_lower};
      for (shape s : (u < v ? order_above : order_below)) find_or_create(s, upper, lower);
    }
    equations.insert(v);
  }
};

struct deferred_store {
  explicit deferred_store(int nb_vars) : ledger(nb_vars) {}
  bdd_comparison_ledger ledger;
  std::map<key, long long> nodes;
  long long next_id = 2;

  long long find_or_create(shape s, int upper, int lower) {
    auto it = nodes.find(key{s, upper, lower});
    if (it != nodes.end()) return it->second;
    long long id = ledger.reserved_id(s, upper, lower);
    if (id < 0) {
      id = next_id++;
      ledger.note_real_node(s, upper, lower);
    }
    nodes.emplace(key{s, upper, lower}, id);
    return id;
  }
  void new_equation(int v) {
    next_id += ledger.record_batch(v, next_id);
    ledger.add_equation(v);
  }
};

}  // namespace

TEST(ComparisonLedger, NumbersLikeLiteralComparisons) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int nb_vars = 2 + static_cast<int>(rng() % 40);
    literal_store literal;
    deferred_store deferred(nb_vars);
    std::vector<int> fresh(nb_vars);
    for (int i = 0; i < nb_vars; ++i) fresh[i] = i;
    std::shuffle(fresh.begin(), fresh.end(), rng);
    std::size_t next_fresh = 0;
    for (int step = 0; step < 120; ++step) {
      if (rng() % 3 == 0 && next_fresh < fresh.size()) {
        int v = fresh[next_fresh++];
        literal.new_equation(v);
        deferred.new_equation(v);
      } else {
        // Some operation builds a node of a comparison shape: over two
        // defined variables, one defined and one not, or neither.
        int a = static_cast<int>(rng() % nb_vars), b = static_cast<int>(rng() % nb_vars);
        if (a == b) continue;
        shape s = static_cast<shape>(rng() % 3);
        int upper = std::min(a, b), lower = std::max(a, b);
        ASSERT_EQ(literal.find_or_create(s, upper, lower),
                  deferred.find_or_create(s, upper, lower));
      }
      ASSERT_EQ(literal.next_id, deferred.next_id);
    }
    // Every comparison node, asked for at the end, has its literal number.
    for (const auto& [k, id] : literal.nodes) {
      auto [s, upper, lower] = k;
      ASSERT_EQ(id, deferred.find_or_create(static_cast<shape>(s), upper, lower));
    }
  }
}

TEST(ComparisonLedger, LargeBatchesStayCheap) {
  // 100,000 equations would be 1.5e10 literal nodes; the ledger only counts.
  const int n = 100000;
  bdd_comparison_ledger ledger(n);
  long long next_id = 2;
  for (int i = 0; i < n; ++i) {
    int v = (i * 7919) % n;
    next_id += ledger.record_batch(v, next_id);
    ledger.add_equation(v);
  }
  EXPECT_EQ(2 + 3LL * n * (n - 1) / 2, next_id);
  // The last node numbered: the last equation against the one of highest
  // index before it (batches run in index order).
  int last = ((n - 1) * 7919) % n;
  int highest = last == n - 1 ? n - 2 : n - 1;
  EXPECT_EQ(next_id - 1, ledger.reserved_id(bdd_comparison_ledger::upper_both_lower,
                                            std::min(last, highest), std::max(last, highest)));
}
