// Composition of automata through connectors and the merge of two machines
// by signal name.
#include <algorithm>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "b_automaton.h"
#include "composition_stages.h"
#include "diagnostics.h"
#include "fatal.h"
#include "name_arrays.h"
#include "open_addressing.h"

namespace {

// Whether no two entries of the blocks bear one name, shown without a table
// of every name: then nothing is renamed. The locals after the wire locals
// are the parts' locals, each part's sorted and under its own prefix, so
// they normally come in increasing order, which an adjacent comparison
// checks; the other blocks are a few thousand names at most, sorted here
// and compared with the locals in one merge. Where the locals are not in
// order, the answer is false and the caller looks every name up.
bool distinct_by_order(const composite_names& names) {
  const auto& [states, next_states, inputs, outputs, locals, nb_wire_locals] = names;
  const std::size_t L = locals.size();
  for (std::size_t k = nb_wire_locals + 1; k < L; ++k)
    if (!(locals[k - 1] < locals[k])) return false;
  std::vector<const std::string*> others;
  others.reserve(states.size() + next_states.size() + inputs.size() + outputs.size() +
                 nb_wire_locals);
  for (const auto* block : {&states, &next_states, &inputs, &outputs})
    for (const auto& name : *block) others.push_back(&name);
  for (std::size_t k = 0; k < nb_wire_locals && k < L; ++k) others.push_back(&locals[k]);
  std::sort(others.begin(), others.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  for (std::size_t k = 1; k < others.size(); ++k)
    if (*others[k - 1] == *others[k]) return false;
  std::size_t o = 0;
  for (std::size_t k = nb_wire_locals; k < L && o < others.size();) {
    if (*others[o] < locals[k]) ++o;
    else if (locals[k] < *others[o]) ++k;
    else return false;
  }
  return true;
}

// A name for an internal signal that differs from every name in `taken`.
std::string unique_name(const std::string& name, const std::unordered_set<std::string>& taken) {
  for (long k = 1;; ++k) {
    std::string candidate = name + "@" + std::to_string(k);
    if (!taken.count(candidate)) return candidate;
  }
}

// Renames the internal names that clash (see give_distinct_names); whether
// every entry then bears a name of its own.
bool rename_clashing_names(composite_names& names) {
  name_view_table<char> used;  // views of names never changed again
  used.reserve(names.states.size() * 2 + names.inputs.size() + names.outputs.size() +
               names.locals.size());
  for (const auto* block : {&names.inputs, &names.outputs})
    for (const auto& name : *block) used.find_or_enter(name, 0);
  std::unordered_set<std::string> taken;  // built on the first clash only
  for (auto* block : {&names.states, &names.next_states, &names.locals}) {
    for (auto& name : *block) {
      if (used.find(name)) {
        if (taken.empty()) {
          for (const auto* all : names.blocks()) taken.insert(all->begin(), all->end());
        }
        name = unique_name(name, taken);
        taken.insert(name);
      }
      used.find_or_enter(name, 0);
    }
  }
  return used.size() == names.size();
}

// A part's inputs or its outputs.
enum class side { inputs, outputs };
struct signal_group {
  const std::string* names;
  int count;
  int first;  // the part's variable index of names[0]
};
signal_group group_of(const b_automaton* p, side s) {
  if (s == side::inputs) return {p->input_names, p->nb_input, 2 * p->nb_state};
  return {p->output_names, p->nb_output, 2 * p->nb_state + p->nb_input};
}

// Builds a plan block by block, in the composite's variable order: each
// block's indexes start after those of the blocks placed before it.
class composition_planner {
 public:
  composition_planner(int n, const b_automaton* const* parts, const std::string* prefixes)
      : n_(n), parts_(parts), prefixes_(prefixes) {}

  composition_plan plan(int c, const b_automaton_connector* connectors) {
    size_maps();
    mark_wired(c, connectors);
    mark_own_values();
    place_states();
    place_interface(side::inputs);
    place_interface(side::outputs);
    place_locals();
    find_wire_locals();
    collect_wires(c, connectors);
    collect_ored_outputs();
    return std::move(plan_);
  }

 private:
  int n_;
  const b_automaton* const* parts_;
  const std::string* prefixes_;
  composition_plan plan_;
  std::vector<std::vector<char>> wired_[2];  // [side][part][signal]: a connector uses it
  // [part][output]: the part keeps its own value of an output it drives
  // with other parts (one of them reads it); empty when none does.
  std::vector<std::vector<char>> own_value_;
  int S_ = 0;                                // the composite's states

  // "prefix_name", built in one allocation (there is one per signal).
  std::string prefixed(int j, const std::string& name) const {
    std::string text;
    text.reserve(prefixes_[j].size() + 1 + name.size());
    text.append(prefixes_[j]).append(1, '_').append(name);
    return text;
  }
  std::vector<std::string>& block(side s) {
    return s == side::inputs ? plan_.names.inputs : plan_.names.outputs;
  }
  // The composite's variable index of the first entry of the block after
  // the inputs (or the outputs), once that block is placed.
  int index_after(side s) const {
    const int I = static_cast<int>(plan_.names.inputs.size());
    if (s == side::inputs) return 2 * S_ + I;
    return 2 * S_ + I + static_cast<int>(plan_.names.outputs.size());
  }
  bool valid(const b_automaton_connector& w) const {
    return w.source_instance >= 0 && w.source_instance < n_ && w.target_instance >= 0 &&
           w.target_instance < n_ && w.source_output >= 0 &&
           w.source_output < parts_[w.source_instance]->nb_output && w.target_input >= 0 &&
           w.target_input < parts_[w.target_instance]->nb_input;
  }

  void size_maps() {
    plan_.maps.resize(n_);
    for (int j = 0; j < n_; ++j) {
      const b_automaton* p = parts_[j];
      plan_.maps[j].assign(2 * static_cast<std::size_t>(p->nb_state) + p->nb_input +
                               p->nb_output + p->nb_local,
                           0);
    }
  }

  void mark_wired(int c, const b_automaton_connector* connectors) {
    for (side s : {side::inputs, side::outputs}) {
      auto& wired = wired_[static_cast<int>(s)];
      wired.resize(n_);
      for (int j = 0; j < n_; ++j) wired[j].assign(group_of(parts_[j], s).count, 0);
    }
    for (int w = 0; w < c; ++w) {
      const b_automaton_connector& k = connectors[w];
      if (!valid(k)) continue;
      wired_[static_cast<int>(side::inputs)][k.target_instance][k.target_input] = 1;
      wired_[static_cast<int>(side::outputs)][k.source_instance][k.source_output] = 1;
    }
  }

  // Whether part j has an equation for its output k.
  bool drives(int j, int k) const {
    const b_automaton* p = parts_[j];
    const Bddexpressionwood* wood = p->wood;
    const long v = 2L * p->nb_state + p->nb_input + k;
    return wood && v < wood->nb_bdd_vars && wood->exp_table[v];
  }
  // Per output of `p`, whether one of its equations reads it (a cover, or
  // the copy that feeds a latch).
  static std::vector<char> outputs_read(const b_automaton* p) {
    std::vector<char> read(static_cast<std::size_t>(p->nb_output), 0);
    const Bddexpressionwood* wood = p->wood;
    if (!wood) return read;
    const int first = 2 * p->nb_state + p->nb_input;
    for (int index : wood->expression_ids)
      for (int d : wood->exp_table[index]->from_vars)
        if (d >= first && d < first + p->nb_output) read[d - first] = 1;
    return read;
  }

  // Unwired outputs of one name that several parts drive: where a driving
  // part reads it, every driving part keeps its own value. Nothing is
  // looked at past the names when no output is driven twice.
  void mark_own_values() {
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> drivers;
    for (int j = 0; j < n_; ++j) {
      const signal_group g = group_of(parts_[j], side::outputs);
      for (int k = 0; k < g.count; ++k)
        if (!wired_[static_cast<int>(side::outputs)][j][k] && drives(j, k))
          drivers[g.names[k]].emplace_back(j, k);
    }
    std::vector<std::vector<char>> read(n_);
    std::vector<char> scanned(n_, 0);
    for (const auto& entry : drivers) {
      const auto& list = entry.second;
      if (list.size() < 2) continue;
      bool is_read = false;
      for (const auto& [j, k] : list) {
        if (!scanned[j]) read[j] = outputs_read(parts_[j]), scanned[j] = 1;
        is_read = is_read || read[j][k];
      }
      if (!is_read) continue;
      if (own_value_.empty()) {
        own_value_.resize(n_);
        for (int j = 0; j < n_; ++j) own_value_[j].assign(parts_[j]->nb_output, 0);
      }
      for (const auto& [j, k] : list) own_value_[j][k] = 1;
    }
  }
  bool own_value(int j, int k) const { return !own_value_.empty() && own_value_[j][k]; }

  void place_states() {
    for (int j = 0; j < n_; ++j) S_ += parts_[j]->nb_state;
    auto& names = plan_.names;
    names.states.reserve(S_);
    names.next_states.reserve(S_);
    for (int j = 0; j < n_; ++j) {
      const b_automaton* p = parts_[j];
      for (int k = 0; k < p->nb_state; ++k) {
        const int t = static_cast<int>(names.states.size());
        names.states.push_back(prefixed(j, p->state_names[k]));
        names.next_states.push_back(prefixed(j, p->next_state_names[k]));
        plan_.maps[j][k] = t;
        plan_.maps[j][p->nb_state + k] = S_ + t;
      }
    }
  }

  // Unwired inputs (or outputs) of equal names are one composite signal. A
  // wired one becomes a wire local, whose index is found once the locals
  // are placed: its map entry is -1 until then.
  void place_interface(side s) {
    std::vector<std::string>& names = block(s);
    const int base = s == side::inputs ? 2 * S_ : index_after(side::inputs);
    std::unordered_map<std::string, int> position;
    for (int j = 0; j < n_; ++j) {
      const signal_group g = group_of(parts_[j], s);
      for (int k = 0; k < g.count; ++k) {
        int& entry = plan_.maps[j][g.first + k];
        const bool own = s == side::outputs && own_value(j, k);
        if (wired_[static_cast<int>(s)][j][k] || own) {
          // A wire's end, or a part's own value of an output several
          // drive: a local, found by name once the locals are placed.
          plan_.names.locals.push_back(prefixed(j, g.names[k]));
          entry = -1;
          if (!own) continue;
        }
        auto found = position.find(g.names[k]);
        if (found != position.end()) {
          if (!own) entry = base + found->second;
        } else {
          if (!own) entry = base + static_cast<int>(names.size());
          position.emplace(g.names[k], static_cast<int>(names.size()));
          names.push_back(g.names[k]);
        }
      }
    }
  }

  // The wire locals, then every part's locals.
  void place_locals() {
    std::vector<std::string>& locals = plan_.names.locals;
    plan_.names.nb_wire_locals = locals.size();
    std::size_t count = locals.size();
    for (int j = 0; j < n_; ++j) count += static_cast<std::size_t>(parts_[j]->nb_local);
    locals.reserve(count);
    const int base = index_after(side::outputs);
    for (int j = 0; j < n_; ++j) {
      const b_automaton* p = parts_[j];
      for (int k = 0; k < p->nb_local; ++k) {
        plan_.maps[j][2 * p->nb_state + p->nb_input + p->nb_output + k] =
            base + static_cast<int>(locals.size());
        locals.push_back(prefixed(j, p->local_names[k]));
      }
    }
  }

  // Wired signals find their local by name; of equal names the last counts.
  // Only the names sought are entered in a table, and one pass over the
  // locals finds the last local of each: a table of every local (a
  // composite's largest block) would outweigh everything else the plan
  // holds. Without wires nothing is looked up.
  void find_wire_locals() {
    const std::vector<std::string>& locals = plan_.names.locals;
    const int L = static_cast<int>(locals.size());
    if (L < 1 || plan_.names.nb_wire_locals == 0) return;
    std::vector<std::string> sought;  // in the order of the entries that seek them
    for_each_unplaced([&](int j, const std::string& name, int&) {
      sought.push_back(prefixed(j, name));
    });
    // The views point into `sought`, which is complete and does not move.
    name_view_table<int> last_local;
    last_local.reserve(sought.size());
    for (const std::string& name : sought) last_local.find_or_enter(name, -1);
    for (int m = 0; m < L; ++m)
      if (auto* found = last_local.find(locals[m])) found->value = m;
    const int base = index_after(side::outputs);
    std::size_t next = 0;
    for_each_unplaced([&](int, const std::string&, int& entry) {
      const int m = last_local.find(sought[next++])->value;
      if (m >= 0) entry = base + m;
    });
  }
  // Calls visit(part, name, map entry) for each input, then each output, of
  // every part whose map entry is still -1 (a wire's end not placed yet).
  template <class Visit>
  void for_each_unplaced(Visit visit) {
    for (side s : {side::inputs, side::outputs}) {
      for (int j = 0; j < n_; ++j) {
        const signal_group g = group_of(parts_[j], s);
        for (int k = 0; k < g.count; ++k) {
          int& entry = plan_.maps[j][g.first + k];
          if (entry == -1) visit(j, g.names[k], entry);
        }
      }
    }
  }

  // Each output kept apart by its drivers, with their own values' locals,
  // in the order in which the parts name them.
  void collect_ored_outputs() {
    if (own_value_.empty()) return;
    const std::vector<std::string>& outputs = plan_.names.outputs;
    std::unordered_map<std::string, int> output_at, slot;
    for (std::size_t o = 0; o < outputs.size(); ++o)
      output_at.emplace(outputs[o], static_cast<int>(o));
    const int base = index_after(side::inputs);
    for (int j = 0; j < n_; ++j) {
      const signal_group g = group_of(parts_[j], side::outputs);
      for (int k = 0; k < g.count; ++k) {
        if (!own_value(j, k)) continue;
        auto [found, added] =
            slot.emplace(g.names[k], static_cast<int>(plan_.ored_outputs.size()));
        if (added) plan_.ored_outputs.push_back({base + output_at.at(g.names[k]), {}});
        plan_.ored_outputs[found->second].locals.push_back(plan_.maps[j][g.first + k]);
      }
    }
  }

  void collect_wires(int c, const b_automaton_connector* connectors) {
    for (int w = 0; w < c; ++w) {
      const b_automaton_connector& k = connectors[w];
      if (!valid(k)) continue;
      const int target = k.target_instance, source = k.source_instance;
      plan_.wires.emplace_back(
          plan_.maps[target][group_of(parts_[target], side::inputs).first + k.target_input],
          plan_.maps[source][group_of(parts_[source], side::outputs).first + k.source_output]);
    }
  }
};

// Declares one variable per entry of the blocks, in block order, in a new
// manager, and gives the composite its name arrays.
void declare_variables(b_automaton& composite, composite_names& names, bool all_distinct) {
  bddpp_manager* m = new bddpp_manager();
  Bddexpressionwood* wood = composite.wood = new Bddexpressionwood(m);
  wood->Reserve_vars(2L * composite.nb_state + composite.nb_input + composite.nb_output +
                     composite.nb_local);
  // When every name is a variable of its own, the manager takes the strings
  // over (the lists go below), so the names are not held twice at once.
  for (auto* block : names.blocks())
    for (auto& name : *block) {
      if (all_distinct) wood->New_distinct_var_last(std::move(name));
      else wood->New_var_last(name);
    }
  if (all_distinct) {
    // Every name became a variable of its own, in the order of the blocks:
    // the machine's arrays are the manager's names, which never move.
    auto count = [](int n) { return static_cast<std::size_t>(n); };
    point_names_into(m->names, {{&composite.state_names, count(composite.nb_state)},
                                {&composite.next_state_names, count(composite.nb_state)},
                                {&composite.input_names, count(composite.nb_input)},
                                {&composite.output_names, count(composite.nb_output)},
                                {&composite.local_names, count(composite.nb_local)}});
    for (auto* list : names.blocks()) std::vector<std::string>().swap(*list);
  } else {
    // Some names stand for one variable (connectors that leave an input and
    // an output of the same name unwired): the arrays keep their own copies.
    composite.state_names = take_names(names.states);
    composite.next_state_names = take_names(names.next_states);
    composite.input_names = take_names(names.inputs);
    composite.output_names = take_names(names.outputs);
    composite.local_names = take_names(names.locals);
  }
  // Every variable is declared: from here on the comparisons of the search
  // for an equation are numbered in batches instead of built (same node ids).
  if (bddpp_manager::Deferred_comparisons_default()) m->Defer_literal_comparisons();
}

// The parts' initial values, in state order, and the clock of the first
// part that has one.
void take_initial_state(b_automaton& composite, int n, const b_automaton* const* parts) {
  const int S = composite.nb_state;
  composite.initial_values = new int[S > 0 ? S : 1]();
  for (int j = 0; j < n; ++j) {
    if (parts[j]->clock.present()) {
      composite.clock = parts[j]->clock;
      break;
    }
  }
  int t = 0;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < parts[j]->nb_state; ++k)
      composite.initial_values[t++] = parts[j]->valeur_initiale_state_var(k);
}

// Fills the composite's network from its parts: their equations, translated
// (each part's in one cache), the wires' copy equations, and then the parts'
// assertions and invariants. Tells the caller when each part may go.
class part_translation {
 public:
  part_translation(b_automaton& composite, int n, b_automaton* const* parts,
                   std::vector<std::vector<int>>& maps, const compose_params& params)
      : composite_(composite),
        m_(composite.manager_associe()),
        n_(n),
        parts_(parts),
        maps_(maps),
        params_(params),
        caches_(n),
        early_(n) {}

