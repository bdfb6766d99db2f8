// Composition costs: the translation between managers (linear in the nodes
// of what is translated) and whole merges, whose equation search compares
// every new equation with all earlier ones.
#include <benchmark/benchmark.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "b_automaton.h"
#include "big_stack.h"

namespace {

// A machine of n latches: d_i = q_i XOR q_(i+1) XOR in, output o_i = q_i.
b_automaton* ring(int n, b_autom_dec*& dec) {
  std::list<std::string> states, next_states;
  std::set<std::string> outputs;
  for (int i = 0; i < n; ++i) {
    states.push_back("q" + std::to_string(i));
    next_states.push_back("d" + std::to_string(i));
    outputs.insert("o" + std::to_string(i));
  }
  dec = new b_autom_dec(states, next_states, {"in"}, outputs, {});
  bddpp_manager* m = dec->manager_associe();
  for (int i = 0; i < n; ++i) {
    bdd q = m->Bdd_var_by_name("q" + std::to_string(i));
    bdd next = m->Bdd_var_by_name("q" + std::to_string((i + 1) % n));
    bdd f = m->Bdd_xor(m->Bdd_xor(q, next), m->Bdd_var_by_name("in"));
    new Bddexpression(dec->wood, m->Bdd_var_by_name("d" + std::to_string(i)), f, 0, 0);
    new Bddexpression(dec->wood, m->Bdd_var_by_name("o" + std::to_string(i)), q, 0, 0);
  }
  std::vector<int> init(n + 1, 0);
  return new b_automaton(dec, init.data(), m->Bdd_one(), m->Bdd_zero());
}

void BM_TranslateParity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::set<std::string> inputs;
  for (int v = 0; v < n; ++v) inputs.insert("v" + std::to_string(100000 + v));
  b_autom_dec dec({}, {}, inputs, {}, {});
  bddpp_manager* m = dec.manager_associe();
  bdd parity = m->Bdd_zero();
  for (int v = n - 1; v >= 0; --v) parity = m->Bdd_xor(m->Bdd_var_by_index(v), parity);
  std::vector<int> reversed(n);
  for (int v = 0; v < n; ++v) reversed[v] = v;
  std::vector<int> init(1, 0);
  b_automaton a(&dec, init.data(), bdd(), bdd());
  for (auto _ : state) {
    bddpp_manager target;
    for (int v = 0; v < n; ++v) target.New_var_last("w" + std::to_string(v));
    run_on_big_stack([&] {
      benchmark::DoNotOptimize(a.bdd_isomorphe(&target, parity, reversed.data()));
      return 0;
    });
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_TranslateParity)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_MergeRings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  b_autom_dec *d0 = nullptr, *d1 = nullptr;
  b_automaton* a0 = ring(n, d0);
  b_automaton* a1 = ring(n, d1);
  for (auto _ : state) {
    b_automaton* merged = nullptr;
    run_on_big_stack([&] {
      merged = merge(a0, a1);
      return 0;
    });
    state.PauseTiming();
    state.counters["nodes"] = static_cast<double>(merged->manager_associe()->Nb_nodes());
    delete merged;
    state.ResumeTiming();
  }
  delete a0;
  delete a1;
  delete d0;
  delete d1;
  state.SetComplexityN(n);
}
BENCHMARK(BM_MergeRings)->RangeMultiplier(2)->Range(64, 512)->Unit(benchmark::kMillisecond);

}  // namespace
