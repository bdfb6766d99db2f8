// The grammar's token function and its error report, on the state of the
// reader whose file is parsed (blif_token_source.cpp).
#ifndef FSMFUSE_BLIF_BLIF_TOKEN_SOURCE_H
#define FSMFUSE_BLIF_BLIF_TOKEN_SOURCE_H

// BLIFSTYPE; the grammar's header includes this one in turn.
#include "parse_blif.tab.hpp"

// The next token for the grammar; 0 at the end of the file.
int bliflex(BLIFSTYPE* value, blif_parse_state& state);
// A syntax error: where it stands in the file, then the grammar's message.
void bliferror(blif_parse_state& state, const char* message);

#endif
