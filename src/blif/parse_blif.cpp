// The preparser, the grammar's entry point and the grammar's actions, on the
// state of the reader whose file they read.
#include "parse_blif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "blif_actions.h"
#include "blif_messages.h"
#include "diagnostics.h"
#include "fatal.h"
#include "parse_blif.tab.hpp"

// ---------------------------------------------------------------------------
// Preparser (the word scan is in blif_signals.cpp)

void blif_preparse(blif_parse_state& state, const char* name) {
  state.file_name = name;
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    diagnostics() << "preparsing: cannot open " << name << '\n';
    state.preparse_ok = false;
    return;
  }
  blif_preparse(state, in, name);
}

namespace {
void preparse_groups(blif_parse_state& state, blif_signal_groups& groups, const char* name);
}  // namespace

void blif_preparse(blif_parse_state& state, std::istream& in, const char* name) {
  state.file_name = name;
  state.preparse_refused = false;
  blif_signal_groups groups;
  if (!blif_collect_signals(in, groups, diagnostics())) {
    diagnostics() << "preparsing: cannot read " << name << '\n';
    state.preparse_ok = false;
    return;
  }
  preparse_groups(state, groups, name);
}

void blif_preparse_text(blif_parse_state& state, std::string_view text, const char* name) {
  state.file_name = name;
  state.preparse_refused = false;
  blif_signal_groups groups;
  blif_collect_signals(text, groups, diagnostics());
  preparse_groups(state, groups, name);
}

namespace {
void preparse_groups(blif_parse_state& state, blif_signal_groups& groups, const char* name) {
  if (groups.refused_line != 0) {
    diagnostics() << name << ':' << state.file_line(groups.refused_line) << ": "
                  << blif_refusal_text(groups.refused_directive) << '\n';
    state.preparse_ok = false;
    state.preparse_refused = true;
    return;
  }
  if (groups.skipped_line != 0) {
    diagnostics() << name << ':' << state.file_line(groups.skipped_line) << ": "
                  << blif_message_text(blif_message::skipped_directive,
                                       {groups.skipped_directive})
                  << '\n';
  }

  std::vector<std::string> clash;
  std::set_intersection(groups.inputs.begin(), groups.inputs.end(), groups.outputs.begin(),
                        groups.outputs.end(), std::back_inserter(clash));
  if (!clash.empty()) {
    diagnostics() << "PARSING ERROR: sets of inputs and outputs are not exclusive !" << '\n';
    diagnostics() << " --> Found Signal(s): {";
    const char* separator = "";
    for (const auto& signal : clash) {
      diagnostics() << separator << signal;
      separator = ",";
    }
    diagnostics() << "}" << '\n' << '\n';
    state.preparse_ok = false;
    return;
  }

  state.latch_states = groups.states;
  state.latch_next_states = groups.next_states;
  const std::size_t latches = groups.states.size();
  state.declarations = new b_autom_dec(b_autom_dec::sorted_names{}, std::move(groups.states),
                                       std::move(groups.next_states), std::move(groups.inputs),
                                       std::move(groups.outputs), std::move(groups.locals));
  state.cover_name_signals.clear();
  state.cover_name_signals.reserve(groups.cover_name_offsets.size());
  for (std::size_t offset : groups.cover_name_offsets) {
    const std::size_t end = groups.cover_words.find('\n', offset);
    const auto* signal = state.declarations->signal_of(
        std::string_view(groups.cover_words).substr(offset, end - offset));
    state.cover_name_signals.push_back(signal ? *signal : b_autom_dec::signal_entries{-1, -1});
  }
  state.header_lines_merged = groups.header_lines_merged;
  state.cover_words = std::move(groups.cover_words);
  state.cover_word_numbers = std::move(groups.cover_word_numbers);
  // One entry per latch line, so that a file naming one latch output twice
  // (rejected by the grammar) can never index past the array.
  // Replaces the previous file's: its automaton has a copy.
  state.initial_values.reset(new int[latches + 1]());
  state.preparse_ok = true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Parse

namespace {

// The parses under way, each with the thread it runs on. Trace lines are not
// flushed one by one (a large file gives millions of them); instead, when
// the process ends in the middle of a parse (a fatal error in any of the
// engines ends it there, on that parse's thread), the trace gathered by the
// parse of the thread that ends it goes to its log and the log is flushed,
// so that it then holds everything written up to the fatal error, as when
// each line is flushed. Another thread's parse is left alone: it may be
// writing at that very moment.
class parses_under_way {
 public:
  // Never destroyed: the flush at exit may come after static destruction
  // has begun.
  static parses_under_way& all() {
    static parses_under_way* const parses = new parses_under_way;
    return *parses;
  }
  void add(blif_parse_state* state) {
    std::lock_guard<std::mutex> lock(mutex_);
    parses_.emplace_back(std::this_thread::get_id(), state);
  }
  void remove(blif_parse_state* state) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = parses_.begin(); it != parses_.end(); ++it) {
      if (it->second == state) {
        parses_.erase(it);
        return;
      }
    }
  }
  void flush_this_thread() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [thread, state] : parses_) {
      if (thread != std::this_thread::get_id()) continue;
      state->trace.flush();
      if (state->trace.out) state->trace.out->flush();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::thread::id, blif_parse_state*>> parses_;
};

void flush_running_log() { parses_under_way::all().flush_this_thread(); }

void flush_pending_trace(void* state) { static_cast<blif_parse_state*>(state)->trace.flush(); }

}  // namespace

