// Runs a program as a child process and captures what it prints.
#ifndef FSMFUSE_TESTS_RUN_PROCESS_H
#define FSMFUSE_TESTS_RUN_PROCESS_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scoped_temp_dir.h"

struct process_result {
  int status = -1;        // exit status; 128 + signal number when killed
  std::string out;        // standard output
  std::string err;        // standard error
};

struct process_options {
  std::string cwd;                                // "" keeps the current one
  std::map<std::string, std::string> set_env;     // added or replaced
  std::vector<std::string> unset_env = {"DISPLAY"};  // tests run headless
  int timeout_seconds = 120;
  // Soft limits set in the child only (setrlimit resource, value).
  std::vector<std::pair<int, unsigned long long>> limits;
  // Signals the child ignores. SIGINT, SIGTERM and SIGHUP otherwise take
  // their default action, whatever the test runner left them at; other
  // signals keep what the test left them at.
  std::vector<int> ignored_signals;
  // Confines the child to the first processor the test may use (as
  // `taskset -c N` does).
  bool one_processor = false;
};

process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const process_options& options = {});

// A child started without waiting for it.
struct started_process {
  int pid = -1;
  std::string dir;  // holds its captured standard output and error
};
started_process start_process(const std::string& program, const std::vector<std::string>& args,
                              const process_options& options = {});
// Waits for the child and collects what it printed.
process_result wait_process(const started_process& child);

// Small file helpers for tests.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// A directory holding a.blif and b.blif, and the output and log of an
// earlier run ("earlier output" in a_b.blif, "earlier log" in a_b.log).
scoped_temp_dir prepared_run_dir(const std::string& a, const std::string& b);

#endif
