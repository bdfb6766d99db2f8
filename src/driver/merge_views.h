// The options that show a merge: --report, --dry-run and --dot, and the run
// without a log (--no-log), put to work for the driver.
#ifndef FSMFUSE_DRIVER_MERGE_VIEWS_H
#define FSMFUSE_DRIVER_MERGE_VIEWS_H

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "merge_report.h"
#include "options.h"
#include "run_sequence.h"

// The names of one run: f1 and f2 as given.
struct run_names {
  std::string f1, f2;
  std::string input1() const { return f1 + ".blif"; }
  std::string input2() const { return f2 + ".blif"; }
  std::string dot() const { return f1 + "_" + f2 + ".dot"; }
};

// Reads both inputs, plans and merges them in memory, and prints the
// report on standard output; writes no file but the picture when --dot is
// given. Returns 0 when the merge would succeed, 1 with the reason when it
// would not (a file that does not parse, a refused pair), shown by `show`;
// a fatal error in the input ends the process as in a run.
int dry_run(const fsmfuse_options& options, const run_names& names, std::ifstream& input1,
            std::ifstream& input2, const std::function<void(const std::string&)>& show);

// Sets the hooks of `request` that --report and --dot ask for; `plan` keeps
// what they need between the reads and the merge, and must outlive the run.
void watch_merge(run_request& request, const fsmfuse_options& options, const run_names& names,
                 std::shared_ptr<merge_plan> plan);

// Writes the picture of `plan` into `path`, whole or not at all: empty
// when it is there, else the message saying why not.
std::string write_merge_picture(const merge_plan& plan, const std::string& path);

#endif