  // The equations of the parts, translated; an equation of a variable that
  // already has one (an output both parts drive) is ORed into it. The search
  // compares with every earlier equation in index order, existing first.
  void translate_equations() {
    // Parts to be emptied compute nothing more: their operation caches go,
    // and so do the users lists of those drained at their last translation,
    // before any part is translated. Dropped parts also give back their
    // names (the composite has its own) and their unique tables (nothing
    // looks a node of theirs up again).
    if (params_.parts_after != merge_parts::kept)
      for (int j = 0; j < n_; ++j) {
        if (params_.parts_after == merge_parts::dropped) parts_[j]->drop_names();
        Bddexpressionwood* wood = parts_[j]->wood;
        if (!wood) continue;
        if (bddpp_manager* pm = wood->manager) {
          pm->Release_operation_cache();
          if (params_.parts_after == merge_parts::dropped) pm->Release_unique_table();
        }
        if (last_use(j)) wood->Release_users();
      }
    for (int j = 0; j < n_; ++j) translate_part(j);
  }

  // One copy equation per wire: the driven input's local copies the
  // driving output's local.
  void add_wire_copies(const std::vector<std::pair<int, int>>& wires) {
    for (const auto& [driven, driver] : wires) {
      new Bddexpression(composite_.wood, m_->Bdd_var_by_index(driven),
                        m_->Bdd_var_by_index(driver), 0, 0);
      note_source(driven, b_automaton::from_wire);
    }
  }

