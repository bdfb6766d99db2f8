// Covers of small functions in a manager of many variables, as the equation
// text of a large network asks for them: the cost must follow the functions,
// not the size of the manager.
//
//   BM_LevelOneCovers/N    2,000 functions of three variables each, level 1,
//                          in a manager of N variables
//   BM_LevelTwoCovers/N    the same at level 2 (implicant trees)
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <vector>

#include "bddpp.h"

namespace {

struct spread_functions {
  bddpp_manager m;
  std::vector<bdd> functions;  // a b' + c over variables far apart
  explicit spread_functions(int nb_vars) {
    for (int i = 0; i < nb_vars; ++i) m.New_var_last("v" + std::to_string(i));
    const int step = nb_vars / 2000;
    for (int i = 0; i + 2 < nb_vars && functions.size() < 2000; i += step) {
      bdd a = m.Bdd_var_by_index(i), b = m.Bdd_var_by_index(i + 1),
          c = m.Bdd_var_by_index(i + 2);
      functions.push_back(m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), c));
    }
  }
};

void run_level(benchmark::State& state, int level) {
  spread_functions s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const bdd& f : s.functions) {
      std::list<bdd> cover;
      s.m.Bdd_sop(f, cover, level);
      benchmark::DoNotOptimize(cover);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(s.functions.size()));
}

void BM_LevelOneCovers(benchmark::State& state) { run_level(state, 1); }
void BM_LevelTwoCovers(benchmark::State& state) { run_level(state, 2); }
BENCHMARK(BM_LevelOneCovers)->Arg(4000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelTwoCovers)->Arg(4000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
