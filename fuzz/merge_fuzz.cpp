// Fuzzes a whole run: two machines (the input split at the first "%%"
// line), read, merged and written.
#include <memory>
#include <sstream>

#include "fuzz_support.h"
#include "merge_report.h"

// A mutation that closes a loop through the wires sends the composition
// round the loop, substituting functions into each other, until it reports
// the loop. The functions grow with every turn: seconds and hundreds of
// megabytes of diagrams for a 1.5 KB input, and four fifths of the time of
// a campaign. What that costs is the BDD package's work, which its own
// tests and benchmarks cover; here an input stops at 20,000 nodes in one
// manager, as if the memory had run out. No benchmark seed merged with
// itself builds 2,000.
constexpr long long node_budget = 20000;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bddpp_manager::Set_node_budget(node_budget);
  return 0;
}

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
    // What --report and --dot say of the pair, from the machines as read.
    merge_plan plan = plan_merge(*a, *b, "first", "second");
    std::unique_ptr<b_automaton> merged(merge(a, b, {merge_parts::emptied}));
    if (!merged) return;
    record_merge(plan, *merged, combinational_loop_lines(*merged, "first.blif", "second.blif"));
    std::ostringstream out;
    out << merge_report_text(plan) << merge_report_json(plan) << merge_report_dot(plan);
    merged->BLIF_put(out, 0, "fuzz");
  });
  return 0;
}
