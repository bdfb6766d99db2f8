// Reading speed of the BLIF reader on the largest benchmark circuit, each
// pass on its own and the whole read: the preparser's word scan with its
// signal groups, the scanner's tokens with nothing built on them, and the
// whole read (preparse, scan, parse with its trace, cover conversion and
// automaton) as the program reads a file. Each reports the file's bytes per
// second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "blif_reader.h"
#include "blif_signals.h"
#include "discarding_buffer.h"
#include "lex_blif.h"
#include "memory_text_buffer.h"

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

// The circuit's path, or a skip when there is none.
bool find_circuit(benchmark::State& state, std::string& path) {
  path = largest_benchmark();
  if (!path.empty()) return true;
  state.SkipWithError("no benchmark circuits at " FSMFUSE_BENCHMARKS_DIR);
  for (auto _ : state) {
  }
  return false;
}

std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void report(benchmark::State& state, const std::string& path, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.SetLabel(fs::path(path).filename().string());
}

// The preparser's word scan of the text in memory: every name sorted into
// its groups, the tape of cover names; no declarations.
void BM_blif_preparse_words(benchmark::State& state) {
  std::string path;
  if (!find_circuit(state, path)) return;
  const std::string text = whole_file(path);
  discarding_buffer discard;
  std::ostream null_diagnostics(&discard);
  for (auto _ : state) {
    blif_signal_groups groups;
    if (!blif_collect_signals(std::string_view(text), groups, null_diagnostics))
      state.SkipWithError("word scan failed");
    benchmark::DoNotOptimize(groups.locals.data());
    // Released outside the time measured.
    state.PauseTiming();
    groups = blif_signal_groups();
    state.ResumeTiming();
  }
  report(state, path, text.size());
}

// The scanner alone: every token of the text in memory, nothing built on
// them; what it echoes is discarded.
void BM_blif_scan_tokens(benchmark::State& state) {
  std::string path;
  if (!find_circuit(state, path)) return;
  const std::string text = whole_file(path);
  discarding_buffer discard;
  std::ostream null_echo(&discard);
  blif_scanner scanner(nullptr, &null_echo);
  long tokens = 0;
  for (auto _ : state) {
    memory_text_buffer buffer(text);
    std::istream in(&buffer);
    scanner.start_file();
    scanner.yyrestart(&in);
    for (int token; (token = scanner.yylex()) != 0;) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
  report(state, path, text.size());
}

// Whole reads, as the program reads a file (its text read once into
// memory); each iteration makes a new manager and keeps it, as a run does.
void read_file(benchmark::State& state, bool log_to_file) {
  std::string path;
  if (!find_circuit(state, path)) return;
  discarding_buffer discard;
  std::ostream null_log(&discard);
  std::string log_path = (fs::temp_directory_path() / "blif_read_bench.log").string();
  std::ofstream file_log(log_path, std::ios::trunc);
  std::ostream& log = log_to_file ? static_cast<std::ostream&>(file_log) : null_log;

  blif_reader reader(&log);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const blif_read_result read = reader.read_stream(in, path);
    if (!read.read()) state.SkipWithError("parse failed");
    // Released, as the program never does, outside the time measured.
    state.PauseTiming();
    delete read.automaton;
    delete read.declarations;
    state.ResumeTiming();
  }
  report(state, path, static_cast<std::size_t>(fs::file_size(path)));
  fs::remove(log_path);
}

void BM_blif_read_trace_discarded(benchmark::State& state) { read_file(state, false); }
void BM_blif_read_trace_to_file(benchmark::State& state) { read_file(state, true); }

}  // namespace

BENCHMARK(BM_blif_preparse_words)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_blif_scan_tokens)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_blif_read_trace_discarded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_blif_read_trace_to_file)->Unit(benchmark::kMillisecond)->Iterations(3);
