#include "blif_reader.h"

#include "lex_blif.h"
#include "parse_blif.h"

blif_reader::blif_reader(std::ostream* log)
    : log_(log),
      scanner_(new blif_scanner(nullptr, log)),
      state_(new blif_parse_state(*scanner_)) {}

blif_reader::~blif_reader() { release_held(); }

blif_read_result blif_reader::read(std::istream& words, std::istream& tokens,
                                   const std::string& name, int trace_level) {
  release_held();
  blif_preparse(*state_, words, name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::read(std::istream& tokens, const std::string& name,
                                   int trace_level) {
  release_held();
  blif_preparse(*state_, name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::finish(std::istream& tokens, int trace_level) {
  scanner_->yyrestart(&tokens);
  blif_read_result result;
  result.preparsed = state_->preparse_ok;
  result.status = blif_parse(*state_, *log_, trace_level);
  // What the preparse made is handed over whatever the grammar ended with;
  // the machine only when the file was read. A machine built at an ".end"
  // that text after it then spoiled goes now, before its declarations.
  if (result.status == 0) result.automaton = state_->automaton;
  else delete state_->automaton;
  state_->automaton = nullptr;
  result.declarations = state_->declarations;
  state_->declarations = nullptr;
  return result;
}

void blif_reader::release_held() {
  // A machine holds handles into the manager its declarations own.
  delete state_->automaton;
  state_->automaton = nullptr;
  delete state_->declarations;
  state_->declarations = nullptr;
}