  // An output whose drivers keep their own values: the OR of those values.
  void add_ored_outputs(const std::vector<composition_plan::own_values>& ored) {
    for (const auto& [output, locals] : ored) {
      bdd value = m_->Bdd_var_by_index(locals.front());
      for (std::size_t k = 1; k < locals.size(); ++k)
        value = m_->Bdd_or(value, m_->Bdd_var_by_index(locals[k]));
      new Bddexpression(composite_.wood, m_->Bdd_var_by_index(output), value, 0, 0);
      note_source(output, b_automaton::from_several_parts);
    }
  }

  // The conjunction of the parts' assertions, then of their invariants. A
  // part still here has its conditions translated now, in this order.
  void conjoin_conditions() {
    conjoin(&b_automaton::assertion);
    conjoin(&b_automaton::invariant);
  }

  // Tells the caller of every part it was not told of yet.
  void release_remaining_parts() {
    if (!params_.done) return;
    for (int j = 0; j < n_; ++j)
      if (!early_[j].gone && last_use(j)) params_.done(parts_[j]);
  }

 private:
  struct condition {
    bool present = false;  // the part has one
    bdd value;             // translated
  };
  // A part's assertion and invariant, translated where they are constants:
  // that builds no node, so it may be done early, and the part can go right
  // after its equations.
  struct early_conditions {
    condition assertion, invariant;
    bool gone = false;  // the caller was told the part may go
  };

