/*
 * Shows what a merge connects, either without writing the result (dry_run) or beside a normal run
 * (watch_merge). Both follow one order: plan_merge and merge_refusal look at the two machines
 * while they still exist, the merge runs, record_merge completes the plan, and only then is a
 * picture drawn. A dry run does these steps itself, while a normal run reaches them through the
 * hooks on_read and on_merged, which share one plan.
 */
#include "merge_views.h"

#include <iostream>
#include <new>
#include <streambuf>

#include "atomic_file.h"
#include "big_stack.h"
#include "blif_reader.h"
#include "diagnostics.h"
#include "discarding_buffer.h"

namespace {

std::string report_of(const merge_plan& plan, report_form form) {
  return form == report_form::json ? merge_report_json(plan) : merge_report_text(plan);
}

// The two machines of a dry run and what owns them, released as the merge
// is done with each.
struct dry_models {
  blif_read_result read[2];
  b_automaton* composite = nullptr;
};
dry_models* dry = nullptr;

// The merge hands over only the automaton, so its owner is found by pointer in `dry`, which must
// be set by then. The declarations go with it, and both pointers are cleared so that no later pass
// sees freed memory.
void release_part(b_automaton* part) {
  for (blif_read_result& r : dry->read)
    if (r.automaton == part) {
      delete r.automaton;
      r.automaton = nullptr;
      delete r.declarations;
      r.declarations = nullptr;
    }
}

}  // namespace

std::string write_merge_picture(const merge_plan& plan, const std::string& path) {
  atomic_output_file file(path);
  if (!file.is_open()) return "cannot write file " + path + ": " + file.error();
  file.stream() << merge_report_dot(plan);
  if (!file.commit()) return "cannot write file " + path + ": " + file.error();
  return std::string();
}

int dry_run(const fsmfuse_options& options, const run_names& names, std::ifstream& input1,
            std::ifstream& input2, const std::function<void(const std::string&)>& show) {
  discarding_buffer nothing;
  std::ostream log(&nothing);
  std::string message;  // why it would not merge
  // Names the step under way for the out-of-memory message, so it changes before each step starts.
  std::string doing = "reading " + names.input1();
  merge_plan plan;
  bool planned = false;
  dry = new dry_models;  // lives to the end of the process, as a run's models
  try {
    // The value returned inside is not used: the outcome leaves through `message`, `planned` and
    // `plan`.
    run_on_big_stack([&]() -> int {
      blif_reader* reader = new blif_reader(&log);
      dry->read[0] = reader->read_stream(input1, names.input1(), 0);
      if (!dry->read[0].read()) {
        message = "parsing error in file " + names.input1();
        return 1;
      }
      dry->read[0].declarations->Release_signal_lookup();
      doing = "reading " + names.input2();
      dry->read[1] = reader->read_stream(input2, names.input2(), 0);
      if (!dry->read[1].read()) {
        message = "parsing error in file " + names.input2();
        return 1;
      }
      dry->read[1].declarations->Release_signal_lookup();
      b_automaton* first = dry->read[0].automaton;
      b_automaton* second = dry->read[1].automaton;
      // Planned before the merge, which releases both machines through release_part; neither may
      // be read after it.
      plan = plan_merge(*first, *second, names.f1, names.f2);
      planned = true;
      // A refused pair stays planned, so its report is still printed, with the refusal shown after
      // it.
      plan.refusal = merge_refusal(*first, *second);
      if (!plan.refusal.empty()) return 1;
      doing = "merging";
      dry->composite = merge(first, second, {merge_parts::dropped, release_part});
      std::vector<std::string> loops =
          combinational_loop_lines(*dry->composite, names.input1(), names.input2());
      std::ostream& err = diagnostics();
      for (const std::string& line : loops) err << line << '\n';
      err.flush();
      record_merge(plan, *dry->composite, std::move(loops));
      return 0;
    });
  } catch (const std::bad_alloc&) {
    message = "out of memory while " + doing;
    // The plan may be half filled, so no report is printed from it.
    planned = false;
  }
  if (planned) {
    std::cout << report_of(plan, options.dry_run_form);
    std::cout.flush();
  }
  // A picture that cannot be written turns the status to 1, though the report is already out.
  if (planned && plan.merged && options.dot) {
    const std::string failed = write_merge_picture(plan, names.dot());
    if (!failed.empty()) message = failed;
  }
  if (!plan.refusal.empty()) message = plan.refusal;
  if (!message.empty()) {
    show(message);
    return 1;
  }
  return 0;
}

void watch_merge(run_request& request, const fsmfuse_options& options, const run_names& names,
                 std::shared_ptr<merge_plan> plan) {
  if (options.report == report_form::none && !options.dot) return;
  const report_form form = options.report;
  const bool dot = options.dot;
  // The hooks run after this function returns, so they hold copies of the names and the form, and
  // a share of the plan.
  request.on_read = [plan, names, form](const b_automaton& first, const b_automaton& second) {
    *plan = plan_merge(first, second, names.f1, names.f2);
    plan->refusal = merge_refusal(first, second);
    // A refused pair is not merged: its report comes now, the refusal after.
    if (!plan->refusal.empty() && form != report_form::none) {
      std::ostream& err = diagnostics();
      err << report_of(*plan, form);
      err.flush();
    }
  };
  request.on_merged = [plan, names, form, dot](const b_automaton& composite) {
    record_merge(*plan, composite,
                 combinational_loop_lines(composite, names.input1(), names.input2()));
    if (form != report_form::none) {
      std::ostream& err = diagnostics();
      err << report_of(*plan, form);
      err.flush();
    }
    // An empty string means success; otherwise the text says why the picture was not written.
    return dot ? write_merge_picture(*plan, names.dot()) : std::string();
  };
}
