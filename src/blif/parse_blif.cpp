// The reader object, the preparser, the grammar's entry point and the
// grammar's actions.
#include "fatal.h"
#include "parse_blif.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include "blif_actions.h"
#include "fatal.h"
#include "parse_blif.tab.hpp"

class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : preparse_ok(0),
      trace_level(0),
      trace_stream(nullptr),
      scanner(nullptr),
      declarations(nullptr),
      automaton(nullptr),
      initial_values(nullptr),
      names_line(0),
      latch_line(0),
      cover_line(0),
      latch_count(0),
      names_echo_mark(0),
      cover_split(false) {
  pblif_parser = this;
}

// The reader owns none of what its pointers designate.
class_blif_parser::~class_blif_parser() {}

// ---------------------------------------------------------------------------
// Preparser (the word scan is in blif_signals.cpp)

int class_blif_parser::preparse(const char* name) {
  file_name = name;
  std::ifstream in(name, std::ios::in | std::ios::binary);
  blif_signal_groups groups;
  if (!in.is_open()) {
    std::cerr << "preparsing: cannot open " << name << '\n';
    preparse_ok = 0;
    return 1;
  }
  if (!blif_collect_signals(in, groups, std::cerr)) {
    std::cerr << "preparsing: cannot read " << name << '\n';
    preparse_ok = 0;
    return 1;
  }

  std::set<std::string> clash;
  for (const auto& input : groups.inputs)
    if (groups.outputs.count(input)) clash.insert(input);
  if (!clash.empty()) {
    std::cerr << "PARSING ERROR: sets of inputs and outputs are not exclusive !" << '\n';
    std::cerr << " --> Found Signal(s): {";
    const char* separator = "";
    for (const auto& signal : clash) {
      std::cerr << separator << signal;
      separator = ",";
    }
    std::cerr << "}" << '\n' << '\n';
    preparse_ok = 0;
    return 1;
  }

  declarations = new b_autom_dec(groups.states, groups.next_states, groups.inputs,
                                 groups.outputs, groups.locals);
  // One entry per latch line, so that a file naming one latch output twice
  // (rejected by the grammar) can never index past the array.
  initial_values = new int[groups.states.size() + 1]();

  input_set = std::move(groups.inputs);
  latch_output_set = std::move(groups.latch_outputs);
  latch_states.assign(groups.states.begin(), groups.states.end());
  latch_next_states.assign(groups.next_states.begin(), groups.next_states.end());
  cover_signals.clear();
  cover_signals.reserve(declarations->manager_associe()->nb_vars);
  preparse_ok = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Parse

namespace {

// The log of the parse under way. Trace lines are not flushed one by one (a
// large file gives millions of them); instead the log is flushed when the
// process ends in the middle of a parse, so that it then holds everything
// written up to the fatal error, as when each line is flushed.
std::ostream* running_log = nullptr;

void flush_running_log() {
  if (running_log) running_log->flush();
}

}  // namespace

int class_blif_parser::parse(std::ostream& log, int level) {
  static const bool flush_at_exit = std::atexit(flush_running_log) == 0;
  (void)flush_at_exit;

  trace_stream = &log;
  trace_level = level;
  names_line = latch_line = cover_line = 0;
  latch_count = 0;
  cover_split = false;
  latches_seen.clear();
  for (auto& [name, signal] : cover_signals) signal.defined = false;
  lex_blif_start_file();

  // Reset even when a fatal error is turned into an exception.
  struct running_guard {
    explicit running_guard(std::ostream& log) { running_log = &log; }
    ~running_guard() {
      running_log->flush();
      running_log = nullptr;
    }
  } guard(log);
  return blifparse();
}

namespace {
// Decimal digits of `value` ending at `end`; returns where they begin.
char* put_decimal(char* end, long value) {
  bool negative = value < 0;
  unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : value;
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) *--end = '-';
  return end;
}
}  // namespace

void blif_debuger_law(int number, int variant, const char* text, int level, std::ostream& out) {
  if (level != 1) return;
  // Formatted by hand: a large file gives millions of these lines.
  char buffer[48];
  char* end = buffer + sizeof buffer;
  char* p = end;
  static const char arrow[] = " --> ";
  p -= sizeof arrow - 1;
  std::memcpy(p, arrow, sizeof arrow - 1);
  if (variant != 1) {
    p = put_decimal(p, variant);
    *--p = ',';
  }
  p = put_decimal(p, number);
  out.write(p, end - p);
  out.write(text, std::strlen(text));
  out.put('\n');
}

int bliflex(BLIFSTYPE* value) {
  (void)value;
  class_blif_parser* reader = pblif_parser;
  int token = reader->scanner->yylex();
  if (token == TOKEN_names) {
    reader->names_line = reader->scanner->lineno();
    reader->names_echo_mark = lex_blif_echoed;
  } else if (token == TOKEN_latch) {
    reader->latch_line = reader->scanner->lineno();
  }
  return token;
}

