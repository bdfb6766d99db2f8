// Reading BLIF text through the whole reader (preparse, scanner, grammar)
// the way the driver does, capturing the log and standard error.
#ifndef FSMFUSE_TESTS_BLIF_READER_SUPPORT_H
#define FSMFUSE_TESTS_BLIF_READER_SUPPORT_H

#include <map>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include "blif_reader.h"
#include "scoped_temp_dir.h"

struct blif_read {
  int preparse_ok = 0;
  int result = -1;
  std::string log;
  std::string err;
  b_automaton* automaton = nullptr;
  b_autom_dec* declarations = nullptr;
};

// One reader and one scanner, reused file after file as in a run.
class blif_reader_session {
 public:
  blif_reader_session();
  ~blif_reader_session();
  // Writes `text` to a file named `name` in the session's directory and
  // reads it. Death tests leave standard error to the test framework.
  blif_read read(const std::string& text, int trace_level = 1,
                 const std::string& name = "f.blif", bool capture_stderr = true);
  // The reader itself, for reads the session does not make.
  blif_reader& reader() { return *reader_; }

 private:
  std::ostringstream log_;
  std::unique_ptr<blif_reader> reader_;
  scoped_temp_dir dir_;
  int files_ = 0;
};

// Reads `text` as the program reads a file, from memory (read_text), under
// the name `name`, with a reader of its own.
blif_read read_blif_memory(const std::string& text, const std::string& name = "f.blif");

// A machine read, run cycle by cycle: its registers start as given, each
// cycle takes a value for every input by name and gives every output.
class machine_run {
 public:
  machine_run(const b_automaton& machine, std::map<std::string, int> registers);
  std::map<std::string, int> cycle(const std::map<std::string, int>& inputs);
  // The register named `name` now.
  int reg(const std::string& name) const;

 private:
  int value(long v);
  const b_automaton& m_;
  std::vector<int> registers_;
  std::vector<int> known_;
  const std::map<std::string, int>* inputs_ = nullptr;
};

// Reads one file with a session of its own.
blif_read read_blif_text(const std::string& text, int trace_level = 1,
                         bool capture_stderr = true);

#endif
