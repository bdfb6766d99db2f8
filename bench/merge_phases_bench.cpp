// Where a merge's time goes, phase by phase, on one processor: the steps a
// run takes, in its order, each timed on its own.
//
//   merge_phases/<pair>
//       read_1   the first file read (its text, the preparse, the parse and
//                the trace into a log file)
//       read_2   the second file, the same (a run with two processors reads
//                it beside the first one)
//       merge    the plan of the merge and the translation of both parts into
//                the composite (each part released as soon as it is done)
//       loops    the search for combinational loops of the composite
//       write    the composite written into an output file
//   Counters are milliseconds, the median over the iterations; the pairs are
//   those bench/compare times against ABC.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "b_automaton.h"
#include "big_stack.h"
#include "blif_reader.h"
#include "merge_report.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

double milliseconds_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string temp_path(const char* what) {
  return (fs::temp_directory_path() /
          ("merge_phases_bench." + std::to_string(getpid()) + "." + what))
      .string();
}

// One run's phases; false when a file did not read.
bool run_phases(const std::string& first, const std::string& second, double* times) {
  const std::string log_path = temp_path("log"), out_path = temp_path("blif");
  bool ok = false;
  run_on_big_stack([&] {
    std::ofstream log(log_path, std::ios::binary | std::ios::trunc);
    blif_reader reader(&log);
    // One file read, timed into `time`; once read, its names are looked
    // up no more.
    auto read = [&](const std::string& path, const char* name, double& time) {
      const auto start = clock_type::now();
      std::ifstream in(path, std::ios::binary);
      blif_read_result result = reader.read_stream(in, name);
      time = milliseconds_since(start);
      if (result.read()) result.declarations->Release_signal_lookup();
      return result;
    };
    blif_read_result a = read(first, "a.blif", times[0]);
    if (!a.read()) return 0;
    blif_read_result b = read(second, "b.blif", times[1]);
    if (!b.read()) return 0;

    auto start = clock_type::now();
    const merge_overview overview = overview_of_merge(*a.automaton, *b.automaton);
    benchmark::DoNotOptimize(overview.wired);
    b_automaton* composite =
        merge(a.automaton, b.automaton, {merge_parts::dropped, [&](b_automaton* part) {
                                           if (part == a.automaton) {
                                             delete a.automaton;
                                             delete a.declarations;
                                           } else {
                                             delete b.automaton;
                                             delete b.declarations;
                                           }
                                         }});
    times[2] = milliseconds_since(start);

    start = clock_type::now();
    const std::vector<std::string> loops = combinational_loop_lines(*composite, "a", "b");
    benchmark::DoNotOptimize(loops.size());
    times[3] = milliseconds_since(start);

    start = clock_type::now();
    output_file out(false);
    if (out.open(out_path)) {
      composite->BLIF_put(out.stream(), 0, "a_b");
      ok = out.close();
    }
    times[4] = milliseconds_since(start);
    delete composite;
    return 0;
  });
  fs::remove(log_path);
  fs::remove(out_path);
  return ok;
}

void merge_phases(benchmark::State& state, const char* first, const char* second) {
  const std::string dir = FSMFUSE_BENCHMARKS_DIR;
  const std::string a = dir + "/" + first + ".blif", b = dir + "/" + second + ".blif";
  if (!fs::exists(a) || !fs::exists(b)) {
    state.SkipWithError("benchmark circuits missing");
    for (auto _ : state) {
    }
    return;
  }
  static const char* const names[] = {"read_1", "read_2", "merge", "loops", "write"};
  std::vector<double> phases[5];
  for (auto _ : state) {
    double times[5] = {};
    if (!run_phases(a, b, times)) state.SkipWithError("a file did not read or write");
    for (int k = 0; k < 5; ++k) phases[k].push_back(times[k]);
  }
  for (int k = 0; k < 5; ++k) state.counters[names[k]] = median(phases[k]);
}

}  // namespace

BENCHMARK_CAPTURE(merge_phases, b18_opt_b18_opt, "derived/b18_opt", "derived/b18_opt")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(merge_phases, hyp_hyp, "derived/hyp", "derived/hyp")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(merge_phases, s38417_s38584, "iscas89/s38417", "iscas89/s38584")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(merge_phases, b17_b22, "itc99/b17", "itc99/b22")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
