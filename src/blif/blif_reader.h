// Reading one BLIF file, start to end: the one way into the reader, used by
// the program, the fuzz targets and the tests alike.
//
// A file is read twice: the preparser reads its words (every signal name,
// sorted into groups, and the declarations made from them), then the
// scanner and the grammar read it again from the start, check it and build
// the machine. A reader may read file after file; each read is on its own.
#ifndef FSMFUSE_BLIF_BLIF_READER_H
#define FSMFUSE_BLIF_BLIF_READER_H

#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "b_automaton.h"
#include "memory_text_buffer.h"

class blif_scanner;
struct blif_parse_state;

// What one read gave. The machine and its declarations (which own its
// network and BDD manager) are the caller's from then on: the machine goes
// before its declarations. A read that failed after its preparse still
// hands over the declarations it made. A read cut short by an exception (a
// fatal error turned into one) hands over nothing: the reader releases what
// it made at its next read or at its end.
struct blif_read_result {
  // 0: the model was read; 1: it was not, and the reader said why on the
  // diagnostic stream; 2: the grammar ran out of memory.
  int status = 1;
  bool preparsed = false;  // the preparse succeeded (the grammar then ran on)
  b_automaton* automaton = nullptr;
  b_autom_dec* declarations = nullptr;
  bool read() const { return status == 0; }
};

class blif_reader {
 public:
  // `log` takes the scanner's echo of the file and the grammar's trace.
  explicit blif_reader(std::ostream* log);
  ~blif_reader();
  blif_reader(const blif_reader&) = delete;
  blif_reader& operator=(const blif_reader&) = delete;

  // Reads the file `name`: the preparser reads `words` to its end, then the
  // grammar reads `tokens` from where it stands, with one trace line per
  // reduction at trace level 1. `name` names the file in messages.
  [[nodiscard]] blif_read_result read(std::istream& words, std::istream& tokens, const std::string& name,
                        int trace_level = 1);
  // The same where the preparser opens the file `name` itself.
  [[nodiscard]] blif_read_result read(std::istream& tokens, const std::string& name, int trace_level = 1);

  // Reads the file `name` whose whole text is `text`: both passes read
  // those bytes where they lie. A text with Yosys's cells, a hierarchy of
  // models or `.conn` lines is first made flat (blif_expand.h); messages
  // then still name the file's lines. `text` must outlive the call only.
  [[nodiscard]] blif_read_result read_text(std::string_view text, const std::string& name,
                             int trace_level = 1);
  // Reads `in` to its end once, then reads that text as read_text does: a
  // pipe or a FIFO is read as a file is, and both passes see the same
  // bytes whatever happens to the file meanwhile.
  [[nodiscard]] blif_read_result read_stream(std::istream& in, const std::string& name, int trace_level = 1);

 private:
  blif_read_result finish(std::istream& tokens, int trace_level);
  void no_line_map();
  void release_held();

  std::ostream* log_;
  // The reader's scanner and its state for the file it reads (what the
  // preparse found, the grammar's working state), its own and no one
  // else's: two readers can read at once, each on a thread of its own.
  std::unique_ptr<blif_scanner> scanner_;
  std::unique_ptr<blif_parse_state> state_;
  // The text read_text reads, as the scanner's stream: the scanner keeps
  // its stream from one read to the next, so both live as long as the
  // reader, and the buffer is emptied after each read.
  memory_text_buffer text_buffer_;
  std::istream text_tokens_{&text_buffer_};
};

#endif
