// What a run says on standard error about the machines it merged: the
// combinational loops of the merged machine, the outputs both machines
// drive, a merge without any wire, and the loop that ends a merge.
#ifndef FSMFUSE_DRIVER_MERGE_NOTES_H
#define FSMFUSE_DRIVER_MERGE_NOTES_H

#include "Bddexpression.h"
#include "b_automaton.h"
#include "run_request.h"

// One warning per combinational loop of the merged machine. The machine is
// written all the same: a loop may be meant (a latch built from gates), but
// most tools refuse or mistime it.
void report_loops(const run_request& request, const b_automaton& merged);

// The outputs both machines drive (usually names that met by accident),
// which the merged machine ORs, the first ten of them named; and a merge in
// which no signal goes from one machine to the other.
void report_merge(const run_request& request, const merge_overview& overview);

// While it lives, a loop that ends the merge (the network finds a signal
// depending on itself) is named after the network's report, in the words
// of the loop warning.
class naming_fatal_loops {
 public:
  explicit naming_fatal_loops(const run_request& request);
  ~naming_fatal_loops();
  naming_fatal_loops(const naming_fatal_loops&) = delete;
  naming_fatal_loops& operator=(const naming_fatal_loops&) = delete;

 private:
  const run_request* previous_request_;
  self_dependence_note previous_note_;
};

#endif