int blif_parse(blif_parse_state& state, std::ostream& log, int level) {
  static const bool flush_at_exit = std::atexit(flush_running_log) == 0;
  (void)flush_at_exit;

  state.trace_level = level;
  state.names_line = state.latch_line = state.cover_line = 0;
  state.latch_count = 0;
  state.cover_split = false;
  if (state.declarations) {
    state.latch_seen.assign(static_cast<std::size_t>(state.declarations->nb_state), 0);
    state.defined.assign(
        static_cast<std::size_t>(state.declarations->manager_associe()->nb_vars), 0);
  }
  state.cover_word_offset = 0;
  state.cover_word_index = 0;
  state.header_given = false;
  state.tokens_ahead.clear();
  state.latch_line_fields = blif_parse_state::latch_fields{};
  state.clock = latch_clock{};
  state.clock_seen = false;
  state.clock_line = 0;
  state.clock_latch.clear();
  state.ident_text.clear();
  state.cover_names.clear();
  state.cover_values.clear();
  state.cover_row_starts.clear();
  state.scanner->start_file();

  // Reset even when a fatal error is turned into an exception.
  struct running_guard {
    blif_parse_state& state;
    running_guard(blif_parse_state& running, std::ostream& log) : state(running) {
      state.trace.used = 0;
      state.trace.out = &log;
      state.scanner->set_before_echo(flush_pending_trace, &state);
      parses_under_way::all().add(&state);
    }
    ~running_guard() {
      parses_under_way::all().remove(&state);
      state.trace.flush();
      std::ostream* log = state.trace.out;
      state.trace.out = nullptr;
      state.scanner->set_before_echo(nullptr, nullptr);
      log->flush();
    }
  } guard(state, log);
  int result = blifparse(state);
  // The tape serves one parse.
  std::string().swap(state.cover_words);
  std::vector<std::uint32_t>().swap(state.cover_word_numbers);
  std::vector<b_autom_dec::signal_entries>().swap(state.cover_name_signals);
  return result;
}

const b_autom_dec::signal_entries* blif_parse_state::cover_signal(std::string_view name) {
  // Where the grammar meets the names the preparser met, in the same order,
  // the tape gives their signals without a look-up. The text is compared, so
  // a name the scanner splits or a word it does not read as a name only
  // costs the look-up.
  if (cover_word_index < cover_word_numbers.size()) {
    const std::size_t end = cover_word_offset + name.size();
    if (end < cover_words.size() && cover_words[end] == '\n' &&
        cover_words.compare(cover_word_offset, name.size(), name) == 0) {
      const b_autom_dec::signal_entries& signal =
          cover_name_signals[cover_word_numbers[cover_word_index]];
      cover_word_offset = end + 1;
      ++cover_word_index;
      return signal.variable < 0 ? nullptr : &signal;
    }
  }
  return declarations->signal_of(name);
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

// Writes "number[,variant] --> " so that it ends at `end`; returns where it
// starts.
char* put_trace_prefix(char* end, int number, int variant) {
  static const char arrow[] = " --> ";
  char* p = end - (sizeof arrow - 1);
  std::memcpy(p, arrow, sizeof arrow - 1);
  if (variant != 1) {
    p = put_decimal(p, variant);
    *--p = ',';
  }
  return put_decimal(p, number);
}
}  // namespace

