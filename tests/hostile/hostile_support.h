// Runs fsmfuse on hostile inputs and checks that it fails (or succeeds) cleanly.
#ifndef FSMFUSE_TESTS_HOSTILE_SUPPORT_H
#define FSMFUSE_TESTS_HOSTILE_SUPPORT_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "run_process.h"
#include "scoped_temp_dir.h"

// One row of the table: what to put into the working directory, how to call
// the tool there, and what must come of it.
struct hostile_case {
  std::string name;
  std::function<void(const scoped_temp_dir& dir)> setup;
  int status;                       // expected exit status
  std::string err_contains;         // a text standard error must hold
  bool output_written;              // a_b.blif exists after the run
  int timeout_seconds = 60;
  std::vector<std::string> args = {"a", "b"};
  std::string output = "a_b.blif";  // relative to the working directory
};

// Table rows print as their name in test listings.
inline void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

// A well-formed machine whose input x and output z wire to nothing in the
// machines of the table unless a case says otherwise.
std::string small_machine();

// Runs the case in a fresh directory and checks status, message, output and
// that no temporary file is left behind.
void run_hostile_case(const hostile_case& c);

// Names of the files in dir that look like a temporary output.
std::vector<std::string> leftover_temporaries(const std::string& dir);

#endif
