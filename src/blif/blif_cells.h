// Yosys's gate-level cells ($_DFF_P_, $_SDFFE_PN0P_, $_AND_, ...), which
// its `write_blif` writes as `.subckt` lines of models the file does not
// hold, read as what they are: a flip-flop becomes a `.latch` on its clock
// edge with its enable and synchronous reset or set as logic in front of
// it, a gate becomes its cover.
//
// Asynchronous resets, sets and loads have no place in a synchronous
// machine: they are read as Yosys's `async2sync` pass rewrites them. The
// register's output shows the reset value while the reset is active, and
// the register takes that value at the next clock edge; the enable does not
// hold it off.
#ifndef FSMFUSE_BLIF_BLIF_CELLS_H
#define FSMFUSE_BLIF_BLIF_CELLS_H

#include <string>
#include <string_view>
#include <vector>

// What a control pin of a flip-flop does when it is active. Polarity 'P'
// (active at 1) or 'N' (active at 0); 0 when the cell has no such pin.
struct blif_cell_control {
  char polarity = 0;
  char value = 0;  // '0' or '1': the value a reset or set gives
  bool present() const { return polarity != 0; }
  bool active(bool level) const { return polarity == 'P' ? level : !level; }
};

struct blif_cell {
  std::string name;                // as Yosys names it: "$_DFFE_PN0P_"
  bool flip_flop = false;
  // The input pins, in the order of the cell library's definition (for a
  // gate, the order of its cover's columns), and the output pin.
  std::vector<std::string> inputs;
  std::string output;

  // A gate: bit k of `truth` is its output for the inputs whose pin i has
  // bit i of k.
  unsigned truth = 0;

  // A flip-flop, pins C (clock), D, E (enable), R (reset), S (set), L and AD
  // (asynchronous load).
  char clock = 0;                     // 'P' rising, 'N' falling, 0: the global clock ($_FF_)
  blif_cell_control enable;           // E
  blif_cell_control sync_reset;       // R of $_SDFF*_: acts at the clock edge
  bool enable_over_reset = false;     // $_SDFFCE_*: the reset acts only when enabled
  blif_cell_control async_reset;      // R of $_DFF_*_ with a reset value, $_DFFSR*_ (value 0)
  blif_cell_control async_set;        // S of $_DFFSR*_ (value 1); the reset wins over it
  blif_cell_control async_load;       // L of $_ALDFF*_, loading AD
  bool asynchronous() const {
    return async_reset.present() || async_set.present() || async_load.present();
  }

  // The cell's next state and output, for the level of each input pin in
  // `inputs` order, and the register's value `held`: what the reader builds.
  bool next_state(const std::vector<bool>& levels, bool held) const;
  bool output_value(const std::vector<bool>& levels, bool held) const;
  int input_index(std::string_view pin) const;
};

// The cell named `name`, or null when it is none that fsmfuse reads.
const blif_cell* blif_cell_named(std::string_view name);

// Every cell fsmfuse reads, in the order of their families.
const std::vector<blif_cell>& blif_cells();

// Whether `name` is one of Yosys's level-sensitive latch cells ($_DLATCH*,
// $_SR_*), which no synchronous machine holds.
bool blif_is_latch_cell(std::string_view name);

#endif
