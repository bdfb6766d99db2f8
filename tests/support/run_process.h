// Runs a program as a child process and captures what it prints.
#ifndef FSMFUSE_TESTS_RUN_PROCESS_H
#define FSMFUSE_TESTS_RUN_PROCESS_H

#include <map>
#include <string>
#include <vector>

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
};

process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const process_options& options = {});

// Small file helpers for tests.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir();

#endif
