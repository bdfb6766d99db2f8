// What the fuzz targets share: reading BLIF text from memory the way the
// tool reads a file, running each input quietly, and releasing what a read
// built (the tool itself never releases its models; a fuzzer running
// millions of inputs must).
#ifndef FSMFUSE_FUZZ_SUPPORT_H
#define FSMFUSE_FUZZ_SUPPORT_H

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "b_automaton.h"
#include "blif_expand.h"
#include "blif_reader.h"
#include "diagnostics.h"
#include "discarding_buffer.h"
#include "fatal.h"

namespace fuzz {

// One BLIF text read through the reader's entry point, both passes from
// memory. Returns the automaton, or null when the text did not parse; a
// fatal error throws (see run_quietly).
class text_reader {
 public:
  // A hierarchy flattens to at most about a megabyte: a few lines can
  // otherwise make gigabytes.
  text_reader() : log_(&discard_), reader_(&log_) {
    blif_set_flat_text_limit(std::size_t(1) << 20);
  }
  ~text_reader() { release(result_.automaton, result_.declarations); }
  text_reader(const text_reader&) = delete;
  text_reader& operator=(const text_reader&) = delete;

  b_automaton* read(std::string_view text, const char* name) {
    release(result_.automaton, result_.declarations);
    result_ = blif_read_result{};
    // As the program reads a file: cells, hierarchies and .conn lines made
    // flat first.
    result_ = reader_.read_text(text, name);
    return result_.automaton;
  }

  // The declarations of the last read (they own its network and manager).
  b_autom_dec* declarations() const { return result_.declarations; }

  // Hands the last read's automaton and declarations to the caller;
  // otherwise the next read, or the end of this reader, releases them.
  void take() { result_ = blif_read_result{}; }

  // A machine goes before its declarations: it holds handles into the
  // manager they own.
  static void release(b_automaton* machine, b_autom_dec* declarations) {
    delete machine;
    delete declarations;
  }

 private:
  // The log of a read still receives every trace line and echo, as in a
  // run, and keeps none.
  discarding_buffer discard_;
  std::ostream log_;
  blif_reader reader_;
  blif_read_result result_;
};

// Runs `work` with fatal errors turned into fatal_exit_exception and
// messages dropped unwritten. The fuzzers' main (fuzz_main.cpp) already
// runs every input on a thread with the large stack that deep inputs need.
// An input that goes past a target's BDD node budget ends there, like one
// that ends in a fatal error. Other exceptions reach the caller.
inline void run_quietly(const std::function<void()>& work) {
  fatal_exit_throws throws;
  dropped_diagnostics quiet;
  try {
    work();
  } catch (const fatal_exit_exception&) {
  } catch (const bdd_node_budget_exceeded&) {
  }
}

}  // namespace fuzz

#endif
