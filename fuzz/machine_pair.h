// The structure-aware check of a merge: two small well-formed machines built
// from arbitrary bytes, written as BLIF, read, merged and written by the
// tool's own code, the result read back, and its outputs compared over some
// tens of cycles with those of a plain interpreter of the two machines'
// covers and latches composed by name (no BDDs on that side).
#ifndef FSMFUSE_FUZZ_MACHINE_PAIR_H
#define FSMFUSE_FUZZ_MACHINE_PAIR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// One `.names` block: the names it reads, the name it drives and its rows
// over the names read ('0', '1', '-'); all rows list the on-set, or all the
// off-set. No row at all: the constant 0.
struct cover {
  std::vector<std::string> reads;
  std::string drives;
  std::vector<std::string> rows;
  bool off_set = false;
};

struct latch {
  std::string next;   // the signal latched
  std::string state;  // the latch output
  int initial = 0;
};

// One machine. Within it a name has one driver; a name may still stand in
// two groups (an output that is a latch output or a latch input, a latch fed
// by an input or by another latch, two latches fed by one signal).
struct machine {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<latch> latches;
  std::vector<cover> covers;
  // Statements in file order: latch k is -1-k, cover k is k.
  std::vector<int> order;
  // How the text is written, the machine the same: as one instance of a
  // model holding it (`hierarchy`), with buffers as `.conn` lines (`conn`).
  bool hierarchy = false;
  bool conn = false;

  std::string blif(const std::string& model) const;
};

struct machine_pair {
  machine first, second;
  // Values of the merged machine's inputs, one string of '0'/'1' per cycle,
  // in the order of `input_names`.
  std::vector<std::string> input_names;
  std::vector<std::string> stimuli;
};

// Builds a pair from `size` bytes; any bytes give a well-formed pair.
machine_pair make_machine_pair(const std::uint8_t* data, std::size_t size);

enum class pair_verdict {
  agree,         // the merged machine behaves as the two composed
  loop,          // the composition has a combinational loop: not simulated
  disagree,      // a finding: `detail` says what differs
};

struct pair_result {
  pair_verdict verdict = pair_verdict::agree;
  std::string detail;
};

// Merges the pair with the tool's code and compares. Fatal errors of the
// tool are reported as disagreements unless the composition has a loop;
// call it where fatal errors throw (see run_quietly) or the process ends.
// The tool's messages are kept for a disagreement's `detail`, or dropped
// unwritten (a fuzzer that checks millions of pairs runs again the one that
// disagrees to see them).
enum class pair_messages { kept, dropped };
pair_result check_machine_pair(const machine_pair& pair,
                               pair_messages messages = pair_messages::kept);

}  // namespace fuzz

#endif
