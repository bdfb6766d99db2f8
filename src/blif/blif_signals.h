// The preparser's word scan: every signal name of a model, sorted into the
// five groups the declarations are built from, apart from the declarations.
#ifndef FSMFUSE_BLIF_BLIF_SIGNALS_H
#define FSMFUSE_BLIF_BLIF_SIGNALS_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The preparser's word scan, apart from the declarations it leads to.
struct blif_signal_groups {
  // The five groups of names, each sorted byte-wise and without repeats.
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> latch_inputs;
  std::vector<std::string> latch_outputs;
  std::vector<std::string> locals;
  std::vector<std::string> states;       // latch outputs in file order, repeats kept
  std::vector<std::string> next_states;  // latch inputs in file order, repeats kept
  // The names of the cover blocks in file order, each followed by '\n'
  // (a tape the grammar reads along, saving a look-up per name), the number
  // of each (names numbered by first appearance) and where name k first
  // appears in cover_words.
  std::string cover_words;
  std::vector<std::uint32_t> cover_word_numbers;
  std::vector<std::size_t> cover_name_offsets;
  // More than one .inputs or .outputs line, or an .inputs line after an
  // .outputs line: the grammar is to see them as one line each.
  bool header_lines_merged = false;
  // The first line skipped because it changes nothing in the function
  // (timing, attributes), and its directive; 0 when none was.
  int skipped_line = 0;
  std::string skipped_directive;
  // The first directive that no merge can take, at the start of line
  // refused_line; 0 when there is none. The scan stops there.
  int refused_line = 0;
  std::string refused_directive;
};

// A directive whose lines change nothing in the function (timing,
// attributes): the preparser and the scanner skip a line it starts.
bool blif_is_skipped_directive(std::string_view word);

// A word that the ordinary rules of the scanner read as characters to echo
// and nothing else: no letter, "_", "@", "0", "1", "-" or backslash (a
// token, or part of one) in it. Such a word on a latch line after its two
// names is echoed as it always was.
bool blif_is_echoed_word(std::string_view word);

// What follows the two names of a latch line (`rest`, its words in order)
// is one initial value 0 or 1 among such words, and more than the value
// alone: the line reads as it always has, the value to the grammar, those
// characters echoed where they stand, and the words after the third locals.
// The value's place in `rest`, or -1 for any other line.
long blif_plain_latch_value(const std::vector<std::string_view>& rest);

// Sorts the words of `in` into `groups` (locals already cleaned of latch
// names) and writes "preparsing file ..." to `diagnostics` for each word met
// after ".end". Returns false when the stream failed before its end.
bool blif_collect_signals(std::string_view text, blif_signal_groups& groups,
                          std::ostream& diagnostics);
bool blif_collect_signals(std::istream& in, blif_signal_groups& groups,
                          std::ostream& diagnostics);

#endif
