// Reading a machine one of whose names is very long: the time must grow
// with the name's length, not with its square (a scanner that rescans the
// word so far at every refill of its buffer took 28 s for a 10 MiB name).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

#include "blif_reader.h"
#include "discarding_buffer.h"

namespace fs = std::filesystem;

namespace {

// A machine whose one input has a name of state.range(0) MiB.
void BM_read_long_name(benchmark::State& state) {
  const std::string name(static_cast<std::size_t>(state.range(0)) << 20, 'x');
  const std::string path = (fs::temp_directory_path() / "long_name_bench.blif").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << ".model w\n.inputs " << name << "\n.outputs y\n.names " << name << " y\n1 1\n.end\n";
  }
  discarding_buffer discard;
  std::ostream log(&discard);
  blif_reader reader(&log);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const blif_read_result read = reader.read(in, path);
    if (!read.read()) state.SkipWithError("parse failed");
    state.PauseTiming();
    delete read.automaton;
    delete read.declarations;
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
  fs::remove(path);
}

}  // namespace

BENCHMARK(BM_read_long_name)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
