// What one run is asked to do: its inputs, its outputs, and how to tell
// the user.
#ifndef FSMFUSE_DRIVER_RUN_REQUEST_H
#define FSMFUSE_DRIVER_RUN_REQUEST_H

#include <fstream>
#include <functional>
#include <string>

#include "atomic_file.h"
#include "b_automaton.h"

struct run_request {
  std::ifstream& input1;
  std::ifstream& input2;
  atomic_output_file& output;  // written, then committed only on success
  // The parse trace and the scanner's echo (an atomic_output_file of kind
  // log); put in place by the run whatever its end, but only whole: a run
  // whose log could not be written whole fails and leaves the earlier log.
  atomic_output_file& log;
  std::string input1_name;     // f1 + ".blif"
  std::string input2_name;     // f2 + ".blif"
  int level;
  std::string model_name;      // f1 + "_" + f2
  // The log's file name. When given, the process may use a second
  // processor, has no address-space limit and the log is a regular file,
  // the second input is read beside the first, its log lines waiting in
  // memory and then in a temporary file next to the log; otherwise the
  // inputs are read in turn. Files, messages and status are the same
  // either way.
  std::string log_name = {};
  // 1: the reader writes its trace into the log; 0: it writes none (a run
  // without a log, whose log stream takes nothing).
  int trace_level = 1;
  // When set, told of the two machines once both are read, before the
  // merge; then of the composite, before it is written: an answer other
  // than empty fails the run with that message.
  std::function<void(const b_automaton& first, const b_automaton& second)> on_read = {};
  std::function<std::string(const b_automaton& composite)> on_merged = {};
  // Shows the user why the run failed (the program's message box); unset,
  // the text and a line end go to standard error.
  std::function<void(const std::string& text)> show = {};
};

#endif