  b_automaton& composite_;
  bddpp_manager* m_;
  int n_;
  b_automaton* const* parts_;
  std::vector<std::vector<int>>& maps_;  // a part's goes with the part
  const compose_params& params_;
  std::vector<bdd_isomorphe_cache> caches_;
  std::vector<early_conditions> early_;

  // Whether no later position of the parts array holds part j again.
  bool last_use(int j) const {
    for (int k = j + 1; k < n_; ++k)
      if (parts_[k] == parts_[j]) return false;
    return true;
  }

  bdd translated(int j, const bdd& f) {
    return parts_[j]->bdd_isomorphe(m_, f, maps_[j].data(), &caches_[j]);
  }

  // Where each equation comes from, for the reports on the merged machine.
  void note_source(long index, int source) {
    if (index < 0) return;
    std::vector<int>& sources = composite_.equation_sources;
    const std::size_t at = static_cast<std::size_t>(index);
    if (sources.size() <= at)
      sources.resize(std::max<std::size_t>(at + 1, m_->nb_vars), b_automaton::from_no_part);
    int& known = sources[at];
    known = known == b_automaton::from_no_part || known == source ? source
                                                                   : b_automaton::from_several_parts;
  }

  void translate_part(int j) {
    const b_automaton* p = parts_[j];
    if (!p->wood) return;
    auto translate = [&](const Bddexpression* e) { translate_equation(j, e); };
    // A part given more than once is emptied at its last translation only.
    const bool last = last_use(j);
    if (params_.parts_after != merge_parts::kept && last) {
      p->wood->Drain_equations(translate);
      // The translations stored for this part go too: translating its
      // assertion and invariant again only finds the nodes made here.
      caches_[j] = bdd_isomorphe_cache();
    } else {
      Bddexpression** table = p->wood->Exp_table();
      for (int index : p->wood->expression_ids) translate(table[index]);
    }
    if (params_.done && last && constant_conditions(p)) let_go_early(j);
  }

