// Reading BLIF text through the whole reader (preparse, scanner, grammar)
// the way the driver does, capturing the log and standard error.
#ifndef FSMFUSE_TESTS_BLIF_READER_SUPPORT_H
#define FSMFUSE_TESTS_BLIF_READER_SUPPORT_H

#include <memory>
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

// Reads one file with a session of its own.
blif_read read_blif_text(const std::string& text, int trace_level = 1,
                         bool capture_stderr = true);

#endif
