// Reading speed of the BLIF reader (preparse, scan, parse with its trace,
// cover conversion and automaton) on the largest benchmark circuit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

#include "blif_reader.h"
#include "discarding_buffer.h"

namespace fs = std::filesystem;

namespace {

std::string largest_benchmark() {
  std::string best;
  std::uintmax_t best_size = 0;
  std::error_code ec;
  if (!fs::is_directory(FSMFUSE_BENCHMARKS_DIR, ec)) return best;
  for (const auto& entry : fs::recursive_directory_iterator(FSMFUSE_BENCHMARKS_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".blif") continue;
    if (entry.file_size() > best_size) {
      best_size = entry.file_size();
      best = entry.path().string();
    }
  }
  return best;
}

// Whole reads; each iteration makes a new manager and keeps it, as a run does.
void read_file(benchmark::State& state, bool log_to_file) {
  const std::string path = largest_benchmark();
  if (path.empty()) {
    state.SkipWithError("no benchmark circuits at " FSMFUSE_BENCHMARKS_DIR);
    for (auto _ : state) {
    }
    return;
  }
  discarding_buffer discard;
  std::ostream null_log(&discard);
  std::string log_path = (fs::temp_directory_path() / "blif_read_bench.log").string();
  std::ofstream file_log(log_path, std::ios::trunc);
  std::ostream& log = log_to_file ? static_cast<std::ostream&>(file_log) : null_log;

  blif_reader reader(&log);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const blif_read_result read = reader.read(in, path);
    if (!read.read()) state.SkipWithError("parse failed");
    // Released, as the program never does, outside the time measured.
    state.PauseTiming();
    delete read.automaton;
    delete read.declarations;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
  state.SetLabel(fs::path(path).filename().string());
  fs::remove(log_path);
}

void BM_blif_read_trace_discarded(benchmark::State& state) { read_file(state, false); }
void BM_blif_read_trace_to_file(benchmark::State& state) { read_file(state, true); }

}  // namespace

BENCHMARK(BM_blif_read_trace_discarded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_blif_read_trace_to_file)->Unit(benchmark::kMillisecond)->Iterations(3);
