// Build-and-count workloads for the BDD package: n-queens, random two-level
// covers and composition in a large diagram. Each reports the nodes created
// per second and the time per top-level operation.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "bddpp.h"
#include "big_stack.h"

namespace {

// The n-queens constraint: one queen per row, none sharing a column or a
// diagonal. Variables row-major, one per square.
bdd queens(bddpp_manager& m, int n, long long& operations) {
  std::vector<bdd> x;
  for (int i = 0; i < n * n; ++i) x.push_back(m.New_var_last("q" + std::to_string(i)));
  auto at = [&](int r, int c) -> const bdd& { return x[r * n + c]; };
  bdd all = m.Bdd_one();
  for (int r = 0; r < n; ++r) {
    bdd row = m.Bdd_zero();
    for (int c = 0; c < n; ++c) {
      row = m.Bdd_or(row, at(r, c));
      ++operations;
    }
    all = m.Bdd_and(all, row);
    ++operations;
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // Square (r, c) taken excludes every square it attacks.
      bdd free = m.Bdd_one();
      for (int r2 = 0; r2 < n; ++r2) {
        for (int c2 = 0; c2 < n; ++c2) {
          if (r2 == r && c2 == c) continue;
          bool attacks = r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c;
          if (!attacks) continue;
          free = m.Bdd_and(free, m.Bdd_not(at(r2, c2)));
          ++operations;
        }
      }
      all = m.Bdd_and(all, m.Bdd_or(m.Bdd_not(at(r, c)), free));
      operations += 2;
    }
  }
  return all;
}

void report(benchmark::State& state, long long nodes, long long operations) {
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["nodes_per_s"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  // Seconds per top-level operation, shown with SI prefixes (n = ns).
  state.counters["s_per_op"] = benchmark::Counter(
      static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Queens(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  bool cached = state.range(1) != 0;
  long long nodes = 0, operations = 0;
  for (auto _ : state) {
    bddpp_manager m;
    m.Set_computed_tables(cached);
    bdd all = queens(m, n, operations);
    benchmark::DoNotOptimize(all.node());
    nodes += m.next_node_id - 1;
  }
  report(state, nodes, operations);
}
BENCHMARK(BM_Queens)
    ->ArgsProduct({{6, 7, 8, 9}, {1}})
    ->Args({6, 0})
    ->Args({7, 0})
    ->Unit(benchmark::kMillisecond);

// OR of random products over 16 inputs, each literal present with
// probability 1/2.
void BM_RandomCover(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  long long nodes = 0, operations = 0;
  for (auto _ : state) {
    bddpp_manager m;
    std::vector<bdd> x;
    for (int i = 0; i < 16; ++i) x.push_back(m.New_var_last("i" + std::to_string(i)));
    std::mt19937 rng(42);
    bdd cover = m.Bdd_zero();
    for (int r = 0; r < rows; ++r) {
      bdd product = m.Bdd_one();
      for (int i = 15; i >= 0; --i) {
        unsigned pick = rng() % 4;
        if (pick == 0) product = m.Bdd_and(x[i], product);
        if (pick == 1) product = m.Bdd_and(m.Bdd_not(x[i]), product);
        operations += pick < 2;
      }
      cover = m.Bdd_or(cover, product);
      ++operations;
    }
    benchmark::DoNotOptimize(cover.node());
    nodes += m.next_node_id - 1;
  }
  report(state, nodes, operations);
}
BENCHMARK(BM_RandomCover)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Composition of one variable by a function in a large diagram: the
// 8-queens constraint with a middle square replaced by the XOR of two others.
void BM_ComposeInLargeDiagram(benchmark::State& state) {
  bddpp_manager m;
  long long operations = 0;
  bdd all = queens(m, 8, operations);
  bdd g = m.Bdd_xor(m.Bdd_var_by_index(3), m.Bdd_var_by_index(60));
  long long nodes = 0, composed = 0;
  int k = 0;
  for (auto _ : state) {
    // A different variable each time so the caches cannot answer at once.
    bdd x = m.Bdd_var_by_index(20 + (k++ % 24));
    long long before = m.next_node_id;
    bdd r = m.Bdd_compose(all, x, g);
    benchmark::DoNotOptimize(r.node());
    nodes += m.next_node_id - before;
    ++composed;
  }
  report(state, nodes, composed);
}
BENCHMARK(BM_ComposeInLargeDiagram)->Iterations(24)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A cube of 200,000 literals built from the bottom, its support queried,
// and OR-ed with a second cube of the same variables: run on the big stack
// as the program runs.
void BM_DeepCube(benchmark::State& state) {
  const int deep = 200000;
  long long nodes = 0, operations = 0;
  for (auto _ : state) {
    run_on_big_stack([&] {
      bddpp_manager m;
      for (int i = 0; i < deep; ++i) m.New_var_last("v" + std::to_string(i));
      bdd c1 = m.Bdd_one(), c2 = m.Bdd_one();
      for (int i = deep - 1; i >= 0; --i) {
        bdd v = m.Bdd_var_by_index(i);
        c1 = m.Bdd_and(v, c1);
        c2 = m.Bdd_and(i % 2 ? m.Bdd_not(v) : v, c2);
      }
      std::set<int> support = m.set_of_id_depend_on(c1);
      benchmark::DoNotOptimize(support.size());
      benchmark::DoNotOptimize(m.Bdd_depends_on(c1, m.Bdd_var_by_index(deep - 1)));
      bdd both = m.Bdd_or(c1, c2);
      benchmark::DoNotOptimize(both.node());
      nodes += m.next_node_id - 1;
      operations += 2LL * deep + 3;
      return 0;
    });
  }
  report(state, nodes, operations);
}
BENCHMARK(BM_DeepCube)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A conjunction answered at its root by the operation cache: the cost of a
// cached operation seen from the caller (handles included).
void BM_CachedAnd(benchmark::State& state) {
  bddpp_manager m;
  long long operations = 0;
  bdd all = queens(m, 7, operations);
  bdd other = m.Bdd_or(m.Bdd_var_by_index(5), m.Bdd_var_by_index(40));
  m.Bdd_and(all, other);
  long long before = m.next_node_id, done = 0;
  for (auto _ : state) {
    bdd again = m.Bdd_and(all, other);
    benchmark::DoNotOptimize(again.node());
    ++done;
  }
  if (m.next_node_id != before) state.SkipWithError("a cached conjunction created nodes");
  report(state, 0, done);
}
BENCHMARK(BM_CachedAnd);

}  // namespace
