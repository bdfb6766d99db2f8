#include "run_sequence.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <thread>
#include <vector>

#include "b_automaton.h"
#include "big_stack.h"
#include "diagnostics.h"
#include "fatal.h"
#include "blif_reader.h"
#include "read_ahead.h"

namespace {

// What a run builds lives until the process ends, but for the two machines
// read, which go as soon as the composite has taken what it needs of them;
// kept here so that it stays reachable (and is not taken for a leak) after
// the work thread.
struct run_models {
  blif_reader* reader = nullptr;
  b_automaton* first = nullptr;
  b_autom_dec* first_declarations = nullptr;  // own the first machine's network
  b_automaton* second = nullptr;
  b_autom_dec* second_declarations = nullptr;
  b_automaton* composite = nullptr;
  blif_reader* ahead_reader = nullptr;  // the second input's, when read ahead
};
run_models models;

void (*free_memory_release)() = nullptr;

// A machine read is released with its declarations, which own its network
// and manager; the machine holds handles into that manager, so it goes first.
void release_read_machine(b_automaton* machine) {
  const bool first = machine == models.first;
  b_automaton*& automaton = first ? models.first : models.second;
  b_autom_dec*& declarations = first ? models.first_declarations : models.second_declarations;
  delete automaton;
  automaton = nullptr;
  delete declarations;
  declarations = nullptr;
  if (free_memory_release) free_memory_release();
}

}  // namespace

void set_free_memory_release(void (*release)()) { free_memory_release = release; }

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

// A message to the user.
void show(const run_request& request, const std::string& text) {
  if (request.show) {
    request.show(text);
  } else {
    std::cerr << text << '\n';
    std::cerr.flush();
  }
}

// Kept from the start of a run and handed back when memory runs out, so
// that the run can still say so and clean up.
constexpr std::size_t memory_reserve_bytes = std::size_t(1) << 20;

}  // namespace

int run_sequence(run_request& request) {
  std::string unparsed;  // the input that did not parse, if any
  std::string refused;   // why the two machines cannot be merged, if so
  std::unique_ptr<char[]> reserve(new char[memory_reserve_bytes]);
  // What the run is doing, for the message when memory runs out.
  const std::string reading1 = "reading " + request.input1_name;
  const std::string reading2 = "reading " + request.input2_name;
  const std::string merging = "merging";
  const std::string writing = "writing " + request.output.final_path();
  const std::string* doing = &reading1;
  bool out_of_memory = false;

  // Reading, merging and writing recurse as deep as the circuits are, so
  // they run on a thread with a large stack; the message box is shown from
  // here, after it.
  try {
    run_on_big_stack([&]() -> int {
      models.reader = new blif_reader(&request.log.stream());

      read_ahead second(request, models.ahead_reader);

      const blif_read_result first = models.reader->read_stream(
          request.input1, request.input1_name, request.trace_level);
      models.first_declarations = first.declarations;
      if (!first.read()) {
        unparsed = request.input1_name;
        return 1;
      }
      models.first = first.automaton;
      // The machine is read: nothing looks its names up any more.
      models.first_declarations->Release_signal_lookup();

      doing = &reading2;
      const blif_read_result read2 =
          second.finish() ? second.result
                          : models.reader->read_stream(request.input2, request.input2_name,
                                                       request.trace_level);
      models.second_declarations = read2.declarations;
      if (!read2.read()) {
        unparsed = request.input2_name;
        return 1;
      }
      models.second = read2.automaton;
      models.second_declarations->Release_signal_lookup();

      // Only the composite is written: the parts' names go once the
      // composite has its own, their equations as they are translated, and
      // each part once the composite is done with it, so that the first
      // one's memory serves the translation of the second.
      if (request.on_read) request.on_read(*models.first, *models.second);
      refused = merge_refusal(*models.first, *models.second);
      if (!refused.empty()) return 1;
      doing = &merging;
      const merge_overview overview = overview_of_merge(*models.first, *models.second);
      merging_request = &request;
      const self_dependence_note previous_note = set_self_dependence_note(name_fatal_loop);
      models.composite =
          merge(models.first, models.second, {merge_parts::dropped, release_read_machine});
      set_self_dependence_note(previous_note);
      merging_request = nullptr;
      report_merge(request, overview);
      report_loops(request, *models.composite);
      if (request.on_merged) {
        refused = request.on_merged(*models.composite);
        if (!refused.empty()) return 1;
      }
      doing = &writing;
      models.composite->BLIF_put(request.output.stream(), request.level, request.model_name);
      return 0;
    });
  } catch (const std::bad_alloc&) {
    reserve.reset();
    out_of_memory = true;
  }

  request.input1.close();
  request.input2.close();
  // The log is the trace of the run, put in place whatever its end, but
  // only whole: one that could not be written whole leaves the earlier one.
  const bool log_whole = request.log.finish();
  if (!log_whole) request.log.discard();
  // A failed run leaves the output as it was; the reasons follow, the first
  // failure first.
  const bool failed = out_of_memory || !unparsed.empty() || !refused.empty() || !log_whole;
  const bool output_whole = !failed && request.output.finish();
  if (!output_whole) request.output.discard();
  // Once both are in place the run has succeeded: from just before the
  // first rename, signals are held, and they end nothing after it.
  const bool placed = atomic_output_file::commit_together(
      &request.log, output_whole ? &request.output : nullptr, output_whole);
  const bool log_failed = !log_whole || !request.log.error().empty();
  if (out_of_memory) {
    const std::string text = "out of memory while " + *doing;
    show(request, text);
  }
  // A file that does not parse is a failed run: nothing is written and the
  // status says so.
  if (!unparsed.empty()) {
    const std::string text = "parsing error in file " + unparsed;
    show(request, text);
  }
  if (!refused.empty()) show(request, refused);
  if (log_failed) {
    const std::string text = "cannot write log file " + request.log.final_path() + ": " + request.log.error();
    show(request, text);
  }
  if (failed || log_failed) return 1;
  if (!output_whole || !placed) {
    const std::string text =
        "cannot write output file " + request.output.final_path() + ": " + request.output.error();
    show(request, text);
    return 1;
  }
  return 0;
}