  void translate_equation(int j, const Bddexpression* e) {
    const bdd var = translated(j, e->bdd_var);
    const bdd exp = translated(j, e->bdd_exp);
    Bddexpression* same = nullptr;
    Bddexpression** composite = composite_.wood->Exp_table();
    const bool deferred = m_->Literal_comparisons_deferred() && m_->Bdd_is_var(var);
    const long var_index = deferred ? m_->Bdd_if_index(var) : -1;
    if (deferred) {
      // Only the variable itself is equivalent to a positive literal, so
      // the search ends at its equation, or else compares with every
      // equation: the ledger numbers what those comparisons would build.
      if (m_->Has_recorded_definition(var_index)) same = composite[var_index];
      else m_->Record_comparison_batch(var_index);
    } else {
      for (int existing : composite_.wood->expression_ids) {
        if (m_->Bdd_equiv(composite[existing]->bdd_var, var)) {
          same = composite[existing];
          break;
        }
      }
    }
    if (same) {
      const bdd merged = m_->Bdd_or(same->bdd_exp, exp);
      // Noted first: the change may end the run on a loop through it.
      note_source(m_->Bdd_if_index(same->bdd_var), j);
      same->setBddExp(merged);
    } else {
      new Bddexpression(composite_.wood, var, exp, 0, 0);
      if (deferred) m_->Record_definition(var_index);
      note_source(deferred ? var_index : m_->Bdd_if_index(var), j);
    }
  }

