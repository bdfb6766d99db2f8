// Every gate-level cell of Yosys that the reader takes, read from a file
// holding one instance of it and run for two clock cycles from each
// register value, for every combination of its inputs in both cycles,
// against the cell's truth table as Yosys's cell library documents it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "blif_cells.h"
#include "blif_reader_support.h"

using ::testing::HasSubstr;

namespace {

// The gates' truth tables as the library lists them: one output per row,
// the rows in counting order with the first pin as the most significant.
const std::map<std::string, std::string> gate_tables = {
    {"$_BUF_", "01"},          {"$_NOT_", "10"},       {"$_AND_", "0001"},
    {"$_NAND_", "1110"},       {"$_OR_", "0111"},      {"$_NOR_", "1000"},
    {"$_XOR_", "0110"},        {"$_XNOR_", "1001"},    {"$_ANDNOT_", "0010"},
    {"$_ORNOT_", "1011"},      {"$_MUX_", "00011011"}, {"$_NMUX_", "11100100"},
    {"$_AOI3_", "10101000"},   {"$_OAI3_", "11101010"},
    {"$_AOI4_", "1110111011100000"}, {"$_OAI4_", "1111100010001000"},
};

// A flip-flop's behaviour from its name alone. The letters after the
// family name give, in order, the clock edge, then (as the family has
// them) the reset or set polarities, the reset value and the enable
// polarity. Asynchronous controls are taken as async2sync makes them.
struct flop_reference {
  std::string family;
  std::string letters;
  bool enable = false, enable_level = true;
  bool sreset = false, sreset_level = true, svalue = false, enable_first = false;
  bool areset = false, areset_level = true, avalue = false;
  bool aset = false, aset_level = true;
  bool load = false, load_level = true;

  explicit flop_reference(const std::string& name) {
    const std::size_t cut = name.find('_', 2);
    family = name.substr(0, cut + 1);
    letters = cut + 1 < name.size() ? name.substr(cut + 1, name.size() - cut - 2) : "";
    auto level = [&](std::size_t i) { return letters.at(i) == 'P'; };
    if (family == "$_DFFE_") {
      enable = true;
      enable_level = level(letters.size() - 1);
      if (letters.size() == 4) areset = true, areset_level = level(1), avalue = letters[2] == '1';
    } else if (family == "$_DFF_" && letters.size() == 3) {
      areset = true, areset_level = level(1), avalue = letters[2] == '1';
    } else if (family == "$_SDFF_" || family == "$_SDFFE_" || family == "$_SDFFCE_") {
      sreset = true, sreset_level = level(1), svalue = letters[2] == '1';
      if (letters.size() == 4) enable = true, enable_level = level(3);
      enable_first = family == "$_SDFFCE_";
    } else if (family == "$_DFFSR_" || family == "$_DFFSRE_") {
      aset = true, aset_level = level(1);
      areset = true, areset_level = level(2), avalue = false;
      if (letters.size() == 4) enable = true, enable_level = level(3);
    } else if (family == "$_ALDFF_" || family == "$_ALDFFE_") {
      load = true, load_level = level(1);
      if (letters.size() == 3) enable = true, enable_level = level(2);
    }
  }

  // The value shown and the value stored at the edge, from the register's
  // value and the pins' levels.
  int shown(int q, std::map<std::string, int>& in) const {
    if (areset && in["R"] == areset_level) return avalue;
    if (aset && in["S"] == aset_level) return 1;
    if (load && in["L"] == load_level) return in["AD"];
    return q;
  }
  int stored(int q, std::map<std::string, int>& in) const {
    if (areset && in["R"] == areset_level) return avalue;
    if (aset && in["S"] == aset_level) return 1;
    if (load && in["L"] == load_level) return in["AD"];
    const bool enabled = !enable || in["E"] == enable_level;
    if (sreset && in["R"] == sreset_level && (enabled || !enable_first)) return svalue;
    return enabled ? in["D"] : q;
  }
};

std::string one_cell_file(const blif_cell& cell) {
  std::string pins, inputs;
  for (const std::string& p : cell.inputs) {
    inputs += " " + p;
    pins += " " + p + "=" + p;
  }
  return ".model one\n.inputs" + inputs + "\n.outputs " + cell.output + "\n.subckt " + cell.name +
         pins + " " + cell.output + "=" + cell.output + "\n.end\n";
}

TEST(BlifCells, EveryCellAgainstItsTruthTableOverTwoCycles) {
  int gates = 0, flops = 0;
  for (const blif_cell& cell : blif_cells()) {
    SCOPED_TRACE(cell.name);
    blif_read r = read_blif_memory(one_cell_file(cell));
    ASSERT_EQ(r.result, 0) << r.err;
    const b_automaton& m = *r.automaton;
    std::vector<std::string> data;  // the pins that carry levels (not the clock)
    for (const std::string& p : cell.inputs)
      if (p != "C" || !cell.flip_flop) data.push_back(p);
    const unsigned n = static_cast<unsigned>(data.size());
    if (!cell.flip_flop) {
      ++gates;
      ASSERT_EQ(m.nb_state, 0);
      const std::string& table = gate_tables.at(cell.name);
      ASSERT_EQ(table.size(), std::size_t(1) << n);
      machine_run run(m, {});
      for (unsigned row = 0; row < (1u << n); ++row) {
        std::map<std::string, int> in;
        for (unsigned k = 0; k < n; ++k) in[data[k]] = (row >> (n - 1 - k)) & 1u;
        EXPECT_EQ(run.cycle(in).at("Y"), table[row] - '0') << "row " << row;
      }
      continue;
    }
    ++flops;
    const flop_reference ref(cell.name);
    ASSERT_EQ(m.nb_state, 1);
    // The register keeps the initial value it was given: none, so 3.
    EXPECT_EQ(m.initial_values[0], 3);
    const std::string reg = m.nom_state_var(0);
    for (int q0 = 0; q0 < 2; ++q0)
      for (unsigned both = 0; both < (1u << (2 * n)); ++both) {
        std::map<std::string, int> in1, in2;
        for (unsigned k = 0; k < n; ++k) {
          in1[data[k]] = (both >> k) & 1u;
          in2[data[k]] = (both >> (n + k)) & 1u;
        }
        in1["C"] = in2["C"] = 0;
        machine_run run(m, {{reg, q0}});
        const int q1 = ref.stored(q0, in1);
        ASSERT_EQ(run.cycle(in1).at("Q"), ref.shown(q0, in1)) << "cycle 1, " << both;
        ASSERT_EQ(run.reg(reg), q1) << "after cycle 1, " << both;
        ASSERT_EQ(run.cycle(in2).at("Q"), ref.shown(q1, in2)) << "cycle 2, " << both;
        ASSERT_EQ(run.reg(reg), ref.stored(q1, in2)) << "after cycle 2, " << both;
      }
    // The latch runs on the cell's clock edge.
    std::ostringstream written;
    m.BLIF_put(written, 0, "one");
    if (cell.clock) {
      EXPECT_THAT(written.str(), HasSubstr(cell.clock == 'P' ? " re C 3\n" : " fe C 3\n"));
    }
  }
  EXPECT_EQ(gates, 16);
  // $_FF_, 2 $_DFF_, 4 $_DFFE_, 8 with an asynchronous reset and 16 with an
  // enable too, 8 + 16 + 16 synchronous, 8 + 16 set and reset, 4 + 8 loads.
  EXPECT_EQ(flops, 1 + 2 + 4 + 8 + 16 + 8 + 16 + 16 + 8 + 16 + 4 + 8);
}

}  // namespace
