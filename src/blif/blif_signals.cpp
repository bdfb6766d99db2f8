// The preparser's word scan: every signal name of a model, sorted into the
// five groups the declarations are built from.
#include <istream>
#include <ostream>

#include "parse_blif.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Words of a whole file held in memory, read the way formatted string
// extraction reads them, except that "#" starts a comment running to the end
// of its line, as in the scanner: comment text never becomes a signal.
class word_reader {
 public:
  word_reader(const char* begin, const char* end) : p_(begin), end_(end) {}

  // Set once the end of the text has been reached by a read.
  bool at_end() const { return at_end_; }

  // The next word into `word`; false, with `word` unchanged, when only
  // blanks and comments remain.
  bool read(std::string& word) {
    while (p_ < end_) {
      if (is_blank(*p_)) {
        ++p_;
      } else if (*p_ == '#') {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else {
        break;
      }
    }
    if (p_ == end_) {
      at_end_ = true;
      return false;
    }
    const char* start = p_;
    while (p_ < end_ && !is_blank(*p_) && *p_ != '#') ++p_;
    word.assign(start, p_);
    if (p_ == end_) at_end_ = true;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
  bool at_end_ = false;
};

enum directive { no_directive, d_model, d_inputs, d_outputs, d_names, d_latch, d_end };

directive directive_of(const std::string& word) {
  if (word.empty() || word[0] != '.') return no_directive;
  if (word == ".model") return d_model;
  if (word == ".inputs") return d_inputs;
  if (word == ".outputs") return d_outputs;
  if (word == ".names") return d_names;
  if (word == ".latch") return d_latch;
  if (word == ".end") return d_end;
  return no_directive;
}

// The whole stream; false when it failed before its end.
bool read_whole(std::istream& in, std::string& text) {
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer), in.gcount() > 0) text.append(buffer, in.gcount());
  return in.eof() && !in.bad();
}

void remove_all(std::set<std::string>& from, const std::set<std::string>& names) {
  for (const auto& name : names) from.erase(name);
}

}  // namespace

bool blif_collect_signals(std::istream& in, blif_signal_groups& groups,
                          std::ostream& diagnostics) {
  std::string text;
  if (!read_whole(in, text)) return false;
  word_reader words(text.data(), text.data() + text.size());

  // States: 0 before the model, 1 model header, 2 input list, 3 output list,
  // 4 cover block, 5 latch line, 6 after the model.
  int state = 0;
  std::string word;
  // At the end of the text a read that finds no word leaves the last word
  // in place, and it is taken once more in the current state.
  while (!words.at_end()) {
    words.read(word);
    if (word == "\\") words.read(word);
    directive d = directive_of(word);
    switch (state) {
      case 0:
        if (d == d_model) state = 1;
        break;
      case 1:
        if (d == d_inputs) state = 2;
        else if (d == d_outputs) state = 3;
        else if (d == d_names) state = 4;
        else if (d == d_latch) state = 5;
        else if (d == d_end) state = 6;
        break;
      case 2:
        if (d == d_outputs) state = 3;
        else if (d == d_names) state = 4;
        else if (d == d_latch) state = 5;
        else if (d == d_end) state = 6;
        else groups.inputs.insert(word);
        break;
      case 3:
        if (d == d_names) state = 4;
        else if (d == d_latch) state = 5;
        else if (d == d_end) state = 6;
        else groups.outputs.insert(word);
        break;
      case 4:
        if (d == d_names) break;
        if (d == d_latch) state = 5;
        else if (d == d_end) state = 6;
        else if (!((word[0] >= '0' && word[0] <= '9') || word[0] == '-') &&
                 !groups.inputs.count(word) && !groups.outputs.count(word) &&
                 !groups.latch_outputs.count(word))
          groups.locals.insert(word);  // not a cover row such as 1-0
        break;
      case 5:
        if (d == d_names) {
          state = 4;
        } else if (d == d_end) {
          state = 6;
        } else {
          // The three words of a latch line: input, output, initial value.
          groups.latch_inputs.insert(word);
          groups.next_states.push_back(word);
          words.read(word);
          groups.latch_outputs.insert(word);
          groups.states.push_back(word);
          words.read(word);
          state = 4;
        }
        break;
      default:
        diagnostics << "preparsing file ..." << '\n';
        break;
    }
  }

  // A signal that a cover defines and a latch reads is a next state, not a
  // local; some became local candidates before their latch line was seen.
  remove_all(groups.locals, groups.latch_outputs);
  remove_all(groups.locals, groups.latch_inputs);
  return true;
}