  static bool constant_conditions(const b_automaton* p) {
    for (const bdd* f : {&p->assertion, &p->invariant})
      if (f->node() && f->manager_ptr && f->node()->var_id >= 0) return false;
    return true;
  }

  condition translated_condition(int j, const bdd& f) {
    condition t;
    t.present = f.node() && f.manager_ptr;
    if (t.present) t.value = translated(j, f);
    return t;
  }

  // Part j, at its last translation, with constant conditions: they are
  // translated now for every position that holds it, and the caller is told.
  void let_go_early(int j) {
    const b_automaton* p = parts_[j];
    for (int k = 0; k < n_; ++k) {
      if (parts_[k] != p) continue;
      early_[k].assertion = translated_condition(k, p->assertion);
      early_[k].invariant = translated_condition(k, p->invariant);
      caches_[k] = bdd_isomorphe_cache();
      std::vector<int>().swap(maps_[k]);
      early_[k].gone = true;
    }
    params_.done(parts_[j]);
  }

  void conjoin(bdd b_automaton::*which) {
    bdd& result = composite_.*which;
    for (int j = 0; j < n_; ++j) {
      const condition t = condition_of(j, which);
      if (!t.present) continue;
      if (!result.node()) result = t.value;
      else result = m_->Bdd_and(t.value, result);
    }
  }

