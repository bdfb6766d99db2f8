#include "blif_reader_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "run_process.h"

namespace {
// What the reader creates lives for the whole run by design; keeping it
// reachable here tells the leak checker so.
std::vector<const void*>& kept_alive() {
  static std::vector<const void*>* kept = new std::vector<const void*>;
  return *kept;
}
}  // namespace

blif_reader_session::blif_reader_session()
    : reader_(new class_blif_parser), scanner_(new blifFlexLexer(nullptr, nullptr)),
      dir_(make_temp_dir()) {
  reader_->scanner = scanner_.get();
}

blif_reader_session::~blif_reader_session() {
  if (pblif_parser == reader_.get()) pblif_parser = nullptr;
}

blif_read blif_reader_session::read(const std::string& text, int trace_level,
                                    const std::string& name, bool capture_stderr) {
  std::string path = dir_ + "/" + std::to_string(++files_) + "_" + name;
  write_file(path, text);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream log;
  scanner_->switch_streams(nullptr, &log);
  pblif_parser = reader_.get();

  blif_read r;
  if (capture_stderr) testing::internal::CaptureStderr();
  reader_->preparse(path.c_str());
  r.preparse_ok = reader_->preparse_ok;
  reader_->scanner->yyrestart(&in);
  r.result = reader_->parse(log, trace_level);
  if (capture_stderr) r.err = testing::internal::GetCapturedStderr();
  r.log = log.str();
  r.automaton = reader_->automaton;
  r.declarations = reader_->declarations;
  r.initial_values = reader_->initial_values;
  kept_alive().push_back(r.automaton);
  kept_alive().push_back(r.declarations);
  kept_alive().push_back(r.initial_values);
  return r;
}

blif_read read_blif_text(const std::string& text, int trace_level, bool capture_stderr) {
  blif_reader_session session;
  return session.read(text, trace_level, "f.blif", capture_stderr);
}
