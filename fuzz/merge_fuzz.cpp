// Fuzzes a whole run: two machines (the input split at the first "%%"
// line), read, merged and written.
#include <memory>
#include <sstream>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find("%%\n");
  const std::string_view first = cut == std::string_view::npos ? text : text.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? text : text.substr(cut + 3);
  fuzz::run_quietly([&] {
    fuzz::text_reader first_reader;
    fuzz::text_reader second_reader;
    b_automaton* a = first_reader.read(first, "first.blif");
    if (!a) return;
    first_reader.declarations()->Release_signal_lookup();
    b_automaton* b = second_reader.read(second, "second.blif");
    if (!b) return;
    second_reader.declarations()->Release_signal_lookup();
    std::unique_ptr<b_automaton> merged(merge(a, b, {merge_parts::emptied}));
    if (!merged) return;
    std::ostringstream out;
    merged->BLIF_put(out, 0, "fuzz");
  });
  return 0;
}
