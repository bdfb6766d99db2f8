// What a run says on standard error about the machines it merged.
#include "merge_notes.h"

#include <ostream>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "diagnostics.h"
#include "merge_report.h"

namespace {

// A loop through an output both machines drive that is closed already when
// the second machine's equation of that output is ORed into the first's
// ends the merge: the network reports the signal it found depending on
// itself, and this names the loop in the words of the warning above.
const run_request* merging_request = nullptr;

void name_fatal_loop(const Bddexpressionwood& network, const std::vector<int>& cycle) {
  const b_automaton* merged = b_automaton::being_composed(&network);
  if (!merging_request || !merged || !merged->wood || cycle.empty()) return;
  diagnostics() << "error: "
                << combinational_loop_text(*merged, merging_request->input1_name,
                                           merging_request->input2_name, cycle, 0)
                << '\n';
}

}  // namespace

// One warning per combinational loop of the merged machine, on standard
// error. The machine is written all the same: a loop may be meant (a latch
// built from gates), but most tools refuse or mistime it.
void report_loops(const run_request& request, const b_automaton& merged) {
  const std::vector<std::string> lines =
      combinational_loop_lines(merged, request.input1_name, request.input2_name);
  if (lines.empty()) return;
  std::ostream& out = diagnostics();
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
}

// What the merge did by name that is worth a look, on standard error: the
// outputs both machines drive (usually names that met by accident), which
// the merged machine ORs, the first ten of them named; and a merge in which
// no signal goes from one machine to the other.
void report_merge(const run_request& request, const merge_overview& overview) {
  const std::vector<std::string>& both = overview.outputs_of_both;
  if (both.empty() && overview.wired) return;
  std::ostream& out = diagnostics();
  const std::string files = request.input1_name + " and " + request.input2_name;
  if (!both.empty()) {
    constexpr std::size_t named = 10;
    out << "warning: " << both.size() << (both.size() == 1 ? " output is" : " outputs are")
        << " driven by both " << files << " and ORed:";
    for (std::size_t k = 0; k < both.size() && k < named; ++k) out << ' ' << both[k];
    if (both.size() > named) out << " ...";
    out << '\n';
  }
  if (!overview.wired)
    out << "warning: no signal is wired between " << files
        << ": no input of one machine bears the name of an output of the other\n";
  out.flush();
}

naming_fatal_loops::naming_fatal_loops(const run_request& request)
    : previous_request_(merging_request), previous_note_(set_self_dependence_note(name_fatal_loop)) {
  merging_request = &request;
}

naming_fatal_loops::~naming_fatal_loops() {
  set_self_dependence_note(previous_note_);
  merging_request = previous_request_;
}
