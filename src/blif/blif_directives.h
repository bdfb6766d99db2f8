// Every directive the reader knows, in one table (blif_directives.cpp): the
// six it reads, with their grammar tokens; the timing and attribute lines it
// skips; and those no merge can take, with what each is and what to do
// instead. The scanner, the preparser and the messages all look here, so a
// directive is added in one place.
#ifndef FSMFUSE_BLIF_BLIF_DIRECTIVES_H
#define FSMFUSE_BLIF_BLIF_DIRECTIVES_H

#include <cstddef>
#include <string_view>

enum class blif_directive_kind {
  read,     // .model .inputs .outputs .latch .names .end: the grammar's
  skipped,  // changes nothing in the function: the line is skipped, with a warning
  refused,  // cannot be merged: the file is refused
};

struct blif_directive {
  std::string_view text;  // ".names"
  blif_directive_kind kind;
  int token;              // read: the grammar's token; otherwise 0
  // Refused (and .model, refused as a second model in one file): what it
  // is, and what to do instead; null `instead` stands for the advice to
  // flatten the design.
  const char* what;
  const char* instead;
};

// The directive `word` is exactly, or null.
const blif_directive* blif_directive_of(std::string_view word);

// The grammar's token when `word` is exactly one of the six directives the
// grammar reads, else 0: what blif_directive_of says of them, without
// walking the table (the scanner asks it of every word of a line of names).
int blif_read_directive_token(std::string_view word);

// The whole table, for those who walk it (the messages' tests).
const blif_directive* blif_directives_begin();
const blif_directive* blif_directives_end();

#endif
