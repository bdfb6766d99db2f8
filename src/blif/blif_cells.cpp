#include "blif_cells.h"

#include <algorithm>
#include <unordered_map>

namespace {

// One gate: its pins and its function over them (pin i is bit i).
struct gate_entry {
  const char* name;
  std::vector<std::string> inputs;
  bool (*function)(unsigned in);
};

bool bit(unsigned in, int i) { return (in >> i) & 1u; }

const gate_entry gates[] = {
    {"$_BUF_", {"A"}, [](unsigned in) { return bit(in, 0); }},
    {"$_NOT_", {"A"}, [](unsigned in) { return !bit(in, 0); }},
    {"$_AND_", {"A", "B"}, [](unsigned in) { return bit(in, 0) && bit(in, 1); }},
    {"$_NAND_", {"A", "B"}, [](unsigned in) { return !(bit(in, 0) && bit(in, 1)); }},
    {"$_OR_", {"A", "B"}, [](unsigned in) { return bit(in, 0) || bit(in, 1); }},
    {"$_NOR_", {"A", "B"}, [](unsigned in) { return !(bit(in, 0) || bit(in, 1)); }},
    {"$_XOR_", {"A", "B"}, [](unsigned in) { return bit(in, 0) != bit(in, 1); }},
    {"$_XNOR_", {"A", "B"}, [](unsigned in) { return bit(in, 0) == bit(in, 1); }},
    {"$_ANDNOT_", {"A", "B"}, [](unsigned in) { return bit(in, 0) && !bit(in, 1); }},
    {"$_ORNOT_", {"A", "B"}, [](unsigned in) { return bit(in, 0) || !bit(in, 1); }},
    // Y = S ? B : A
    {"$_MUX_", {"A", "B", "S"}, [](unsigned in) { return bit(in, 2) ? bit(in, 1) : bit(in, 0); }},
    {"$_NMUX_", {"A", "B", "S"},
     [](unsigned in) { return !(bit(in, 2) ? bit(in, 1) : bit(in, 0)); }},
    // Y = ~((A & B) | C), ~((A | B) & C)
    {"$_AOI3_", {"A", "B", "C"},
     [](unsigned in) { return !((bit(in, 0) && bit(in, 1)) || bit(in, 2)); }},
    {"$_OAI3_", {"A", "B", "C"},
     [](unsigned in) { return !((bit(in, 0) || bit(in, 1)) && bit(in, 2)); }},
    // Y = ~((A & B) | (C & D)), ~((A | B) & (C | D))
    {"$_AOI4_", {"A", "B", "C", "D"},
     [](unsigned in) { return !((bit(in, 0) && bit(in, 1)) || (bit(in, 2) && bit(in, 3))); }},
    {"$_OAI4_", {"A", "B", "C", "D"},
     [](unsigned in) { return !((bit(in, 0) || bit(in, 1)) && (bit(in, 2) || bit(in, 3))); }},
};

// One family of flip-flops: the name is `prefix`, one letter per field of
// `fields`, "_". Fields: C clock edge (P/N), E enable polarity, R reset
// polarity, V reset value (0/1), S set polarity, L load polarity.
enum family_kind { plain, async_reset, sync_reset, sync_reset_enable_first, set_reset, load };
struct family_entry {
  const char* prefix;
  const char* fields;
  family_kind kind;
  std::vector<std::string> inputs;
};

const family_entry families[] = {
    {"$_FF_", "", plain, {"D"}},
    {"$_DFF_", "C", plain, {"D", "C"}},
    {"$_DFFE_", "CE", plain, {"D", "C", "E"}},
    {"$_DFF_", "CRV", async_reset, {"D", "C", "R"}},
    {"$_DFFE_", "CRVE", async_reset, {"D", "C", "R", "E"}},
    {"$_SDFF_", "CRV", sync_reset, {"D", "C", "R"}},
    {"$_SDFFE_", "CRVE", sync_reset, {"D", "C", "R", "E"}},
    {"$_SDFFCE_", "CRVE", sync_reset_enable_first, {"D", "C", "R", "E"}},
    {"$_DFFSR_", "CSR", set_reset, {"D", "C", "S", "R"}},
    {"$_DFFSRE_", "CSRE", set_reset, {"D", "C", "S", "R", "E"}},
    {"$_ALDFF_", "CL", load, {"D", "C", "L", "AD"}},
    {"$_ALDFFE_", "CLE", load, {"D", "C", "L", "AD", "E"}},
};

void add_family(const family_entry& f, std::vector<blif_cell>& cells) {
  const std::string fields = f.fields;
  const std::size_t n = fields.size();
  for (unsigned choice = 0; choice < (1u << n); ++choice) {
    blif_cell cell;
    cell.flip_flop = true;
    cell.inputs = f.inputs;
    cell.output = "Q";
    std::string letters;
    char reset_polarity = 0, value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const bool second = (choice >> (n - 1 - i)) & 1u;
      const char letter = fields[i] == 'V' ? (second ? '1' : '0') : (second ? 'N' : 'P');
      letters += letter;
      switch (fields[i]) {
        case 'C': cell.clock = letter; break;
        case 'E': cell.enable.polarity = letter; break;
        case 'R': reset_polarity = letter; break;
        case 'V': value = letter; break;
        case 'S': cell.async_set = {letter, '1'}; break;
        case 'L': cell.async_load = {letter, 0}; break;
      }
    }
    cell.name = std::string(f.prefix) + letters + (n ? "_" : "");
    if (n == 0) cell.name = f.prefix;
    switch (f.kind) {
      case async_reset: cell.async_reset = {reset_polarity, value}; break;
      case sync_reset: cell.sync_reset = {reset_polarity, value}; break;
      case sync_reset_enable_first:
        cell.sync_reset = {reset_polarity, value};
        cell.enable_over_reset = true;
        break;
      case set_reset: cell.async_reset = {reset_polarity, '0'}; break;
      default: break;
    }
    cells.push_back(std::move(cell));
  }
}

