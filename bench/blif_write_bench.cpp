// Writing a merged machine: the BLIF writer against writing the same bytes.
//
//   write_merged/hyp, write_merged/b18_opt
//       derived/hyp merged with itself (about 63 MB of output), or b18_opt
//       with itself (about 22 MB), written by b_automaton::BLIF_put into a
//       file as the program writes its output
//   write_bytes/...
//       the text that writer made, written in one piece to the same kind of
//       file: the floor the writer is measured against
//   write_merged_discarded/hyp
//       the writer into a stream that drops the text: its own time, without
//       the system's
//
// The machines are read and merged once, outside the time measured. Each
// iteration writes the whole file again (the marks the writer leaves are
// cleared by the writer itself).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "b_automaton.h"
#include "big_stack.h"
#include "blif_reader.h"
#include "discarding_buffer.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

struct merged_machine {
  b_automaton* composite = nullptr;
  std::string text;  // what the writer writes
  std::string error;
  explicit merged_machine(const std::string& name) {
    const std::string path = std::string(FSMFUSE_BENCHMARKS_DIR) + "/derived/" + name + ".blif";
    if (!fs::exists(path)) {
      error = "no circuit " + path;
      return;
    }
    discarding_buffer discard;
    std::ostream null_log(&discard);
    blif_reader reader(&null_log);
    run_on_big_stack([&] {
      std::ifstream in1(path, std::ios::binary), in2(path, std::ios::binary);
      const blif_read_result a = reader.read(in1, path);
      const blif_read_result b = reader.read(in2, path);
      if (!a.read() || !b.read()) {
        error = "parse failed";
        return 0;
      }
      composite = merge(a.automaton, b.automaton);
      return 0;
    });
    if (!composite) return;
    std::ostringstream out;
    composite->BLIF_put(out, 0, "a_b");
    text = out.str();
  }
};

merged_machine& machine(const std::string& name) {
  // Built once for both benchmarks of a circuit, and kept to the end.
  static std::map<std::string, merged_machine*> made;
  merged_machine*& m = made[name];
  if (!m) m = new merged_machine(name);
  return *m;
}

std::string temp_path() {
  return (fs::temp_directory_path() / ("blif_write_bench." + std::to_string(getpid()))).string();
}

// The machine, or null after the benchmark is skipped for want of it.
merged_machine* machine_or_skip(benchmark::State& state, const std::string& name) {
  merged_machine& m = machine(name);
  if (m.error.empty()) return &m;
  state.SkipWithError(m.error.c_str());
  for (auto _ : state) {
  }
  return nullptr;
}

// Each iteration writes `write(stream)` into a new file, as the program
// writes its output.
template <class Write>
void write_files(benchmark::State& state, const merged_machine& m, Write write) {
  const std::string path = temp_path();
  for (auto _ : state) {
    output_file file(false);
    if (!file.open(path)) state.SkipWithError("cannot open");
    write(file.stream());
    if (!file.close()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m.text.size()));
  fs::remove(path);
}

void write_merged(benchmark::State& state, const std::string& name) {
  const merged_machine* m = machine_or_skip(state, name);
  if (!m) return;
  write_files(state, *m, [&](std::ostream& out) { m->composite->BLIF_put(out, 0, "a_b"); });
}

// The writer alone: the same text into a stream that drops it.
void write_merged_discarded(benchmark::State& state, const std::string& name) {
  const merged_machine* m = machine_or_skip(state, name);
  if (!m) return;
  discarding_buffer discard;
  std::ostream out(&discard);
  for (auto _ : state) m->composite->BLIF_put(out, 0, "a_b");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m->text.size()));
}

void write_bytes(benchmark::State& state, const std::string& name) {
  const merged_machine* m = machine_or_skip(state, name);
  if (!m) return;
  write_files(state, *m, [&](std::ostream& out) {
    out.write(m->text.data(), static_cast<std::streamsize>(m->text.size()));
  });
}

}  // namespace

BENCHMARK_CAPTURE(write_merged, hyp, "hyp")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(write_bytes, hyp, "hyp")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(write_merged_discarded, hyp, "hyp")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(write_merged, b18_opt, "b18_opt")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(write_bytes, b18_opt, "b18_opt")->Unit(benchmark::kMillisecond)->MinTime(1.0);
