// What a merge of two machines by name connects, told before it is trusted:
// the wires, the interface that is left, outputs both machines drive, near
// misses, loops and counts; as text, as JSON, and as a Graphviz picture.
//
// The plan is read from the two machines as they were read, before the
// merge: the same rule as the merge (an input of one machine named like an
// output of the other), computed on its own.
#ifndef FSMFUSE_DRIVER_MERGE_REPORT_H
#define FSMFUSE_DRIVER_MERGE_REPORT_H

#include <string>
#include <vector>

#include "b_automaton.h"

struct machine_summary {
  std::string file;  // a.blif, or the result's a_b.blif
  int inputs = 0, outputs = 0, latches = 0, covers = 0;
  latch_clock clock;
  int initial_values[4] = {0, 0, 0, 0};  // latches starting at 0, 1, 2 and 3
};

// A signal read by a wired input: a cover defining `name`, or the latch
// whose output is `name` (its input reads the wire directly or through the
// latch's cover).
struct signal_reader {
  bool latch = false;
  std::string name;
};

struct planned_wire {
  int source = 0;  // machine (0 or 1) whose output drives it; the other reads it
  std::string signal;
  std::vector<signal_reader> readers;  // in the reading machine
  int readers_count = 0;
};

struct kept_signal {
  std::string signal;
  int machines = 0;  // 1: the first, 2: the second, 3: both (shared or ORed)
};

struct near_miss {
  enum kind_t { same_but_case, bus_index, internal_signal } kind = same_but_case;
  int machine = 0;       // of `signal`: an input (an output for internal_signal)
  std::string signal;
  int other_machine = 1;
  std::string other;     // an output of the other machine (an internal signal of it)
};

struct merge_plan {
  std::string names[2];   // the machine names as given
  machine_summary machines[2];
  std::vector<planned_wire> wires;        // into the first machine first
  std::vector<kept_signal> inputs;        // unwired inputs, in the result's order
  std::vector<kept_signal> outputs;       // unwired outputs, in the result's order
  std::vector<near_miss> near_misses;
  // Filled once merged (or once refused).
  bool merged = false;
  machine_summary result;
  std::vector<std::string> loops;          // the warning lines, as the run prints them
  std::string refusal;                     // why it cannot merge
};

// The plan of merging `first` (read from names[0].blif) with `second`.
merge_plan plan_merge(const b_automaton& first, const b_automaton& second,
                      const std::string& name1, const std::string& name2);
// What the merge gave: counts of the composite and its loop lines.
void record_merge(merge_plan& plan, const b_automaton& composite,
                  std::vector<std::string> loop_lines);

// A combinational loop of a composite of the machines read from `file1`
// and `file2`, after the word that says whether it is a warning or an
// error: what closes the loop (the wires between the two machines, an
// output both drive, or nothing new: the loop is already inside one input),
// then one cycle of it (`cycle`, from its signal written first in the
// output): each signal is followed by one it reads ("<-"), the last one
// reads the first, repeated at the end; and, when the loop holds more than
// that cycle (`size` signals), how many.
std::string combinational_loop_text(const b_automaton& merged, const std::string& file1,
                                   const std::string& file2, const std::vector<int>& cycle,
                                   int size);

// One line per combinational loop of a composite of the machines read from
// `file1` and `file2` (no newline), as the run prints them on standard error.
std::vector<std::string> combinational_loop_lines(const b_automaton& merged,
                                                  const std::string& file1,
                                                  const std::string& file2);

// The report as text (lines ended by newlines) and as one JSON object.
std::string merge_report_text(const merge_plan& plan);
std::string merge_report_json(const merge_plan& plan);
// The Graphviz picture of the plan.
std::string merge_report_dot(const merge_plan& plan);

// The key under which near misses meet: the name in lower case, and a bus
// index written d[0], d<0>, d(0), d_0 or d0 in one form. Exposed for tests.
std::string near_miss_key(const std::string& name);

#endif