void bliferror(const char* message) { std::cerr << message << '\n'; }

// ---------------------------------------------------------------------------
// Grammar actions

namespace {

// "file:line: " before the reader's own messages.
std::ostream& where(int line) {
  return std::cerr << pblif_parser->file_name << ':' << line << ": ";
}

const char* const name_rule =
    "(a signal name is made of letters, digits, '_' and '@' and does not start with a digit)";

}  // namespace

void blif_start_action() {
  if (pblif_parser->preparse_ok == 0) {
    std::cerr << "preparsing of blif file failed ! aborting ..." << '\n';
    fatal_exit(1);
  }
}

void blif_final_action() {
  class_blif_parser* reader = pblif_parser;
  bddpp_manager* manager = reader->declarations->manager_associe();
  reader->automaton = new b_automaton(reader->declarations, reader->initial_values,
                                      manager->Bdd_one(), manager->Bdd_zero());
  std::cerr << "parsing terminated ..." << '\n';
  reader->preparse_ok = 0;
}

bool blif_latch_action(const std::string& next_state, const std::string& state,
                       const std::string& initial_value) {
  class_blif_parser* reader = pblif_parser;
  // The k-th latch line of the grammar is the k-th of the preparser; if
  // their names differ, the scanner split a word the preparser kept whole.
  std::size_t k = reader->latch_count++;
  if (k >= reader->latch_states.size() || reader->latch_states[k] != state ||
      reader->latch_next_states[k] != next_state) {
    where(reader->latch_line) << "the latch line of \"" << state
                              << "\" does not name signals of the model " << name_rule << '\n';
    return false;
  }
  if (!reader->latches_seen.insert(state).second) {
    where(reader->latch_line) << "\"" << state
                              << "\" is the output of two .latch lines; a signal has one driver"
                              << '\n';
    return false;
  }
  long index = reader->declarations->ident_associe(state);
  if (index < 0 || index >= static_cast<long>(reader->latch_states.size())) {
    where(reader->latch_line) << "latch output \"" << state << "\" has no state variable" << '\n';
    return false;
  }
  reader->initial_values[index] = initial_value == "0" ? 0 : 1;
  return true;
}

void blif_cover_started() {
  class_blif_parser* reader = pblif_parser;
  reader->cover_line = reader->names_line;
  // Characters echoed since ".names" were part of the line's words.
  reader->cover_split = lex_blif_echoed != reader->names_echo_mark;
}

bool blif_cover_action(std::list<std::string>& names, std::list<std::list<int>>& rows) {
  class_blif_parser* reader = pblif_parser;
  const std::string output = names.back();
  bddpp_manager* manager = reader->declarations->manager_associe();
  std::vector<bdd> literals;
  literals.reserve(names.size());
  class_blif_parser::cover_signal* driven = nullptr;
  for (const auto& name : names) {
    auto [found, added] = reader->cover_signals.try_emplace(name);
    class_blif_parser::cover_signal& signal = found->second;
    if (added) {
      if (manager->Index_var_by_name(name) >= 0) signal.literal = manager->Bdd_var_by_name(name);
      signal.input = reader->input_set.count(name) != 0;
      signal.latch_output = reader->latch_output_set.count(name) != 0;
    }
    if (signal.literal.node() == nullptr) {
      where(reader->cover_line) << "the cover of \"" << output << "\" uses \"" << name
                                << "\", which is not a signal of the model " << name_rule
                                << '\n';
      return false;
    }
    literals.push_back(signal.literal);
    driven = &signal;
  }
  if (reader->cover_split) {
    where(reader->cover_line) << "the names of the cover of \"" << output
                              << "\" hold characters that cannot be part of a signal name "
                              << name_rule << '\n';
    return false;
  }
  if (driven->input) {
    where(reader->cover_line) << "a cover defines \"" << output
                              << "\", an input of the model; a signal has one driver" << '\n';
    return false;
  }
  if (driven->latch_output) {
    where(reader->cover_line) << "a cover defines \"" << output
                              << "\", the output of a latch; a signal has one driver" << '\n';
    return false;
  }
  if (driven->defined) {
    where(reader->cover_line) << "a second cover defines \"" << output
                              << "\"; a signal has one driver" << '\n';
    return false;
  }

  class_equation_blif equation;
  equation.variables.swap(names);
  equation.rows.swap(rows);
  if (equation.mixes_on_and_off_set()) {
    where(reader->cover_line) << "the cover of \"" << output
                              << "\" mixes off-set rows (output 0) with on-set rows"
                                 " (output 1, '-' or none); a cover lists either the on-set"
                                 " or the off-set"
                              << '\n';
    return false;
  }
  driven->defined = true;
  equation.bddexpression_convert(reader->declarations->wood_associee(), literals);
  return true;
}
