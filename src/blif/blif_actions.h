// What the grammar's actions do beyond building their values, on the state
// of the reader whose file is parsed. Each returns false after reporting a
// construct the reader rejects, and the grammar then abandons the parse.
#ifndef FSMFUSE_BLIF_BLIF_ACTIONS_H
#define FSMFUSE_BLIF_BLIF_ACTIONS_H

#include <cstddef>
#include <string>

#include "parse_blif.h"

// A reduction's trace line "number[,variant] --> text", as blif_debuger_law
// writes it, goes to the log of the parse under way. The grammar makes each
// rule's part once: the whole line with its line end (blif_trace_text) for
// a rule whose text never changes, sent by blif_trace_line; the prefix
// "number[,variant] --> " (blif_trace_prefix) for a rule that traces the
// identifier just scanned, sent with it by blif_trace.
std::string blif_trace_prefix(int number, int variant);
std::string blif_trace_text(int number, int variant, const char* text, std::size_t length);
void blif_trace_line(blif_parse_state& state, const std::string& line);
void blif_trace(blif_parse_state& state, const std::string& prefix, const char* text,
                std::size_t length);
// Before the first token: ends the process unless the preparse succeeded,
// or returns false when the preparse refused the file (and said why).
bool blif_start_action(blif_parse_state& state);
// Why a directive that the preparse refuses cannot be merged, and what to
// do instead.
std::string blif_refusal_text(const std::string& directive);
// At ".end": builds the automaton into the state.
void blif_final_action(blif_parse_state& state);
// The identifier the scanner just matched, kept until the statement ends.
blif_ident blif_keep_ident(blif_parse_state& state, const char* text, std::size_t length);
// A statement has been reduced: nothing of its identifiers is needed any more.
void blif_statement_done(blif_parse_state& state);
// An identifier list begins with `first`, or goes on with `next`.
void blif_names_start(blif_parse_state& state, const blif_ident& first);
void blif_names_add(blif_parse_state& state, const blif_ident& next);
// A cover row begins with `value`, or goes on with it (0, 1 or 2 for "-").
void blif_row_start(blif_parse_state& state, int value);
void blif_row_add(blif_parse_state& state, int value);
// A latch line: stores the initial value (0 or 1) of `latch_state`.
bool blif_latch_action(blif_parse_state& state, const blif_ident& next_state,
                       const blif_ident& latch_state, int initial_value);
// The names of a `.names` line have been read.
void blif_cover_started(blif_parse_state& state);
// A complete cover: the last identifier list and the rows read since
// blif_cover_started() become an equation.
bool blif_cover_action(blif_parse_state& state);

#endif
