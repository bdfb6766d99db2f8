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
  deferred_store(int nb_vars, int block_shift) : ledger(nb_vars, block_shift) {}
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

// Counting blocks of 2 and 4 cross block boundaries of both kinds (indexes
// and equations) many times; 0 is the size a run chooses.
class ComparisonLedgerBlocks : public ::testing::TestWithParam<int> {};

TEST_P(ComparisonLedgerBlocks, NumbersLikeLiteralComparisons) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int nb_vars = 2 + static_cast<int>(rng() % 40);
    literal_store literal;
    deferred_store deferred(nb_vars, GetParam());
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

INSTANTIATE_TEST_SUITE_P(BlockShifts, ComparisonLedgerBlocks, ::testing::Values(0, 1, 2));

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

// The same property on the real node store: one manager compares literals
// with Bdd_equiv, the other defers; random operations in between build
// functions that contain comparison-shaped nodes.
#include "bddpp.h"

TEST(DeferredComparisons, SameNodeIdsAsBddEquiv) {
  std::mt19937 rng(777);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const int nb_vars = 3 + static_cast<int>(rng() % 20);
    bddpp_manager literal, deferred;
    for (int i = 0; i < nb_vars; ++i) {
      literal.New_var_last("v" + std::to_string(i));
      deferred.New_var_last("v" + std::to_string(i));
    }
    deferred.Defer_literal_comparisons();
    std::vector<int> defined;  // increasing index order, as the network lists them
    std::vector<bdd> lit_results, def_results;
    for (int step = 0; step < 80; ++step) {
      int v = static_cast<int>(rng() % nb_vars);
      if (rng() % 3 == 0) {
        // A new equation for v: the search for an equation of the same
        // variable, literally and deferred.
        bool found = false;
        for (int u : defined) {
          if (literal.Bdd_equiv(literal.Bdd_var_by_index(u), literal.Bdd_var_by_index(v))) {
            found = true;
            break;
          }
        }
        ASSERT_EQ(found, deferred.Has_recorded_definition(v));
        if (!found) {
          deferred.Record_comparison_batch(v);
          defined.insert(std::lower_bound(defined.begin(), defined.end(), v), v);
          deferred.Record_definition(v);
        }
      } else {
        // An operation over literals and earlier results.
        int w = static_cast<int>(rng() % nb_vars);
        int op = static_cast<int>(rng() % 4);
        auto build = [&](bddpp_manager& m, std::vector<bdd>& results) {
          bdd x = m.Bdd_var_by_index(v), y = m.Bdd_var_by_index(w);
          if (!results.empty() && rng() % 2 == 0) y = results[rng() % results.size()];
          bdd r;
          switch (op) {
            case 0: r = m.Bdd_or(m.Bdd_not(x), y); break;
            case 1: r = m.Bdd_and(x, m.Bdd_not(y)); break;
            case 2: r = m.Bdd_xor(x, y); break;
            default: r = m.Bdd_or(x, y); break;
          }
          results.push_back(r);
          return r;
        };
        std::mt19937 saved = rng;
        bdd a = build(literal, lit_results);
        rng = saved;
        bdd b = build(deferred, def_results);
        ASSERT_EQ(a.node()->node_id, b.node()->node_id);
        ASSERT_EQ(a.link_type(), b.link_type());
      }
      ASSERT_EQ(literal.next_node_id, deferred.next_node_id);
    }
    // Asking afterwards for every comparison node gives its literal id.
    for (std::size_t i = 0; i < defined.size(); ++i)
      for (std::size_t j = 0; j < defined.size(); ++j) {
        if (i == j) continue;
        bdd a = literal.Bdd_xor(literal.Bdd_var_by_index(defined[i]),
                                literal.Bdd_var_by_index(defined[j]));
        bdd b = deferred.Bdd_xor(deferred.Bdd_var_by_index(defined[i]),
                                 deferred.Bdd_var_by_index(defined[j]));
        ASSERT_EQ(a.node()->node_id, b.node()->node_id);
      }
    ASSERT_EQ(literal.next_node_id, deferred.next_node_id);
  }
}
