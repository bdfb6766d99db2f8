// The BLIF reader's engine: the state a reader keeps for the file it reads,
// its preparser, the grammar's entry point and trace, and the conversion of
// `.names` covers into equations. The reader (blif_reader.h) is the one way
// in; what is declared here serves it, the grammar and the tests of the
// parts.
//
// A file is read twice. The preparser reads it as plain words, sorts every
// signal name into inputs, outputs, states, next states and locals, and
// creates the declarations (one BDD variable per signal). The grammar then
// reads it through the scanner, checks its structure, turns each cover into
// an equation and, at ".end", builds the automaton.
//
// Calling order for one file: blif_preparse(state, ...), yyrestart() of the
// scanner on the file's stream, blif_parse(state, log, level).
#ifndef FSMFUSE_BLIF_PARSE_BLIF_H
#define FSMFUSE_BLIF_PARSE_BLIF_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <istream>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "b_automaton.h"
#include "blif_cover.h"
#include "blif_log_sink.h"
#include "blif_signals.h"
#include "lex_blif.h"

// An identifier of the statement being parsed: where its text lies in the
// state's `ident_text`.
struct blif_ident {
  std::size_t offset;
  std::size_t length;
};

// ---------------------------------------------------------------------------
// What a reader knows of the file it reads: what the preparse made of it,
// and the grammar's working state for one parse. A reader owns one, out of
// its callers' reach; the grammar reaches it through the one reference that
// blifparse() is given. Of what its pointers designate it owns only the
// initial values (each automaton keeps a copy): the reader decides when
// declarations and automata go.
struct blif_parse_state {
  explicit blif_parse_state(blif_scanner& scanner) : scanner(&scanner) {}
  blif_parse_state(const blif_parse_state&) = delete;
  blif_parse_state& operator=(const blif_parse_state&) = delete;

  blif_scanner* scanner;
  bool preparse_ok = false;                 // after a successful preparse, until the parse ends
  int trace_level = 0;                      // 1: one trace line per reduction
  b_autom_dec* declarations = nullptr;      // created by each successful preparse
  b_automaton* automaton = nullptr;         // built at ".end"
  std::unique_ptr<int[]> initial_values;    // one per latch, filled by the latch lines
  blif_log_sink trace;  // the log of the parse: trace lines and echoed characters, in order

  // What the grammar's checks need to know about the file being read.
  std::string file_name;                       // as given to the preparse
  // When the text read was made from the file (blif_expand.h): its lines
  // past the file's own `own_lines`, each the file's line it came from.
  int own_lines = 0;
  std::vector<int> generated_lines;
  // The file's line that line `line` of the text read stands for.
  int file_line(int line) const {
    if (generated_lines.empty() || line <= own_lines) return line;
    const std::size_t at = static_cast<std::size_t>(line - own_lines - 1);
    return at < generated_lines.size() ? generated_lines[at] : generated_lines.back();
  }
  std::vector<std::string> latch_states;       // latch outputs, one per latch line
  std::vector<std::string> latch_next_states;  // latch inputs, one per latch line
  int names_line = 0;                          // line of the last ".names" scanned
  int latch_line = 0;                          // line of the last ".latch" scanned
  int cover_line = 0;                          // line of the cover being reduced
  std::size_t latch_count = 0;                 // latch lines reduced so far
  long names_echo_mark = 0;                    // scanner echoes before that ".names"
  bool cover_split = false;                    // its names line echoed characters
  std::vector<char> latch_seen;                // per state position: its latch was read
  std::vector<char> defined;                   // per variable: a cover defines it

