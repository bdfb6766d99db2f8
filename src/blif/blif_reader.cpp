#include "blif_reader.h"

#include "lex_blif.h"
#include "parse_blif.h"

blif_reader::blif_reader(std::ostream* log)
    : log_(log), parser_(new class_blif_parser), scanner_(new blifFlexLexer(nullptr, log)) {
  parser_->scanner = scanner_.get();
}

blif_reader::~blif_reader() {
  release_held();
  // The parser made itself its thread's current reader; a later one must
  // not find it gone.
  if (pblif_parser == parser_.get()) pblif_parser = nullptr;
}

blif_read_result blif_reader::read(std::istream& words, std::istream& tokens,
                                   const std::string& name, int trace_level) {
  release_held();
  parser_->preparse(words, name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::read(std::istream& tokens, const std::string& name,
                                   int trace_level) {
  release_held();
  parser_->preparse(name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::finish(std::istream& tokens, int trace_level) {
  scanner_->yyrestart(&tokens);
  blif_read_result result;
  result.preparsed = parser_->preparse_ok == 1;
  result.status = parser_->parse(*log_, trace_level);
  // What the preparse made is handed over whatever the grammar ended with;
  // the machine only when the file was read. A machine built at an ".end"
  // that text after it then spoiled goes now, before its declarations.
  if (result.status == 0) result.automaton = parser_->automaton;
  else delete parser_->automaton;
  parser_->automaton = nullptr;
  result.declarations = parser_->declarations;
  parser_->declarations = nullptr;
  return result;
}

void blif_reader::release_held() {
  // A machine holds handles into the manager its declarations own.
  delete parser_->automaton;
  parser_->automaton = nullptr;
  delete parser_->declarations;
  parser_->declarations = nullptr;
}
