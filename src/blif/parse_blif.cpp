// The preparse and the parse of one file, on the state of the reader whose
// file they are: the entry points the reader calls. The grammar's token
// source is in blif_token_source.cpp, its actions in blif_actions.cpp.
#include "parse_blif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "blif_actions.h"
#include "blif_messages.h"
#include "diagnostics.h"
#include "fatal.h"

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
      state.scanner->set_log(&state.trace);
      parses_under_way::all().add(&state);
    }
    ~running_guard() {
      parses_under_way::all().remove(&state);
      state.trace.flush();
      std::ostream* log = state.trace.out;
      state.trace.out = nullptr;
      state.scanner->set_log(nullptr);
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
void blif_debuger_law(int number, int variant, const char* text, int level, std::ostream& out) {
  if (level != 1) return;
  const std::string line = blif_trace_text(number, variant, text, std::strlen(text));
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}
