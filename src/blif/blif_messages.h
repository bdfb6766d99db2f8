// The reader's own messages, every text in one table (blif_messages.cpp), so
// that they can be read and reviewed side by side. A message is written as
// "FILE:LINE: " and its text, where %1, %2, ... stand for its arguments in
// order. The grammar's own syntax errors and the preparser's historic
// reports ("PARSING ERROR: ...", "preparsing: cannot open ...") are written
// where they arise and are not in the table.
#ifndef FSMFUSE_BLIF_BLIF_MESSAGES_H
#define FSMFUSE_BLIF_BLIF_MESSAGES_H

#include <initializer_list>
#include <string>
#include <string_view>

enum class blif_message {
  // The preparser
  refused_directive,           // %1 directive, %2 what it does, %3 what to do instead
  skipped_directive,           // %1 directive (a warning)
  // Latch lines
  latch_names_unknown_signals,      // %1 latch output
  latch_output_driven_twice,        // %1 latch output
  latch_output_without_state,       // %1 latch output
  clock_not_an_input,               // %1 clock, %2 latch output
  latches_clocked_differently,      // %1 latch, %2 its clock, %3 first latch, %4 its line, %5 its clock
  // Covers
  cover_name_unknown,               // %1 output, %2 name
  cover_names_split,                // %1 output
  cover_drives_an_input,            // %1 output
  cover_drives_a_latch_output,      // %1 output
  cover_drives_a_driven_signal,     // %1 output
  cover_mixes_on_and_off_set,       // %1 output
  // Cells, hierarchy and connections (blif_expand.cpp)
  instance_unknown_model,           // %1 model
  instance_latch_cell,              // %1 cell
  instance_without_model,
  instance_pin_malformed,           // %1 word
  instance_pin_unknown,             // %1 pin, %2 model or cell, %3 its pins
  instance_pin_twice,               // %1 pin
  instance_pin_missing,             // %1 cell, %2 pin
  model_instantiates_itself,        // %1 model
  model_defined_twice,              // %1 model, %2 line of the first
  model_unused,                     // %1 model, %2 top model (a warning)
  no_top_model,
  conn_malformed,
  flip_flops_clocked_differently,   // %1 output, %2 cell, %3 clock, %4 first output, %5 its line, %6 its clock
  flip_flop_clock_not_an_input,     // %1 clock, %2 output, %3 cell
  asynchronous_flip_flop,           // %1 output, %2 cell, %3 resets/sets/loads, %4 reset/set/load (a warning)
  hierarchy_too_large,              // %1 megabytes
};

// The text of `id` with its arguments put in place.
std::string blif_message_text(blif_message id, std::initializer_list<std::string_view> args);

// What a directive that no merge can take does, and what to do instead; the
// directive is one the preparser refuses (.subckt, .gate, .mlatch, .exdc,
// .conn, a second .model, .start_kiss, .clock).
struct blif_refusal {
  std::string what;
  std::string instead;
};
blif_refusal blif_refusal_of(std::string_view directive);

#endif
