// What a run says on standard error about the machines it merged.
#include "merge_notes.h"

#include <ostream>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "diagnostics.h"

namespace {

// The label of a signal of the merged machine: the file whose equation
// defines it, "x.blif and y.blif" when both define it (an output both
// drive, their equations ORed), "wire" for an input of one machine that
// copies an output of the other.
std::string signal_source(const run_request& request, int source) {
  switch (source) {
    case 0: return request.input1_name;
    case 1: return request.input2_name;
    case b_automaton::from_wire: return "wire";
    default: return request.input1_name + " and " + request.input2_name;
  }
}

// The text of a combinational loop of the merged machine, after the word
// that says whether it is a warning or an error: what closes the loop (the
// wires between the two machines, an output both drive, or nothing new: the
// loop is already inside one input), then one cycle of it from its signal
// written first in the output: each signal is followed by one it reads
// ("<-"), and the last one reads the first, repeated at the end.
std::string loop_text(const run_request& request, const b_automaton& merged,
                      const std::vector<int>& cycle, int size) {
  bddpp_manager* m = merged.wood->manager;
  auto source_of = [&](int v) {
    const std::size_t at = static_cast<std::size_t>(v);
    return at < merged.equation_sources.size() ? merged.equation_sources[at]
                                               : b_automaton::from_several_parts;
  };
  bool wired = false, one_part = true;
  const int first_source = source_of(cycle.front());
  std::string path;
  for (int v : cycle) {
    const int source = source_of(v);
    wired = wired || source == b_automaton::from_wire;
    one_part = one_part && source == first_source && source >= 0;
    path += m->Name_var_by_index(v) + " (" + signal_source(request, source) + ") <- ";
  }
  path += m->Name_var_by_index(cycle.front());
  std::string text = "combinational loop ";
  if (wired) text += "closed by the wires";
  else if (one_part) text += "already inside " + signal_source(request, first_source);
  else text += "through an output both " + request.input1_name + " and " + request.input2_name +
               " drive";
  text += ": " + path;
  if (size > static_cast<int>(cycle.size()))
    text += " (one cycle of a loop of " + std::to_string(size) + " signals)";
  return text;
}

// A loop through an output both machines drive that is closed already when
// the second machine's equation of that output is ORed into the first's
// ends the merge: the network reports the signal it found depending on
// itself, and this names the loop in the words of the warning above.
const run_request* merging_request = nullptr;

void name_fatal_loop(const Bddexpressionwood& network, const std::vector<int>& cycle) {
  const b_automaton* merged = b_automaton::being_composed(&network);
  if (!merging_request || !merged || !merged->wood || cycle.empty()) return;
  diagnostics() << "error: " << loop_text(*merging_request, *merged, cycle, 0) << '\n';
}

}  // namespace

// One warning per combinational loop of the merged machine, on standard
// error. The machine is written all the same: a loop may be meant (a latch
// built from gates), but most tools refuse or mistime it.
void report_loops(const run_request& request, const b_automaton& merged) {
  if (!merged.wood) return;
  const std::vector<signal_loop> loops = merged.wood->signal_loops();
  if (loops.empty()) return;
  std::ostream& out = diagnostics();
  for (const signal_loop& loop : loops)
    out << "warning: " << loop_text(request, merged, loop.cycle, loop.size) << '\n';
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
