// The grammar's actions and its trace, on the state of the reader whose file
// is parsed.
#include "blif_actions.h"

#include <cstring>
#include <string>
#include <string_view>

#include "blif_messages.h"
#include "block_layout.h"
#include "diagnostics.h"
#include "fatal.h"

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

void blif_trace(blif_parse_state& reader, const std::string& prefix, const char* text,
                std::size_t length) {
  blif_log_sink& pending_trace = reader.trace;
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
    if (!control ||
        !block_layout::of(*reader.declarations).in(block_layout::input, control->variable)) {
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
  const block_layout layout = block_layout::of(*declarations);
  const long S = declarations->nb_state;
  // Kept from cover to cover, as the rows' product is: a cover costs no
  // allocation for them.
  std::vector<bdd>& literals = reader.cover_literals;
  std::vector<long>& indexes = reader.cover_indexes;
  struct release_literals {
    std::vector<bdd>& literals;
    std::vector<long>& indexes;
    ~release_literals() {
      literals.clear();
      indexes.clear();
    }
  } release{literals, indexes};  // also when a fatal error is turned into an exception
  literals.clear();
  indexes.clear();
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
      input = layout.in(block_layout::input, index);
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
