#include "machine_pair.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "b_automaton.h"
#include "diagnostics.h"
#include "fatal.h"
#include "fuzz_support.h"

namespace fuzz {

namespace {

// The fuzzer's bytes, read front to back; zeros once they run out.
class byte_source {
 public:
  byte_source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
  // A value below `n` (0 when n is 0).
  unsigned below(unsigned n) { return n ? next() % n : 0; }
  bool flag() { return next() & 1; }
  std::size_t left() const { return size_ - at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The shapes a signal name takes, each from a stem and a small number; every
// shape must stay a name the reader accepts. A new shape of name is one more
// entry here.
using name_shape = std::string (*)(const std::string& stem, unsigned number);
const name_shape name_shapes[] = {
    [](const std::string& stem, unsigned) { return stem; },
    [](const std::string& stem, unsigned n) { return stem + std::to_string(n); },
    [](const std::string& stem, unsigned n) { return stem + "_" + std::to_string(n); },
    [](const std::string& stem, unsigned) { return "_" + stem; },
    [](const std::string& stem, unsigned n) { return stem + "@" + std::to_string(n); },
    [](const std::string& stem, unsigned n) { return "Q" + std::to_string(n) + stem; },
};
// Stems of the names both machines draw from, so that names meet on
// purpose. None starts like the merge's instance prefixes.
const char* const name_stems[] = {"a", "b", "c", "x", "y", "q", "clk", "en"};
constexpr unsigned pool_size = 8;

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Picks a name of `from` not in `taken`, or returns "" when the pick falls
// on a taken one (so that bytes decide how often a role is filled).
std::string pick(byte_source& bytes, const std::vector<std::string>& from,
                 const std::set<std::string>& taken) {
  if (from.empty()) return "";
  const std::string& name = from[bytes.below(static_cast<unsigned>(from.size()))];
  return taken.count(name) ? "" : name;
}

// `other`, when given, is the machine built before: this one then often
// reads its outputs and drives its inputs, so that wires form both ways.
machine make_machine(byte_source& bytes, const std::vector<std::string>& pool, int which,
                     const machine* other) {
  machine m;
  std::set<std::string> used;  // every name of the machine so far
  const std::string own = which == 0 ? "u" : "v";
  unsigned fresh = 0;
  auto fresh_name = [&] { return own + std::to_string(fresh++); };

  for (unsigned k = bytes.below(4); k > 0; --k) {
    std::string name = pick(bytes, other && bytes.flag() ? other->outputs : pool, used);
    if (!name.empty()) m.inputs.push_back(name), used.insert(name);
  }
  for (unsigned k = 1 + bytes.below(3); k > 0; --k) {
    std::string name = pick(bytes, other && bytes.flag() ? other->inputs : pool, used);
    if (name.empty() && m.outputs.empty()) name = fresh_name();
    if (!name.empty()) m.outputs.push_back(name), used.insert(name);
  }

  // Latch outputs: an output (a registered output) or a name of their own.
  std::set<std::string> states;
  for (unsigned k = bytes.below(4); k > 0; --k) {
    latch l;
    l.initial = bytes.flag();
    if (bytes.flag()) {
      std::vector<std::string> free_outputs;
      for (const std::string& o : m.outputs)
        if (!states.count(o)) free_outputs.push_back(o);
      if (!free_outputs.empty())
        l.state = free_outputs[bytes.below(static_cast<unsigned>(free_outputs.size()))];
    }
    if (l.state.empty()) {
      l.state = pick(bytes, pool, used);
      if (l.state.empty()) l.state = fresh_name();
    }
    used.insert(l.state);
    states.insert(l.state);
    m.latches.push_back(l);
  }

  // What the combinational part defines: outputs that are no latch output,
  // then whatever latch inputs and locals need a cover.
  std::vector<std::string> defined;
  for (const std::string& o : m.outputs)
    if (!states.count(o)) defined.push_back(o);
  for (std::size_t k = 0; k < m.latches.size(); ++k) {
    latch& l = m.latches[k];
    switch (bytes.below(5)) {
      case 0:  // fed by an input
        if (!m.inputs.empty()) l.next = m.inputs[bytes.below(static_cast<unsigned>(m.inputs.size()))];
        break;
      case 1: {  // fed by another latch
        const latch& other = m.latches[bytes.below(static_cast<unsigned>(m.latches.size()))];
        if (other.state != l.state) l.next = other.state;
        break;
      }
      case 2:  // fed by a signal a cover defines (an output, or one before)
        if (!defined.empty()) l.next = defined[bytes.below(static_cast<unsigned>(defined.size()))];
        break;
      case 3:  // two latches fed by one signal
        if (k > 0) l.next = m.latches[bytes.below(static_cast<unsigned>(k))].next;
        break;
      default:
        break;
    }
    if (l.next.empty() || l.next == l.state) {
      // A signal of its own, from the shared names when one is free.
      l.next = pick(bytes, pool, used);
      if (l.next.empty()) l.next = fresh_name();
      used.insert(l.next);
      defined.push_back(l.next);
    }
  }
  for (unsigned k = bytes.below(3); k > 0; --k) {
    std::string name = pick(bytes, pool, used);
    if (name.empty()) name = fresh_name();
    used.insert(name);
    defined.push_back(name);
  }
  // The order in which covers may read one another: a cover reads inputs,
  // latch outputs and signals defined before it, so a machine alone has no
  // combinational loop.
  for (std::size_t k = defined.size(); k > 1; --k)
    std::swap(defined[k - 1], defined[bytes.below(static_cast<unsigned>(k))]);

  std::vector<std::string> readable = m.inputs;
  for (const latch& l : m.latches)
    if (!contains(readable, l.state)) readable.push_back(l.state);
  for (const std::string& name : defined) {
    cover c;
    c.drives = name;
    for (unsigned k = bytes.below(4); k > 0; --k) {
      if (readable.empty()) break;
      const std::string& read = readable[bytes.below(static_cast<unsigned>(readable.size()))];
      if (!contains(c.reads, read)) c.reads.push_back(read);
    }
    c.off_set = bytes.below(4) == 0;
    for (unsigned r = bytes.below(4); r > 0; --r) {
      std::string row;
      for (std::size_t i = 0; i < c.reads.size(); ++i) row += "01-"[bytes.below(3)];
      c.rows.push_back(row);
    }
    m.covers.push_back(c);
    readable.push_back(name);
  }

  for (std::size_t k = 0; k < m.latches.size(); ++k) m.order.push_back(-1 - static_cast<int>(k));
  for (std::size_t k = 0; k < m.covers.size(); ++k) m.order.push_back(static_cast<int>(k));
  for (std::size_t k = m.order.size(); k > 1; --k)
    std::swap(m.order[k - 1], m.order[bytes.below(static_cast<unsigned>(k))]);
  return m;
}

// The two machines composed by name, interpreted directly, as two instances
// side by side: an input of one machine named like an output of the other
// reads that output; equal inputs are one input; an output both drive (and
// neither reads as an input) is the OR of both drivers at the port only,
// while each machine's covers and latches read its own driver.
class composition {
 public:
  explicit composition(const machine_pair& pair) : parts_{&pair.first, &pair.second} {
    // Every name gets a number once; the cycles then work on arrays.
    for (int k = 0; k < 2; ++k) {
      const machine& m = *parts_[k];
      for (const std::string& n : m.inputs) number(n);
      for (const std::string& n : m.outputs) number(n);
      for (const latch& l : m.latches) number(l.next), number(l.state);
      for (const cover& c : m.covers) {
        number(c.drives);
        for (const std::string& r : c.reads) number(r);
      }
    }
    const std::size_t count = names_.size();
    for (int k = 0; k < 2; ++k) {
      const machine& m = *parts_[k];
      in_[k].assign(count, 0);
      out_[k].assign(count, 0);
      state_of_[k].assign(count, -1);
      cover_of_[k].assign(count, -1);
      for (const std::string& n : m.inputs) in_[k][numbers_.at(n)] = 1;
      for (const std::string& n : m.outputs) out_[k][numbers_.at(n)] = 1;
      for (std::size_t i = 0; i < m.latches.size(); ++i) {
        state_of_[k][numbers_.at(m.latches[i].state)] = static_cast<int>(i);
        latch_next_[k].push_back(numbers_.at(m.latches[i].next));
        registers_[k].push_back(m.latches[i].initial);
      }
      for (std::size_t i = 0; i < m.covers.size(); ++i) {
        cover_of_[k][numbers_.at(m.covers[i].drives)] = static_cast<int>(i);
        std::vector<int> reads;
        for (const std::string& r : m.covers[i].reads) reads.push_back(numbers_.at(r));
        cover_reads_[k].push_back(std::move(reads));
      }
    }
    for (int k = 0; k < 2; ++k)
      for (std::size_t n = 0; n < count; ++n) {
        if (in_[k][n] && !out_[1 - k][n]) inputs_.insert(names_[n]);
        if (out_[k][n] && !in_[1 - k][n]) outputs_.insert(names_[n]);
      }
  }

  const std::set<std::string>& inputs() const { return inputs_; }
  const std::set<std::string>& outputs() const { return outputs_; }

  // Whether signals of the two machines depend on one another without a
  // latch in between (each machine alone has no such loop).
  bool has_loop() {
    std::vector<char> mark(2 * names_.size(), 0);  // 1 on the path, 2 done
    for (int k = 0; k < 2; ++k)
      for (std::size_t n = 0; n < names_.size(); ++n)
        if (cover_of_[k][n] >= 0 && reaches_loop(k, static_cast<int>(n), mark)) return true;
    return false;
  }

  // The outputs for the inputs `values` (by name), then the step to the
  // next state.
  std::map<std::string, int> cycle(const std::map<std::string, int>& values) {
    given_.assign(names_.size(), -1);
    for (const auto& [name, v] : values)
      if (auto found = numbers_.find(name); found != numbers_.end()) given_[found->second] = v;
    memo_.assign(2 * names_.size(), -1);
    std::map<std::string, int> result;
    for (const std::string& o : outputs_) {
      const int n = numbers_.at(o);
      result[o] = shared_output(0, n) ? value(0, n) | value(1, n) : value(out_[0][n] ? 0 : 1, n);
    }
    // All read before any latch changes; each latch reads its own
    // machine's signal (a latch output, when fed by one, is that latch).
    std::vector<int> next[2];
    for (int k = 0; k < 2; ++k)
      for (int n : latch_next_[k]) next[k].push_back(value(k, n));
    for (int k = 0; k < 2; ++k) registers_[k] = next[k];
    return result;
  }

 private:
  void number(const std::string& name) {
    if (numbers_.emplace(name, static_cast<int>(names_.size())).second) names_.push_back(name);
  }

  bool shared_output(int k, int n) const { return out_[k][n] && out_[1 - k][n]; }

  // The signals that machine k's own driver of `n` reads directly: none
  // for a latch output or a free input, the other machine's output for a
  // wired input, the cover's names otherwise.
  void driver_reads(int k, int n, std::vector<std::pair<int, int>>& reads) const {
    if (state_of_[k][n] >= 0) return;
    if (in_[k][n]) {
      if (out_[1 - k][n]) reads.emplace_back(1 - k, n);
      return;
    }
    for (int read : cover_reads_[k][static_cast<std::size_t>(cover_of_[k][n])])
      reads.emplace_back(k, read);
  }

  // Where (machine k, name n) is kept in the arrays made per cycle.
  std::size_t slot(int k, int n) const {
    return static_cast<std::size_t>(k) * names_.size() + static_cast<std::size_t>(n);
  }

  bool reaches_loop(int k, int n, std::vector<char>& mark) {
    char& m = mark[slot(k, n)];  // the vector keeps its size throughout
    if (m == 1) return true;
    if (m == 2) return false;
    m = 1;
    std::vector<std::pair<int, int>> reads;
    driver_reads(k, n, reads);
    bool loop = false;
    for (const auto& [j, read] : reads)
      if ((loop = reaches_loop(j, read, mark))) break;
    m = 2;
    return loop;
  }

  int value(int k, int n) {
    int& known = memo_[slot(k, n)];  // the memo keeps its size throughout a cycle
    if (known >= 0) return known;
    known = driver_value(k, n);  // the machine's own driver, even of an output both drive
    return known;
  }

  // What machine k's own driver of `n` gives.
  int driver_value(int k, int n) {
    if (const int s = state_of_[k][n]; s >= 0) return registers_[k][s];
    if (in_[k][n]) {
      if (out_[1 - k][n]) return value(1 - k, n);
      if (given_[n] < 0) throw std::out_of_range("no value for input " + names_[n]);
      return given_[n];
    }
    const int index = cover_of_[k][n];
    if (index < 0) throw std::out_of_range("no driver for " + names_[n]);
    const cover& c = parts_[k]->covers[static_cast<std::size_t>(index)];
    const std::vector<int>& reads = cover_reads_[k][static_cast<std::size_t>(index)];
    bool any = false;
    for (const std::string& row : c.rows) {
      bool match = true;
      for (std::size_t i = 0; i < row.size() && match; ++i)
        if (row[i] != '-') match = (row[i] == '1') == (value(k, reads[i]) == 1);
      any = any || match;
    }
    return c.rows.empty() ? 0 : (c.off_set ? !any : any);
  }

  const machine* parts_[2];
  std::unordered_map<std::string, int> numbers_;
  std::vector<std::string> names_;
  // Per machine, by name number: input, output, its latch (-1: none), its
  // cover (-1: none).
  std::vector<char> in_[2], out_[2];
  std::vector<int> state_of_[2], cover_of_[2];
  std::vector<std::vector<int>> cover_reads_[2];
  std::vector<int> latch_next_[2];
  std::vector<int> registers_[2];
  std::set<std::string> inputs_, outputs_;
  std::vector<int> given_;  // by name number; -1: not given
  std::vector<int> memo_;   // by machine and name number; -1: not yet
};

// The merged machine as the tool read it back: every signal evaluated by
// walking the BDD of its equation.
class read_back {
 public:
  explicit read_back(b_automaton& machine) : m_(machine) {
    for (int i = 0; i < m_.nb_state; ++i) registers_.push_back(m_.initial_values[i]);
  }

  std::map<std::string, int> cycle(const std::map<std::string, int>& values) {
    values_ = &values;
    const long S = m_.nb_state, I = m_.nb_input;
    known_.assign(static_cast<std::size_t>(m_.wood->nb_bdd_vars), -1);
    std::map<std::string, int> result;
    for (long o = 0; o < m_.nb_output; ++o) result[m_.output_names[o]] = value(2 * S + I + o);
    std::vector<int> next;
    for (long i = 0; i < S; ++i) next.push_back(value(S + i));
    registers_ = next;
    return result;
  }

 private:
  int value(long v) {
    const long S = m_.nb_state, I = m_.nb_input;
    if (v < S) return registers_[v];
    if (v >= 2 * S && v < 2 * S + I) return values_->at(m_.input_names[v - 2 * S]);
    int& known = known_.at(v);
    if (known == -2) throw std::runtime_error("the merged output has a combinational loop");
    if (known >= 0) return known;
    known = -2;
    Bddexpression* e = m_.wood->exp_table[v];
    if (!e || !e->bdd_exp.node())
      throw std::runtime_error("signal " + m_.wood->manager->Name_var_by_index(v) +
                               " of the merged output has no driver");
    bddpp_manager* manager = m_.wood->manager;
    bdd f = e->bdd_exp;
    while (f.node() != manager->one_node)
      f = value(manager->Bdd_if_index(f)) ? manager->Bdd_then(f) : manager->Bdd_else(f);
    return known_.at(v) = f.link_type() == 1 ? 1 : 0;
  }

  b_automaton& m_;
  std::vector<int> registers_;
  std::vector<int> known_;  // -1 not yet, -2 being evaluated
  const std::map<std::string, int>* values_ = nullptr;
};

std::string names_text(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += " " + n;
  return text;
}

}  // namespace

std::string machine::blif(const std::string& model) const {
  std::ostringstream out;
  const std::string inner = model + "_inner";
  out << ".model " << (hierarchy ? inner : model) << "\n";
  if (!inputs.empty()) {
    out << ".inputs";
    for (const std::string& i : inputs) out << " " << i;
    out << "\n";
  }
  out << ".outputs";
  for (const std::string& o : outputs) out << " " << o;
  out << "\n";
  for (int statement : order) {
    if (statement < 0) {
      const latch& l = latches[static_cast<std::size_t>(-1 - statement)];
      out << ".latch " << l.next << " " << l.state << " " << l.initial << "\n";
      continue;
    }
    const cover& c = covers[static_cast<std::size_t>(statement)];
    if (conn && c.reads.size() == 1 && c.rows.size() == 1 && c.rows[0] == "1" && !c.off_set) {
      out << ".conn " << c.reads[0] << " " << c.drives << "\n";
      continue;
    }
    out << ".names";
    for (const std::string& r : c.reads) out << " " << r;
    out << " " << c.drives << "\n";
    for (const std::string& row : c.rows)
      out << row << (row.empty() ? "" : " ") << (c.off_set ? "0" : "1") << "\n";
  }
  out << ".end\n";
  if (!hierarchy) return out.str();
  // The top model first: one instance of the machine, every port by name.
  std::ostringstream top;
  top << ".model " << model << "\n";
  if (!inputs.empty()) {
    top << ".inputs";
    for (const std::string& i : inputs) top << " " << i;
    top << "\n";
  }
  top << ".outputs";
  for (const std::string& o : outputs) top << " " << o;
  top << "\n.subckt " << inner;
  for (const auto* ports : {&inputs, &outputs})
    for (const std::string& p : *ports) top << " " << p << "=" << p;
  top << "\n.end\n";
  return top.str() + out.str();
}

machine_pair make_machine_pair(const std::uint8_t* data, std::size_t size) {
  byte_source bytes(data, size);
  constexpr unsigned shapes = sizeof name_shapes / sizeof name_shapes[0];
  constexpr unsigned stems = sizeof name_stems / sizeof name_stems[0];
  std::vector<std::string> pool;
  for (unsigned k = 0; k < pool_size; ++k) {
    std::string name = name_shapes[bytes.below(shapes)](name_stems[bytes.below(stems)], bytes.below(4));
    while (contains(pool, name)) name += "_";
    pool.push_back(name);
  }
  machine_pair pair;
  pair.first = make_machine(bytes, pool, 0, nullptr);
  pair.second = make_machine(bytes, pool, 1, &pair.first);
  const std::set<std::string> inputs = composition(pair).inputs();
  pair.input_names.assign(inputs.begin(), inputs.end());
  // Inputs from what bytes are left, then from a generator seeded by them.
  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  constexpr int cycles = 32;
  for (int t = 0; t < cycles; ++t) {
    std::string values;
    for (std::size_t i = 0; i < pair.input_names.size(); ++i) {
      unsigned bit;
      if (bytes.left()) {
        bit = bytes.next() & 1;
      } else {
        seed = seed * 1103515245u + 12345u;
        bit = (seed >> 16) & 1;
      }
      values += bit ? '1' : '0';
    }
    pair.stimuli.push_back(values);
  }
  // The forms of the texts, from all the bytes.
  pair.first.hierarchy = (seed >> 20) & 1;
  pair.first.conn = (seed >> 21) & 1;
  pair.second.hierarchy = (seed >> 22) & 1;
  pair.second.conn = (seed >> 23) & 1;
  return pair;
}

pair_result check_machine_pair(const machine_pair& pair, pair_messages messages) {
  composition model(pair);
  const bool loop = model.has_loop();
  const std::string first_text = pair.first.blif("first");
  const std::string second_text = pair.second.blif("second");
  pair_result result;
  auto disagree = [&](const std::string& what, const std::string& messages) {
    result.verdict = pair_verdict::disagree;
    result.detail = what + "\n--- first machine\n" + first_text + "--- second machine\n" +
                    second_text + (messages.empty() ? "" : "--- messages\n" + messages);
    return result;
  };

  std::optional<held_diagnostics> held;
  std::optional<dropped_diagnostics> dropped;
  if (messages == pair_messages::kept)
    held.emplace();
  else
    dropped.emplace();
  auto messages_text = [&] { return held ? held->text() : std::string(); };
  fatal_exit_throws throws;
  text_reader first_reader, second_reader, merged_reader;
  std::string merged_text;
  b_automaton* merged_back = nullptr;
  try {
    b_automaton* first = first_reader.read(first_text, "first.blif");
    if (!first) return disagree("the first machine was rejected", messages_text());
    first_reader.declarations()->Release_signal_lookup();
    b_automaton* second = second_reader.read(second_text, "second.blif");
    if (!second) return disagree("the second machine was rejected", messages_text());
    second_reader.declarations()->Release_signal_lookup();
    std::unique_ptr<b_automaton> merged(merge(first, second, {merge_parts::emptied}));
    std::ostringstream out;
    merged->BLIF_put(out, 0, "merged");
    merged_text = out.str();
    if (loop) {
      result.verdict = pair_verdict::loop;
      return result;
    }
    merged_back = merged_reader.read(merged_text, "merged.blif");
    if (!merged_back)
      return disagree("the merged output does not read back:\n" + merged_text, messages_text());
  } catch (const fatal_exit_exception& e) {
    if (loop) {
      result.verdict = pair_verdict::loop;
      return result;
    }
    return disagree("fatal error, status " + std::to_string(e.status), messages_text());
  }

  std::set<std::string> inputs(merged_back->input_names,
                               merged_back->input_names + merged_back->nb_input);
  std::set<std::string> outputs(merged_back->output_names,
                                merged_back->output_names + merged_back->nb_output);
  if (inputs != model.inputs() || outputs != model.outputs())
    return disagree("interface: merged inputs" + names_text(inputs) + ", outputs" +
                        names_text(outputs) + "; expected inputs" + names_text(model.inputs()) +
                        ", outputs" + names_text(model.outputs()) + "\n" + merged_text,
                    messages_text());

  read_back tool(*merged_back);
  for (std::size_t t = 0; t < pair.stimuli.size(); ++t) {
    std::map<std::string, int> values;
    for (std::size_t i = 0; i < pair.input_names.size(); ++i)
      values[pair.input_names[i]] = pair.stimuli[t][i] == '1';
    std::map<std::string, int> expected = model.cycle(values);
    std::map<std::string, int> got;
    try {
      got = tool.cycle(values);
    } catch (const std::exception& e) {
      return disagree(e.what() + std::string("\n") + merged_text, messages_text());
    }
    for (const auto& [name, value] : expected)
      if (got.at(name) != value) {
        std::ostringstream what;
        what << "cycle " << t << ": output " << name << " is " << got.at(name) << ", expected "
             << value << "; inputs";
        for (std::size_t i = 0; i < pair.input_names.size(); ++i)
          what << " " << pair.input_names[i] << "=" << pair.stimuli[t][i];
        what << " (earlier cycles:";
        for (std::size_t u = 0; u < t; ++u) what << " " << pair.stimuli[u];
        what << ")\n" << merged_text;
        return disagree(what.str(), messages_text());
      }
  }
  return result;
}

}  // namespace fuzz
