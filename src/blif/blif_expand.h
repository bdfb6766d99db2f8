// What synthesis writes beyond flat .names and .latch lines, turned into a
// flat model before the reader reads it: `.subckt` lines of Yosys's
// gate-level cells (blif_cells.h), a hierarchy whose models are all in the
// file, and `.conn` lines (a buffer from the first name to the second).
//
// A text without `.subckt` and `.conn` lines is left as it is, byte for
// byte. Otherwise the flat text keeps every line of the top model where it
// was (the .subckt, .conn and .cname lines blank, the lines of the other
// models blank), so that a message about any of its lines names the file's
// line; the lines made from instances and connections come after them, each
// with the line it was made from, and then the top model's `.end`.
//
// The top model is the first one of the file that no `.subckt` line
// instantiates. Inside an instance, a port is the signal its `.subckt`
// line connects to it, and every other signal NAME of the model becomes
// INSTANCE.NAME, INSTANCE being the name a `.cname` line gives the
// instance, or MODEL.K for the K-th instance of MODEL (counted in the file
// from 1); instances inside instances chain their names (u0.u1.NAME). A
// name already taken gets "$2", "$3", ... after it, so that every signal
// keeps a name of its own.
#ifndef FSMFUSE_BLIF_BLIF_EXPAND_H
#define FSMFUSE_BLIF_BLIF_EXPAND_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct blif_expansion {
  enum outcome {
    untouched,  // nothing to expand: read the file's text as it is
    expanded,   // read `text`
    refused,    // cannot be read; the message is written
  };
  outcome result = untouched;
  std::string text;
  // The lines of `text` past the file's own (those before are the file's
  // lines), each the file's line it was made from.
  int own_lines = 0;
  std::vector<int> generated_lines;
  int file_line(int line) const {
    if (line <= own_lines || generated_lines.empty()) return line;
    const std::size_t at = static_cast<std::size_t>(line - own_lines - 1);
    return at < generated_lines.size() ? generated_lines[at] : generated_lines.back();
  }
};

// Expands `text`, the file `name`; the messages (a refusal, the warning
// that an asynchronous reset is read as a synchronous one) go to
// `diagnostics`, "name:line: " before each.
blif_expansion blif_expand(std::string_view text, const std::string& name,
                           std::ostream& diagnostics);

// The flat text of a hierarchy may reach this many bytes and 64 for each
// byte of the file (256 MiB by default); past it the file is refused, since
// a few lines of models that each instantiate the next twice make a flat
// machine twice as large for each model.
void blif_set_flat_text_limit(std::size_t bytes);

#endif
