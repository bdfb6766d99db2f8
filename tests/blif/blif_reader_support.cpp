#include "blif_reader_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "output_capture.h"
#include "run_process.h"

namespace {
// What the reader creates lives for the whole run by design; keeping it
// reachable here tells the leak checker so.
std::vector<const void*>& kept_alive() {
  static std::vector<const void*>* kept = new std::vector<const void*>;
  return *kept;
}
}  // namespace

blif_reader_session::blif_reader_session() : reader_(new blif_reader(&log_)) {}

blif_reader_session::~blif_reader_session() = default;

blif_read blif_reader_session::read(const std::string& text, int trace_level,
                                    const std::string& name, bool capture_stderr) {
  std::string path = dir_.file(std::to_string(++files_) + "_" + name);
  write_file(path, text);
  std::ifstream in(path, std::ios::binary);
  log_.str("");

  blif_read r;
  std::optional<stderr_capture> err;
  if (capture_stderr) err.emplace();
  const blif_read_result read = reader_->read(in, path, trace_level);
  if (err) {
    r.err = err->text();
    err.reset();
  }
  r.preparse_ok = read.preparsed ? 1 : 0;
  r.result = read.status;
  r.log = log_.str();
  r.automaton = read.automaton;
  r.declarations = read.declarations;
  kept_alive().push_back(r.automaton);
  kept_alive().push_back(r.declarations);
  return r;
}

blif_read read_blif_text(const std::string& text, int trace_level, bool capture_stderr) {
  blif_reader_session session;
  return session.read(text, trace_level, "f.blif", capture_stderr);
}