  // The statement being reduced, without an allocation per token: the text
  // of its identifiers back to back, the names of its last identifier list
  // and, for a cover, its rows back to back (value 0, 1 or 2; row r starts
  // at cover_row_starts[r]).
  std::string ident_text;
  std::vector<blif_ident> cover_names;
  std::vector<signed char> cover_values;
  std::vector<std::size_t> cover_row_starts;
  // The literals of one row of the cover being converted, kept from cover
  // to cover so that a row costs no allocation (see blif_convert_cover).
  std::vector<std::pair<long, bdd>> cover_product;
  // The literal and the variable index of each name of the cover being
  // converted, kept likewise; left empty between covers.
  std::vector<bdd> cover_literals;
  std::vector<long> cover_indexes;
  // The cover names as the preparser met them (see blif_signal_groups), the
  // signal of each numbered name (variable -1 when no entry bears it), and
  // how far the grammar has read along them.
  std::string cover_words;
  std::vector<std::uint32_t> cover_word_numbers;
  std::vector<b_autom_dec::signal_entries> cover_name_signals;
  std::size_t cover_word_offset = 0;
  std::size_t cover_word_index = 0;

  // The text of the identifier handed to the grammar last: the scanner's,
  // or that of a token read ahead.
  const char* token_text = nullptr;
  std::size_t token_length = 0;

  // The preparse stopped at a directive no merge can take (it said so):
  // the parse then fails at once.
  bool preparse_refused = false;
  // The file has several .inputs or .outputs lines (see blif_signal_groups),
  // and whether the grammar has been given them yet, as one line each.
  bool header_lines_merged = false;
  bool header_given = false;

  // Tokens read ahead of the grammar, in order: a line is read whole before
  // its first token is given when its form depends on its length (a latch
  // line) or when lines are gathered (several .inputs and .outputs lines).
  // `echo` is what the scanner echoed while reading the token, written out
  // when the grammar is given it, where it would have been written anyway.
  struct token_ahead {
    int token;
    std::string text;  // of an identifier
    std::string echo;
    int line;
    long echoed;       // the scanner's echoed() after it
  };
  std::deque<token_ahead> tokens_ahead;
  std::string ahead_text;  // the text of the identifier given last from there

  // The token given to the grammar last, the line it starts on and the
  // line of the one before: where a syntax error says it stopped.
  int last_token = -1;
  int last_token_line = 0;
  int previous_token_line = 0;

  // What the latch line being parsed names beyond its input and output.
  // from_grammar: its initial value is the token the grammar reads (0 or 1)
  // and it names no clock; otherwise initial_value is 0 to 3 (2: don't
  // care, 3: unknown, also when the line gives none) and type and control
  // are its clock, empty when it names none.
  struct latch_fields {
    bool from_grammar = true;
    int initial_value = -1;
    std::string type;
    std::string control;
  };
  latch_fields latch_line_fields;
  // The clock of the first latch line of the file, with its line and latch.
  latch_clock clock;
  bool clock_seen = false;
  int clock_line = 0;
  std::string clock_latch;

  std::string_view text_of(const blif_ident& ident) const {
    return std::string_view(ident_text.data() + ident.offset, ident.length);
  }
  // The signal of `name`, the next name of a cover.
  const b_autom_dec::signal_entries* cover_signal(std::string_view name);
};

// The preparse of the file `file_name`, read through a stream of its own,
// or of text already open (read to its end; `file_name` names it in
// messages). Its outcome is `state.preparse_ok`.
void blif_preparse(blif_parse_state& state, const char* file_name);
void blif_preparse(blif_parse_state& state, std::istream& in, const char* file_name);
// The same on the file's text in memory, read where it lies.
void blif_preparse_text(blif_parse_state& state, std::string_view text, const char* file_name);

// Parses the file the scanner is attached to: 0 when the model was read
// (`state.automaton` then holds it), 1 after a syntax error or a rejected
// construct, 2 when the parser ran out of memory.
int blif_parse(blif_parse_state& state, std::ostream& log, int trace_level);

// ---------------------------------------------------------------------------
// The grammar's trace: when `level` is 1, one line "number[,variant] --> text".
void blif_debuger_law(int number, int variant, const char* text, int level, std::ostream& out);

// The parser generated from the grammar, on the state of the reader whose
// file is parsed (its token function and error report are declared with it,
// in parse_blif.tab.hpp).
int blifparse(blif_parse_state& state);

#endif
