/*
 * Holds a constant table of directive words and answers exact-match lookups on them. The general
 * lookup walks the table and returns a pointer into it, valid for the whole run; the token lookup
 * branches on the word's length and does not touch the table. The two must agree, so a directive
 * with a grammar token needs both a row here and a case in the switch.
 */
#include "blif_directives.h"

#include <cstring>
#include <iterator>

#include "parse_blif.tab.hpp"

namespace {

using kind = blif_directive_kind;

// No text occurs twice, so the order of the rows decides only how soon a walk stops, not which row
// it finds.
constexpr blif_directive directives[] = {
    // The six the grammar reads, first: they are looked up most.
    {".names", kind::read, TOKEN_names, nullptr, nullptr},
    {".latch", kind::read, TOKEN_latch, nullptr, nullptr},
    {".inputs", kind::read, TOKEN_inputs, nullptr, nullptr},
    {".outputs", kind::read, TOKEN_outputs, nullptr, nullptr},
    {".model", kind::read, TOKEN_model, "starts a second model in one file", nullptr},
    {".end", kind::read, TOKEN_end, nullptr, nullptr},
    // Timing and attributes.
    {".attr", kind::skipped, 0, nullptr, nullptr},
    {".param", kind::skipped, 0, nullptr, nullptr},
    {".cname", kind::skipped, 0, nullptr, nullptr},
    {".area", kind::skipped, 0, nullptr, nullptr},
    {".delay", kind::skipped, 0, nullptr, nullptr},
    {".input_arrival", kind::skipped, 0, nullptr, nullptr},
    {".default_input_arrival", kind::skipped, 0, nullptr, nullptr},
    {".output_required", kind::skipped, 0, nullptr, nullptr},
    {".default_output_required", kind::skipped, 0, nullptr, nullptr},
    {".input_drive", kind::skipped, 0, nullptr, nullptr},
    {".default_input_drive", kind::skipped, 0, nullptr, nullptr},
    {".output_load", kind::skipped, 0, nullptr, nullptr},
    {".default_output_load", kind::skipped, 0, nullptr, nullptr},
    {".wire_load_slope", kind::skipped, 0, nullptr, nullptr},
    {".wire", kind::skipped, 0, nullptr, nullptr},
    // What no merge of two flat machines can take.
    {".subckt", kind::refused, 0, "instantiates another model (hierarchical BLIF)", nullptr},
    {".gate", kind::refused, 0, "instantiates a gate of a cell library", nullptr},
    {".mlatch", kind::refused, 0, "instantiates a latch of a cell library", nullptr},
    {".exdc", kind::refused, 0, "starts an external don't-care network",
     "remove the .exdc part, from this line up to the model's .end"},
    {".conn", kind::refused, 0, "connects two signals directly",
     "write the connection as a buffer, \".names a b\" with the row \"1 1\""},
    {".start_kiss", kind::refused, 0, "starts a state table",
     "encode the states into .names and .latch lines first"},
    {".clock", kind::refused, 0, "declares clocks",
     "give the clock on each .latch line (\".latch IN OUT re clk 0\") and remove the .clock"
     " line"},
};

}  // namespace

const blif_directive* blif_directive_of(std::string_view word) {
  // No entry is shorter than ".end", so fewer than four characters cannot match; the size test
  // also keeps word[0] from reading an empty view.
  if (word.size() < 4 || word[0] != '.') return nullptr;
  for (const blif_directive& d : directives)
    if (d.text == word) return &d;
  return nullptr;
}

int blif_read_directive_token(std::string_view word) {
  if (word.size() < 4 || word.size() > 8 || word[0] != '.') return 0;
  // memcmp reads word.size() bytes from both sides, so each literal below must be exactly as long
  // as its case label: ".inputs" has seven characters and stands under case 7. A word of five
  // characters falls to the default and gives 0.
  const auto is = [&](const char* text) { return std::memcmp(word.data(), text, word.size()) == 0; };
  switch (word.size()) {
    case 4: return is(".end") ? TOKEN_end : 0;
    case 6:
      if (is(".names")) return TOKEN_names;
      if (is(".latch")) return TOKEN_latch;
      return is(".model") ? TOKEN_model : 0;
    case 7: return is(".inputs") ? TOKEN_inputs : 0;
    case 8: return is(".outputs") ? TOKEN_outputs : 0;
    default: return 0;
  }
}

const blif_directive* blif_directives_begin() { return directives; }
const blif_directive* blif_directives_end() { return directives + std::size(directives); }
