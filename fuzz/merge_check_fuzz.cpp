// Fuzzes what a merge means: two small well-formed machines built from the
// input bytes are merged, the result read back and run against the two
// machines composed by a plain interpreter. A difference aborts.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "machine_pair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::machine_pair pair = fuzz::make_machine_pair(data, size);
  fuzz::pair_result result;
  fuzz::run_quietly(
      [&] { result = fuzz::check_machine_pair(pair, fuzz::pair_messages::dropped); });
  if (result.verdict == fuzz::pair_verdict::disagree) {
    // Once more with the tool's messages, for the report.
    fuzz::run_quietly([&] { result = fuzz::check_machine_pair(pair); });
    std::fprintf(stderr, "merged machine differs from its parts: %s\n", result.detail.c_str());
    std::abort();
  }
  return 0;
}
