// What the grammar's actions do beyond building their values. Each returns
// false after reporting a construct the reader rejects, and the grammar then
// abandons the parse.
#ifndef FSMFUSE_BLIF_BLIF_ACTIONS_H
#define FSMFUSE_BLIF_BLIF_ACTIONS_H

#include <list>
#include <string>

// Before the first token: ends the process unless the preparse succeeded.
void blif_start_action();
// At ".end": builds the automaton into the reader.
void blif_final_action();
// A latch line: stores the initial value ("0" or "1") of `state`.
bool blif_latch_action(const std::string& next_state, const std::string& state,
                       const std::string& initial_value);
// The names of a `.names` line have been read.
void blif_cover_started();
// A complete cover: its names (output last) and rows become an equation.
// The lists may be emptied.
bool blif_cover_action(std::list<std::string>& names, std::list<std::list<int>>& rows);

#endif
