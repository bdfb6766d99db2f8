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
#include "merge_notes.h"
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
      {
        const naming_fatal_loops naming(request);
        models.composite =
            merge(models.first, models.second, {merge_parts::dropped, release_read_machine});
      }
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
