// The ledger of deferred literal comparisons: the cost of numbering one
// batch per equation and of answering the reserved id of a comparison node,
// with the memory it keeps per equation. A composition of n equations asks
// for n batches; its operations then ask for reserved ids of the comparison
// shapes they happen to build.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "comparison_ledger.h"

namespace {

// Equations arrive in a scattered index order, as a composition of two
// parts enters them (part 0's variables, then part 1's, each block mapped
// elsewhere in the composite).
std::vector<int> arrival_order(int n) {
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = static_cast<int>((i * 7919LL) % n);
  return order;
}

void BM_LedgerBatches(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<int> order = arrival_order(n);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bdd_comparison_ledger ledger(n);
    long long next_id = 2;
    for (int v : order) {
      next_id += ledger.record_batch(v, next_id);
      ledger.add_equation(v);
    }
    benchmark::DoNotOptimize(next_id);
    bytes = ledger.memory_bytes();
  }
  state.counters["bytes_per_equation"] = static_cast<double>(bytes) / n;
  state.SetComplexityN(n);
}
BENCHMARK(BM_LedgerBatches)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond);

void BM_LedgerReservedIds(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<int> order = arrival_order(n);
  bdd_comparison_ledger ledger(n);
  long long next_id = 2;
  for (int v : order) {
    next_id += ledger.record_batch(v, next_id);
    ledger.add_equation(v);
  }
  std::mt19937 rng(1);
  for (auto _ : state) {
    int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    if (a == b) b = (b + 1) % n;
    benchmark::DoNotOptimize(ledger.reserved_id(bdd_comparison_ledger::upper_both_lower,
                                                std::min(a, b), std::max(a, b)));
  }
}
BENCHMARK(BM_LedgerReservedIds)->RangeMultiplier(4)->Range(1 << 12, 1 << 18);

}  // namespace
