// The n-queens constraint built with and/or by this package and by BuDDy,
// a classic BDD package, in one binary: the same construction, step for step.
// Built only where BuDDy (Debian's libbdd-dev) is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bddpp.h"

extern "C" int buddy_queens(int n);  // queens_buddy.c

namespace {

// Row-major squares; one queen per row; a taken square excludes every
// square it attacks.
template <class B, class Var, class And, class Or, class Not>
B queens(int n, B one, B zero, Var var, And conj, Or disj, Not neg) {
  auto at = [&](int r, int c) { return var(r * n + c); };
  B all = one;
  for (int r = 0; r < n; ++r) {
    B row = zero;
    for (int c = 0; c < n; ++c) row = disj(row, at(r, c));
    all = conj(all, row);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      B free = one;
      for (int r2 = 0; r2 < n; ++r2)
        for (int c2 = 0; c2 < n; ++c2) {
          if (r2 == r && c2 == c) continue;
          if (r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c)
            free = conj(free, neg(at(r2, c2)));
        }
      all = conj(all, disj(neg(at(r, c)), free));
    }
  return all;
}

void BM_QueensFsmfuse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long long nodes = 0;
  for (auto _ : state) {
    bddpp_manager m;
    std::vector<bdd> x;
    for (int i = 0; i < n * n; ++i) x.push_back(m.New_var_last("q" + std::to_string(i)));
    bdd all = queens<bdd>(
        n, m.Bdd_one(), m.Bdd_zero(), [&](int i) { return x[i]; },
        [&](const bdd& f, const bdd& g) { return m.Bdd_and(f, g); },
        [&](const bdd& f, const bdd& g) { return m.Bdd_or(f, g); },
        [&](const bdd& f) { return m.Bdd_not(f); });
    benchmark::DoNotOptimize(all.node());
    nodes += m.next_node_id - 1;
  }
  state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
  state.counters["bytes_per_node"] = static_cast<double>(sizeof(bdd_node));
}

void BM_QueensBuddy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int nodes = 0;
  for (auto _ : state) nodes = buddy_queens(n);
  state.counters["result_nodes"] = nodes;
  // BuDDy's node: reference count and level, low, high, hash and chain links.
  state.counters["bytes_per_node"] = 20;
}

}  // namespace

BENCHMARK(BM_QueensFsmfuse)->DenseRange(8, 11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueensBuddy)->DenseRange(8, 11)->Unit(benchmark::kMillisecond);

// BuDDy's library keeps static objects of its own C++ handle class, which
// is named like this package's handle. At exit the runtime may destroy them
// with this package's destructor (the executable's definition of the name
// wins), which reads them as something they are not and crashes after every
// figure is out. So this benchmark ends without running static destructors.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  std::_Exit(0);
}