std::vector<blif_cell> make_cells() {
  std::vector<blif_cell> cells;
  for (const gate_entry& g : gates) {
    blif_cell cell;
    cell.name = g.name;
    cell.inputs = g.inputs;
    cell.output = "Y";
    for (unsigned in = 0; in < (1u << g.inputs.size()); ++in)
      if (g.function(in)) cell.truth |= 1u << in;
    cells.push_back(std::move(cell));
  }
  for (const family_entry& f : families) add_family(f, cells);
  return cells;
}

}  // namespace

int blif_cell::input_index(std::string_view pin) const {
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i] == pin) return static_cast<int>(i);
  return -1;
}

bool blif_cell::next_state(const std::vector<bool>& levels, bool held) const {
  auto level = [&](const char* pin) { return levels[static_cast<std::size_t>(input_index(pin))]; };
  if (!flip_flop) return false;
  bool next = level("D");
  if (sync_reset.present() && enable_over_reset && sync_reset.active(level("R")))
    next = sync_reset.value == '1';
  if (enable.present() && !enable.active(level("E"))) next = held;
  if (sync_reset.present() && !enable_over_reset && sync_reset.active(level("R")))
    next = sync_reset.value == '1';
  // async2sync: what acts asynchronously is taken at the edge whatever the
  // enable says, the reset before the set.
  if (async_load.present() && async_load.active(level("L"))) next = level("AD");
  if (async_set.present() && async_set.active(level("S"))) next = true;
  if (async_reset.present() && async_reset.active(level("R"))) next = async_reset.value == '1';
  return next;
}

bool blif_cell::output_value(const std::vector<bool>& levels, bool held) const {
  if (!flip_flop) {
    unsigned in = 0;
    for (std::size_t i = 0; i < levels.size(); ++i)
      if (levels[i]) in |= 1u << i;
    return (truth >> in) & 1u;
  }
  auto level = [&](const char* pin) { return levels[static_cast<std::size_t>(input_index(pin))]; };
  bool out = held;
  if (async_load.present() && async_load.active(level("L"))) out = level("AD");
  if (async_set.present() && async_set.active(level("S"))) out = true;
  if (async_reset.present() && async_reset.active(level("R"))) out = async_reset.value == '1';
  return out;
}

const std::vector<blif_cell>& blif_cells() {
  static const std::vector<blif_cell> cells = make_cells();
  return cells;
}

const blif_cell* blif_cell_named(std::string_view name) {
  static const std::unordered_map<std::string_view, const blif_cell*> by_name = [] {
    std::unordered_map<std::string_view, const blif_cell*> map;
    for (const blif_cell& c : blif_cells()) map.emplace(c.name, &c);
    return map;
  }();
  const auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

bool blif_is_latch_cell(std::string_view name) {
  for (std::string_view prefix : {"$_DLATCH_", "$_DLATCHSR_", "$_DLATCHN", "$_DLATCHP", "$_SR_"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}