std::string blif_trace_prefix(int number, int variant) {
  char buffer[48];
  char* end = buffer + sizeof buffer;
  return std::string(put_trace_prefix(end, number, variant), end);
}

std::string blif_trace_text(int number, int variant, const char* text, std::size_t length) {
  std::string line = blif_trace_prefix(number, variant);
  line.append(text, length).push_back('\n');
  return line;
}

void blif_debuger_law(int number, int variant, const char* text, int level, std::ostream& out) {
  if (level != 1) return;
  const std::string line = blif_trace_text(number, variant, text, std::strlen(text));
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void blif_trace(blif_parse_state& reader, const std::string& prefix, const char* text,
                std::size_t length) {
  blif_trace_buffer& pending_trace = reader.trace;
  const std::size_t total = prefix.size() + length + 1;
  if (total <= sizeof pending_trace.data - pending_trace.used) {
    char* at = pending_trace.data + pending_trace.used;
    std::memcpy(at, prefix.data(), prefix.size());
    std::memcpy(at + prefix.size(), text, length);
    at[prefix.size() + length] = '\n';
    pending_trace.used += total;
    return;
  }
  pending_trace.put(prefix.data(), prefix.size());
  pending_trace.put(text, length);
  pending_trace.put("\n", 1);
}

void blif_trace_line(blif_parse_state& reader, const std::string& line) {
  reader.trace.put(line.data(), line.size());
}

namespace {

// A token scanned ahead of the grammar, with what the scanner echoed on the
// way to it.
blif_parse_state::token_ahead scan_ahead(blif_parse_state& reader) {
  blif_parse_state::token_ahead t{0, {}, {}, 0, 0};
  struct hold {
    blif_scanner& scanner;
    hold(blif_scanner& holder, std::string& echo) : scanner(holder) { scanner.hold_echo(&echo); }
    ~hold() { scanner.hold_echo(nullptr); }
  } holding(*reader.scanner, t.echo);
  t.token = reader.scanner->yylex();
  if (t.token == TOKEN_ident)
    t.text.assign(reader.scanner->YYText(), static_cast<std::size_t>(reader.scanner->YYLeng()));
  t.line = reader.scanner->lineno();
  t.echoed = reader.scanner->echoed();
  return t;
}

bool is_latch_type(std::string_view word) {
  return word == "fe" || word == "re" || word == "ah" || word == "al" || word == "as";
}

// 0 to 3 for a latch's initial value, else -1.
int latch_initial_value(std::string_view word) {
  return word.size() == 1 && word[0] >= '0' && word[0] <= '3' ? word[0] - '0' : -1;
}

// The token a single word of a line of names stands for outside the forms
// the reader takes apart: what the grammar would have read in it.
int word_token(const std::string& word) {
  if (word == "0") return TOKEN_ZERO;
  if (word == "1") return TOKEN_ONE;
  if (word == "-") return TOKEN_indif;
  return TOKEN_ident;
}

// The words of a latch line after its two names are an initial value 0 or
// 1 and words of characters that no token takes: the line reads as it
// always has, the value to the grammar and those characters echoed where
// they stand. Queues it and returns true; false for any other line.
bool queue_plain_latch(blif_parse_state& reader,
                       std::vector<blif_parse_state::token_ahead>& words,
                       blif_parse_state::token_ahead& after) {
  const std::size_t n = words.size();
  if (n <= 3) return false;
  std::size_t value_at = 0;
  for (std::size_t i = 2; i < n; ++i) {
    const std::string& w = words[i].text;
    if (w == "0" || w == "1") {
      if (value_at != 0) return false;
      value_at = i;
    } else if (!blif_is_echoed_word(w)) {
      return false;
    }
  }
  if (value_at == 0) return false;
  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  ahead.push_back(std::move(words[0]));
  ahead.push_back(std::move(words[1]));
  blif_parse_state::token_ahead value = std::move(words[value_at]);
  value.token = value.text == "1" ? TOKEN_ONE : TOKEN_ZERO;
  std::string before;
  for (std::size_t i = 2; i < value_at; ++i) before += words[i].echo + words[i].text;
  value.echo = before + value.echo;
  value.text.clear();
  std::string behind;
  for (std::size_t i = value_at + 1; i < n; ++i) behind += words[i].echo + words[i].text;
  after.echo = behind + after.echo;
  ahead.push_back(std::move(value));
  blif_parse_state::latch_fields fields;
  fields.from_grammar = false;
  fields.initial_value = ahead.back().token == TOKEN_ONE ? 1 : 0;
  reader.latch_line_fields = std::move(fields);
  ahead.push_back(std::move(after));
  return true;
}

// A .latch has just been given to the grammar: reads its line and queues
// what the grammar is to see of it, the latch input and output and an
// initial value of 0 or 1, keeping its clock and its true initial value in
// the reader. A line of no form of a latch is given as it is, for the
// grammar to report.
void read_latch_line(blif_parse_state& reader) {
  const long line_ends = reader.scanner->name_lines_ended();
  std::vector<blif_parse_state::token_ahead> words;
  blif_parse_state::token_ahead after;
  for (;;) {
    blif_parse_state::token_ahead t = scan_ahead(reader);
    if (t.token == TOKEN_ident && reader.scanner->name_lines_ended() == line_ends) {
      words.push_back(std::move(t));
    } else {
      after = std::move(t);
      break;
    }
  }
  const bool whole_line = reader.scanner->name_lines_ended() != line_ends || after.token == 0;
  if (whole_line && queue_plain_latch(reader, words, after)) return;
  const std::size_t n = words.size();
  blif_parse_state::latch_fields fields;
  fields.from_grammar = false;
  bool read = whole_line;
  if (!whole_line) {
  } else if (n == 2) {
    // An initial value alone on the next line is the grammar's.
    if (after.token == TOKEN_ZERO || after.token == TOKEN_ONE) read = false;
    else fields.initial_value = 3;
  } else if (n == 3) {
    fields.initial_value = latch_initial_value(words[2].text);
    read = fields.initial_value >= 0;
  } else if (n == 4 || n == 5) {
    fields.type = words[2].text;
    fields.control = words[3].text;
    fields.initial_value = n == 5 ? latch_initial_value(words[4].text) : 3;
    read = is_latch_type(fields.type) && fields.initial_value >= 0;
  } else {
    read = false;
  }

  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  if (read) {
    ahead.push_back(std::move(words[0]));
    ahead.push_back(std::move(words[1]));
    blif_parse_state::token_ahead value{fields.initial_value == 1 ? TOKEN_ONE : TOKEN_ZERO,
                                         {}, {}, 0, 0};
    for (std::size_t i = 2; i < n; ++i) value.echo += words[i].echo;
    value.line = n > 2 ? words[n - 1].line : ahead.back().line;
    value.echoed = n > 2 ? words[n - 1].echoed : ahead.back().echoed;
    ahead.push_back(std::move(value));
    reader.latch_line_fields = std::move(fields);
  } else {
    for (blif_parse_state::token_ahead& word : words) {
      word.token = word_token(word.text);
      ahead.push_back(std::move(word));
    }
    reader.latch_line_fields = blif_parse_state::latch_fields{};
  }
  ahead.push_back(std::move(after));
}

// The first .inputs or .outputs line of a file that has several: reads all
// of them and queues one .inputs line with every input and one .outputs
// line with every output, each in file order.
void gather_header_lines(blif_parse_state& reader, int first) {
  std::vector<blif_parse_state::token_ahead> names[2];
  bool seen[2] = {false, false};
  int list = first == TOKEN_inputs ? 0 : 1;
  seen[list] = true;
  std::string echo;
  blif_parse_state::token_ahead after;
  for (;;) {
    blif_parse_state::token_ahead t = scan_ahead(reader);
    echo += t.echo;
    if (t.token == TOKEN_inputs || t.token == TOKEN_outputs) {
      list = t.token == TOKEN_inputs ? 0 : 1;
      seen[list] = true;
    } else if (t.token == TOKEN_ident) {
      t.echo.clear();
      names[list].push_back(std::move(t));
    } else {
      after = std::move(t);
      break;
    }
  }
  std::deque<blif_parse_state::token_ahead>& ahead = reader.tokens_ahead;
  for (int l = 0; l < 2; ++l) {
    if (!seen[l]) continue;
    ahead.push_back({l == 0 ? TOKEN_inputs : TOKEN_outputs, {}, {}, after.line, after.echoed});
    for (blif_parse_state::token_ahead& name : names[l]) ahead.push_back(std::move(name));
  }
  after.echo = std::move(echo);
  ahead.push_back(std::move(after));
}

}  // namespace

namespace {

void note_token(blif_parse_state& reader, int token, int line) {
  reader.previous_token_line = reader.last_token_line;
  reader.last_token = token;
  reader.last_token_line = line;
}

// The line a token just scanned starts on: its text may hold line ends
// (a line end with the empty lines after it, a continued word).
int scanned_token_line(const blif_scanner& scanner) {
  const char* text = scanner.YYText();
  int ends = 0;
  for (int i = 0; i < scanner.YYLeng(); ++i) ends += text[i] == '\n';
  return scanner.lineno() - ends;
}

}  // namespace

int bliflex(BLIFSTYPE* value, blif_parse_state& reader) {
  (void)value;
  int token;
  int line;
  long echoed;
  if (reader.tokens_ahead.empty()) {
    token = reader.scanner->yylex();
    note_token(reader, token, scanned_token_line(*reader.scanner));
    if (token == TOKEN_ident) {
      reader.token_text = reader.scanner->YYText();
      reader.token_length = static_cast<std::size_t>(reader.scanner->YYLeng());
    }
    if (token != TOKEN_names && token != TOKEN_latch && token != TOKEN_inputs &&
        token != TOKEN_outputs)
      return token;
    line = reader.scanner->lineno();
    echoed = reader.scanner->echoed();
  } else {
    blif_parse_state::token_ahead& t = reader.tokens_ahead.front();
    if (!t.echo.empty()) {
      // The log is the scanner's echo stream.
      reader.trace.flush();
      if (reader.trace.out)
        reader.trace.out->write(t.echo.data(), static_cast<std::streamsize>(t.echo.size()));
    }
    token = t.token;
    line = t.line;
    echoed = t.echoed;
    note_token(reader, token, token == TOKEN_NL ? t.line - 1 : t.line);
    if (token == TOKEN_ident) {
      reader.ahead_text.swap(t.text);
      reader.token_text = reader.ahead_text.data();
      reader.token_length = reader.ahead_text.size();
    }
    reader.tokens_ahead.pop_front();
  }
  if (token == TOKEN_names) {
    reader.names_line = line;
    reader.names_echo_mark = echoed;
  } else if (token == TOKEN_latch) {
    reader.latch_line = line;
    read_latch_line(reader);
  } else if ((token == TOKEN_inputs || token == TOKEN_outputs) &&
             reader.header_lines_merged && !reader.header_given) {
    reader.header_given = true;
    gather_header_lines(reader, token);
    return bliflex(value, reader);
  }
  return token;
}

void bliferror(blif_parse_state& reader, const char* message) {
  // Where the grammar stopped, in the reader's own form, before the
  // grammar's words.
  if (std::strncmp(message, "syntax error", 12) == 0) {
    std::ostream& out = diagnostics();
    int line = reader.last_token_line;
    out << reader.file_name << ':';
    switch (reader.last_token) {
      case BLIF_END:
        // A file that ends with a line end ends on the line of that end.
        if (reader.previous_token_line > 0) line = reader.previous_token_line;
        out << line << ": syntax error at the end of the file";
        break;
      case TOKEN_NL: out << line << ": syntax error at the end of the line"; break;
      default: {
        std::string word;
        switch (reader.last_token) {
          case TOKEN_model: word = ".model"; break;
          case TOKEN_inputs: word = ".inputs"; break;
          case TOKEN_outputs: word = ".outputs"; break;
          case TOKEN_latch: word = ".latch"; break;
          case TOKEN_names: word = ".names"; break;
          case TOKEN_end: word = ".end"; break;
          case TOKEN_ZERO: word = "0"; break;
          case TOKEN_ONE: word = "1"; break;
          case TOKEN_indif: word = "-"; break;
          case TOKEN_ident:
            if (reader.token_text) word.assign(reader.token_text, reader.token_length);
            break;
          default: break;
        }
        out << line << ": syntax error at \"" << word << '"';
      }
    }
    out << '\n';
  }
  diagnostics() << message << '\n';
}

// ---------------------------------------------------------------------------
// Grammar actions

namespace {

// One of the reader's own messages, on its line of the file being read.
void say(const blif_parse_state& reader, int line, blif_message id,
         std::initializer_list<std::string_view> args) {
  diagnostics() << reader.file_name << ':' << reader.file_line(line) << ": "
                << blif_message_text(id, args)
                << '\n';
}

// How a latch's clock reads in messages.
std::string clock_phrase(const latch_clock& clock) {
  if (!clock.present()) return "names no clock";
  return "is clocked by " + clock.quoted();
}

}  // namespace

std::string blif_refusal_text(const std::string& directive) {
  const blif_refusal refusal = blif_refusal_of(directive);
  return blif_message_text(blif_message::refused_directive,
                           {directive, refusal.what, refusal.instead});
}

bool blif_start_action(blif_parse_state& reader) {
  if (reader.preparse_refused) {
    reader.preparse_refused = false;
    return false;
  }
  if (!reader.preparse_ok) {
    diagnostics() << "preparsing of blif file failed ! aborting ..." << '\n';
    fatal_exit(1);
  }
  return true;
}

void blif_final_action(blif_parse_state& reader) {
  bddpp_manager* manager = reader.declarations->manager_associe();
  reader.automaton = new b_automaton(reader.declarations, reader.initial_values.get(),
                                     manager->Bdd_one(), manager->Bdd_zero());
  reader.automaton->clock = reader.clock;
  diagnostics() << "parsing terminated ..." << '\n';
  reader.preparse_ok = false;
}

blif_ident blif_keep_ident(blif_parse_state& reader, const char* text, std::size_t length) {
  std::string& kept = reader.ident_text;
  blif_ident ident{kept.size(), length};
  kept.append(text, length);
  return ident;
}

void blif_statement_done(blif_parse_state& reader) { reader.ident_text.clear(); }

void blif_names_start(blif_parse_state& reader, const blif_ident& first) {
  reader.cover_names.clear();
  reader.cover_names.push_back(first);
}

void blif_names_add(blif_parse_state& reader, const blif_ident& next) {
  reader.cover_names.push_back(next);
}

void blif_row_start(blif_parse_state& reader, int value) {
  reader.cover_row_starts.push_back(reader.cover_values.size());
  reader.cover_values.push_back(static_cast<signed char>(value));
}

void blif_row_add(blif_parse_state& reader, int value) {
  reader.cover_values.push_back(static_cast<signed char>(value));
}

bool blif_latch_action(blif_parse_state& reader, const blif_ident& next_state_ident,
                       const blif_ident& state_ident, int initial_value) {
  const std::string_view next_state = reader.text_of(next_state_ident);
  const std::string_view state = reader.text_of(state_ident);
  // The k-th latch line of the grammar is the k-th of the preparser; if
  // their names differ, the scanner split a word the preparser kept whole.
  std::size_t k = reader.latch_count++;
  if (k >= reader.latch_states.size() || reader.latch_states[k] != state ||
      reader.latch_next_states[k] != next_state) {
    say(reader, reader.latch_line, blif_message::latch_names_unknown_signals, {state});
    return false;
  }
  // A latch output of the preparser is a state name of the declarations.
  const b_autom_dec::signal_entries* signal = reader.declarations->signal_of(state);
  const long position = signal ? signal->first : -1;
  if (position >= 0 && position < static_cast<long>(reader.latch_seen.size())) {
    if (reader.latch_seen[position]) {
      say(reader, reader.latch_line, blif_message::latch_output_driven_twice, {state});
      return false;
    }
    reader.latch_seen[position] = 1;
  }
  long index = reader.declarations->ident_associe(reader.latch_states[k]);
  if (index < 0 || index >= static_cast<long>(reader.latch_states.size())) {
    say(reader, reader.latch_line, blif_message::latch_output_without_state, {state});
    return false;
  }
  const blif_parse_state::latch_fields& fields = reader.latch_line_fields;
  latch_clock clock;
  if (fields.from_grammar) {
    reader.initial_values[index] = initial_value == 0 ? 0 : 1;
  } else {
    reader.initial_values[index] = fields.initial_value;
    clock.type = fields.type;
    clock.control = fields.control;
  }
  if (clock.present() && clock.control != "NIL") {
    const b_autom_dec::signal_entries* control = reader.declarations->signal_of(clock.control);
    const long first_input = 2L * reader.declarations->nb_state;
    if (!control || control->variable < first_input ||
        control->variable >= first_input + reader.declarations->nb_input) {
      say(reader, reader.latch_line, blif_message::clock_not_an_input, {clock.control, state});
      return false;
    }
  }
  if (!reader.clock_seen) {
    reader.clock_seen = true;
    reader.clock_line = reader.latch_line;
    reader.clock_latch = std::string(state);
    reader.clock = clock;
    reader.clock.origin =
        reader.file_name + ':' + std::to_string(reader.file_line(reader.latch_line));
  } else if (!reader.clock.same_as(clock)) {
    say(reader, reader.latch_line, blif_message::latches_clocked_differently,
        {state, clock_phrase(clock), reader.clock_latch,
         std::to_string(reader.file_line(reader.clock_line)),
         clock_phrase(reader.clock)});
    return false;
  }
  return true;
}

void blif_cover_started(blif_parse_state& reader) {
  reader.cover_line = reader.names_line;
  // Characters echoed since ".names" were part of the line's words.
  reader.cover_split = reader.scanner->echoed() != reader.names_echo_mark;
  reader.cover_values.clear();
  reader.cover_row_starts.clear();
}

bool blif_cover_action(blif_parse_state& reader) {
  const std::vector<blif_ident>& names = reader.cover_names;
  const std::string_view output = reader.text_of(names.back());
  b_autom_dec* declarations = reader.declarations;
  bddpp_manager* manager = declarations->manager_associe();
  const long S = declarations->nb_state;
  const long first_input = 2 * S, end_input = first_input + declarations->nb_input;
  std::vector<bdd> literals;
  std::vector<long> indexes;
  literals.reserve(names.size());
  indexes.reserve(names.size());
  long driven = -1;
  bool driven_input = false;
  bool driven_latch_output = false;
  for (const blif_ident& ident : names) {
    const std::string_view name = reader.text_of(ident);
    long index;
    bool input = false;
    bool latch_output = false;
    if (const b_autom_dec::signal_entries* signal = reader.cover_signal(name)) {
      index = signal->variable;
      input = index >= first_input && index < end_input;
      latch_output = signal->first < S;
    } else {
      // Not a name of the model, though the manager may know it.
      index = manager->Index_var_by_name(std::string(name));
    }
    if (index < 0) {
      say(reader, reader.cover_line, blif_message::cover_name_unknown, {output, name});
      return false;
    }
    literals.push_back(manager->Bdd_var_by_index(index));
    indexes.push_back(index);
    driven = index;
    driven_input = input;
    driven_latch_output = latch_output;
  }
  if (reader.cover_split) {
    say(reader, reader.cover_line, blif_message::cover_names_split, {output});
    return false;
  }
  if (driven_input) {
    say(reader, reader.cover_line, blif_message::cover_drives_an_input, {output});
    return false;
  }
  if (driven_latch_output) {
    say(reader, reader.cover_line, blif_message::cover_drives_a_latch_output, {output});
    return false;
  }
  if (reader.defined[driven]) {
    say(reader, reader.cover_line, blif_message::cover_drives_a_driven_signal, {output});
    return false;
  }

  if (blif_cover_mixes_on_and_off_set(names.size(), reader.cover_values,
                                      reader.cover_row_starts)) {
    say(reader, reader.cover_line, blif_message::cover_mixes_on_and_off_set, {output});
    return false;
  }
  reader.defined[driven] = 1;
  blif_convert_cover(declarations->wood_associee(), std::string(output), literals, indexes,
                     reader.cover_values, reader.cover_row_starts, reader.cover_product);
  return true;
}
