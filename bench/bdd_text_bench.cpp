// The BLIF node printer is on the path of every run that writes a machine:
// its cost per node, and the cost of its line ends on a real file.
//
//   BM_PrintDeepChain/N    one diagram N levels deep (a parity chain)
//   BM_PrintManyDiagrams/N N small diagrams, one printer call each, as the
//                          network writer makes them
//   BM_LinesFlushedEach/N  the same bytes as BM_PrintManyDiagrams written
//                          line by line with a flush per line: the reference
//                          the printer's buffering is measured against
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bddpp.h"

namespace {

struct deep_chain {
  bddpp_manager m;
  bdd root;
  explicit deep_chain(int n) {
    for (int i = 0; i < n; ++i) m.New_var_last("x" + std::to_string(i));
    root = m.Bdd_var_by_index(n - 1);
    for (int i = n - 2; i >= 0; --i) root = m.Bdd_xor(m.Bdd_var_by_index(i), root);
  }
};

// Functions of three neighbouring variables each: a majority, so every
// diagram has inner nodes on both sides and shares nothing with the others.
struct many_diagrams {
  bddpp_manager m;
  std::vector<bdd> roots;
  explicit many_diagrams(int n) {
    for (int i = 0; i < n + 2; ++i) m.New_var_last("s" + std::to_string(i));
    for (int i = 0; i < n; ++i) {
      bdd a = m.Bdd_var_by_index(i), b = m.Bdd_var_by_index(i + 1),
          c = m.Bdd_var_by_index(i + 2);
      roots.push_back(m.Bdd_or(m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(a, c)), m.Bdd_and(b, c)));
    }
  }
};

void BM_PrintDeepChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  deep_chain chain(n);
  std::ofstream out("/dev/null");
  for (auto _ : state) {
    state.PauseTiming();
    chain.m.Bdd_global_clear_marks();
    state.ResumeTiming();
    chain.m.Print_node_for_eval_BLIF("", "", "n", out, chain.root.node());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrintDeepChain)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_PrintManyDiagrams(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  many_diagrams d(n);
  std::ofstream out("/dev/null");
  for (auto _ : state) {
    state.PauseTiming();
    d.m.Bdd_global_clear_marks();
    state.ResumeTiming();
    for (const bdd& f : d.roots) d.m.Print_node_for_eval_BLIF("", "", "n", out, f.node());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrintManyDiagrams)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LinesFlushedEach(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  many_diagrams d(n);
  std::ostringstream text;
  for (const bdd& f : d.roots) d.m.Print_node_for_eval_BLIF("", "", "n", text, f.node());
  std::vector<std::string> lines;
  std::istringstream in(text.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::ofstream out("/dev/null");
  for (auto _ : state) {
    for (const std::string& line : lines) out << line << std::endl;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinesFlushedEach)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