  condition condition_of(int j, bdd b_automaton::*which) {
    if (early_[j].gone)
      return which == &b_automaton::assertion ? early_[j].assertion : early_[j].invariant;
    return translated_condition(j, parts_[j]->*which);
  }
};

}  // namespace

composition_plan plan_composition(int n, const b_automaton* const* parts,
                                  const std::string* prefixes, int c,
                                  const b_automaton_connector* connectors) {
  if (n < 0) n = 0;
  if (!connectors) c = 0;
  return composition_planner(n, parts, prefixes).plan(c, connectors);
}

bool give_distinct_names(composite_names& names) {
  return distinct_by_order(names) || rename_clashing_names(names);
}

bdd b_automaton::bdd_isomorphe(bddpp_manager* target, const bdd& f, const int* map,
                               bdd_isomorphe_cache* cache) const {
  return bdd_translate(target, f, map, cache);
}

namespace {
thread_local const b_automaton* composing = nullptr;
}  // namespace

const b_automaton* b_automaton::being_composed(const Bddexpressionwood* network) {
  return composing && network && composing->wood == network ? composing : nullptr;
}

b_automaton::b_automaton(int n, b_automaton* const* parts, const std::string* prefixes, int c,
                         const b_automaton_connector* connectors, const compose_params& params)
    : state_names(nullptr),
      next_state_names(nullptr),
      input_names(nullptr),
      output_names(nullptr),
      local_names(nullptr),
      nb_state(0),
      nb_input(0),
      nb_output(0),
      nb_local(0),
      depth(0),
      wood(nullptr),
      initial_values(nullptr),
      assertion(),
      invariant() {
  owns_model_ = true;
  if (n < 0) n = 0;
  composition_plan plan = plan_composition(n, parts, prefixes, c, connectors);
  const bool all_distinct = give_distinct_names(plan.names);
  nb_state = static_cast<int>(plan.names.states.size());
  nb_input = static_cast<int>(plan.names.inputs.size());
  nb_output = static_cast<int>(plan.names.outputs.size());
  nb_local = static_cast<int>(plan.names.locals.size());

  // A fatal error turned into an exception (by a program embedding the
  // merge) leaves this constructor without the destructor being run: what
  // the composite owns so far goes as the guard unwinds, before the members
  // (whose handles point into the manager). Declared before everything that
  // holds handles, so that those go first.
  struct unwinding_guard {
    b_automaton* self;
    ~unwinding_guard() {
      if (self) self->release_owned();
    }
  } guard{this};
  names_in_manager_ = all_distinct;
  declare_variables(*this, plan.names, all_distinct);
  take_initial_state(*this, n, parts);

  part_translation translation(*this, n, parts, plan.maps, params);
  struct composing_mark {
    explicit composing_mark(const b_automaton* composite) { composing = composite; }
    ~composing_mark() { composing = nullptr; }
  } mark(this);
  translation.translate_equations();
  translation.add_wire_copies(plan.wires);
  translation.add_ored_outputs(plan.ored_outputs);
  translation.conjoin_conditions();
  keep_outputs_registers_equations();
  translation.release_remaining_parts();
  guard.self = nullptr;
}

