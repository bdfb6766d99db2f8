#include "blif_reader.h"

#include <streambuf>

#include "blif_expand.h"
#include "diagnostics.h"
#include "lex_blif.h"
#include "parse_blif.h"

namespace {

// The whole of `in`; false when it failed before its end.
bool read_all(std::istream& in, std::string& text) {
  text.clear();
  std::streambuf* buffer = in.rdbuf();
  if (buffer && in.good()) {
    // A file that can tell its size is read in one piece.
    const auto here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here != std::streampos(-1)) {
      const auto end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
      buffer->pubseekpos(here, std::ios::in);
      if (end != std::streampos(-1) && end > here)
        text.reserve(static_cast<std::size_t>(end - here));
    }
  }
  char piece[1 << 16];
  while (in.read(piece, sizeof piece), in.gcount() > 0)
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  return in.eof() && !in.bad();
}

}  // namespace

blif_reader::blif_reader(std::ostream* log)
    : log_(log),
      scanner_(new blif_scanner(nullptr, log)),
      state_(new blif_parse_state(*scanner_)) {}

blif_reader::~blif_reader() { release_held(); }

void blif_reader::no_line_map() {
  state_->own_lines = 0;
  std::vector<int>().swap(state_->generated_lines);
}

blif_read_result blif_reader::read(std::istream& words, std::istream& tokens,
                                   const std::string& name, int trace_level) {
  release_held();
  no_line_map();
  blif_preparse(*state_, words, name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::read(std::istream& tokens, const std::string& name,
                                   int trace_level) {
  release_held();
  no_line_map();
  blif_preparse(*state_, name.c_str());
  return finish(tokens, trace_level);
}

blif_read_result blif_reader::read_text(std::string_view text, const std::string& name,
                                        int trace_level) {
  release_held();
  no_line_map();
  blif_expansion flat = blif_expand(text, name, diagnostics());
  if (flat.result == blif_expansion::refused) {
    // As a directive the preparser refuses: the parse then fails at once.
    state_->file_name = name;
    state_->preparse_ok = false;
    state_->preparse_refused = true;
    text = std::string_view();
  } else {
    if (flat.result == blif_expansion::expanded) {
      text = flat.text;
      state_->own_lines = flat.own_lines;
      state_->generated_lines = std::move(flat.generated_lines);
    }
    blif_preparse_text(*state_, text, name.c_str());
  }
  text_buffer_.point_at(text);
  text_tokens_.clear();
  blif_read_result result = finish(text_tokens_, trace_level);
  text_buffer_.point_at(std::string_view());
  return result;
}

blif_read_result blif_reader::read_stream(std::istream& in, const std::string& name,
                                          int trace_level) {
  std::string text;
  if (!read_all(in, text)) {
    // As the preparser says of a file it cannot read to its end.
    diagnostics() << "preparsing: cannot read " << name << '\n';
    release_held();
    no_line_map();
    state_->file_name = name;
    state_->preparse_ok = false;
    state_->preparse_refused = false;
    text_buffer_.point_at(std::string_view());
    text_tokens_.clear();
    return finish(text_tokens_, trace_level);
  }
  return read_text(text, name, trace_level);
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
