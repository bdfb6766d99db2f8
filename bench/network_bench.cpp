// Equation network: the critical-path walks and the BLIF output on networks
// with many reconvergent paths, and entering equations by the thousand.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "bddpp.h"

namespace {

// An n x n grid: g(i,j) = g(i-1,j) AND g(i,j-1), fed by 2n - 1 inputs on
// two sides. The corner is reached along C(2n-2, n-1) paths.
struct grid {
  bddpp_manager* m = new bddpp_manager;
  std::unique_ptr<Bddexpressionwood> w{new Bddexpressionwood(m)};
  int n;
  std::vector<int> index;  // variable index of g(i,j), row-major

  explicit grid(int size) : n(size), index(size * size) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        bdd v = w->New_var_last("g" + std::to_string(i) + "_" + std::to_string(j));
        index[i * n + j] = static_cast<int>(m->Bdd_if_index(v));
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == 0 || j == 0) continue;  // inputs
        bdd up = m->Bdd_var_by_index(index[(i - 1) * n + j]);
        bdd left = m->Bdd_var_by_index(index[i * n + j - 1]);
        new Bddexpression(w.get(), m->Bdd_var_by_index(index[i * n + j]), m->Bdd_and(up, left),
                          0, 0);
      }
  }
};

void BM_BuildGrid(benchmark::State& state) {
  for (auto _ : state) {
    grid g(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(g.w->exp_number());
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_BuildGrid)->Arg(32)->Arg(100)->Arg(200)->Complexity();

void BM_UpWalkGridCorner(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  const int corner = g.index.back();
  for (auto _ : state) benchmark::DoNotOptimize(g.w->up_critical_path(corner, 0, 0));
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_UpWalkGridCorner)->Arg(32)->Arg(100)->Arg(200)->Arg(400)->Complexity();

void BM_DownWalkGridInput(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(g.w->down_critical_path(g.index[1], 0, 0));
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_DownWalkGridInput)->Arg(32)->Arg(100)->Arg(200)->Complexity();

// The composition merges outputs through setBddExp: each call walks the
// users down and the dependencies up.
void BM_SetBddExpGridMiddle(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  const int n = g.n;
  const int middle = g.index[(n / 2) * n + n / 2];
  Bddexpression* e = g.w->Exp_table()[middle];
  bdd f = e->bdd_exp;
  bdd h = g.m->Bdd_or(f, g.m->Bdd_var_by_index(g.index[(n / 2 - 1) * n + n / 2 - 1]));
  bool flip = false;
  for (auto _ : state) {
    e->setBddExp(flip ? f : h);
    flip = !flip;
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_SetBddExpGridMiddle)->Arg(32)->Arg(100)->Arg(200)->Complexity();

// A merge ORs each output driven by both machines into its equation, one
// output after the other, over one large network: after the first, each
// change should cost about its own cone, not the network's.
void BM_MergeOutputsOverGrid(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  const int outputs = 128;
  std::vector<Bddexpression*> out;
  const bdd corner = g.m->Bdd_var_by_index(g.index.back());
  for (int k = 0; k < outputs; ++k) {
    bdd v = g.w->New_var_last("out" + std::to_string(k));
    out.push_back(new Bddexpression(g.w.get(), v, corner, 0, 0));
  }
  const bdd other = g.m->Bdd_var_by_index(g.index[1]);
  int k = 0;
  for (auto _ : state) {
    Bddexpression* e = out[k++ % outputs];
    e->setBddExp(g.m->Bdd_xor(e->bdd_exp, other));
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_MergeOutputsOverGrid)->Arg(100)->Arg(200)->Arg(400)->Complexity();

// A clock read by every equation of two machines: the first machine's
// users are entered in increasing order, the second's fall between them.
void BM_EnterUsersOfOneSignal(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Bddexpressionwood> w(new Bddexpressionwood(new bddpp_manager));
    {
      // Handles go before their manager.
      const bdd clock = w->New_var_last("clk");
      std::vector<bdd> vars;
      for (int u = 0; u < users; ++u) vars.push_back(w->New_var_last("u" + std::to_string(u)));
      state.ResumeTiming();
      for (int pass = 0; pass < 2; ++pass)
        for (int u = pass; u < users; u += 2) new Bddexpression(w.get(), vars[u], clock, 0, 0);
      benchmark::DoNotOptimize(w->to_vars[0].size());
      state.PauseTiming();
    }
    w.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnterUsersOfOneSignal)->Arg(20000)->Arg(200000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_PutBlifGrid(benchmark::State& state) {
  grid g(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::ostringstream os;
    g.w->Put_blif(os, "node");
    benchmark::DoNotOptimize(os.str().size());
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_PutBlifGrid)->Arg(32)->Arg(100)->Arg(200)->Complexity();

}  // namespace