// Two machines run in step only on one clock; and a clock is an input of
// its machine, never a signal the other machine computes.
std::string merge_refusal(const b_automaton& first, const b_automaton& second) {
  const latch_clock& a = first.clock;
  const latch_clock& b = second.clock;
  if (a.present() && b.present() && !a.same_as(b))
    return "cannot merge machines with different clocks: the latches of " + a.origin +
           " are clocked by " + a.quoted() + ", those of " + b.origin + " by " +
           b.quoted() + "; both machines must name the same latch type and clock signal";
  for (const auto& pair : {std::make_pair(&first, &second), std::make_pair(&second, &first)}) {
    const latch_clock& c = pair.first->clock;
    if (!c.present() || c.control == "NIL") continue;
    for (int i = 0; i < pair.second->nb_output; ++i)
      if (pair.second->output_names[i] == c.control)
        return "cannot merge: the clock \"" + c.control + "\" of the latches of " + c.origin +
               " is an output of the other machine; a clock must be an input of both";
  }
  return std::string();
}

b_automaton* merge(b_automaton* first, b_automaton* second, const compose_params& params) {
  if (!first || !second) return nullptr;
  // Callers that report the refusal themselves ask merge_refusal first;
  // here it can only end the run.
  const std::string refusal = merge_refusal(*first, *second);
  if (!refusal.empty()) {
    diagnostics() << refusal << std::endl;
    fatal_exit(1);
  }
  const std::list<std::string> first_outputs = first->outputs_list();
  const std::list<std::string> second_outputs = second->outputs_list();

  // Name -> position of its first occurrence, as a search of the list from
  // its start would find it.
  auto positions = [](const std::list<std::string>& list) {
    std::unordered_map<std::string, int> where;
    int p = 0;
    for (const auto& name : list) where.emplace(name, p++);
    return where;
  };
  const auto in_first = positions(first_outputs);
  const auto in_second = positions(second_outputs);

  std::vector<b_automaton_connector> wires;
  for (int i = 0; i < first->nb_input; ++i) {
    auto found = in_second.find(first->input_names[i]);
    if (found != in_second.end()) wires.emplace_back(1, found->second, 0, i);
  }
  for (int i = 0; i < second->nb_input; ++i) {
    auto found = in_first.find(second->input_names[i]);
    if (found != in_first.end()) wires.emplace_back(0, found->second, 1, i);
  }

  b_automaton* parts[2] = {first, second};
  const std::string prefixes[2] = {"inst0", "inst1"};
  return new b_automaton(2, parts, prefixes, static_cast<int>(wires.size()),
                         wires.empty() ? nullptr : wires.data(), params);
}
