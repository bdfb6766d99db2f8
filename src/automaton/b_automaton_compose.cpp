// Composition of automata through connectors, the translation of functions
// between managers, and the merge of two machines by signal name.
#include <algorithm>
#include <utility>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "b_automaton.h"
#include "bdd_edges.h"
#include "diagnostics.h"
#include "fatal.h"
#include "name_arrays.h"
#include "open_addressing.h"

namespace {

// Works on signed edges rather than handles: a translation visits every
// node of the part, and handles would count references at each step.
// Returns the target edge as (node, link); the node is null only when an
// out-of-range map entry made the target's operations report an error.
bdd_node* isomorphe_rec(bddpp_manager* source, bddpp_manager* target, int link, bdd_node* f,
                        const int* map, bdd_isomorphe_cache& cache, int& out_link) {
  if (f == source->one_node) {
    out_link = link;
    return target->one_node;
  }
  if (const std::uintptr_t found = cache.find(link, f)) {
    out_link = edge_link(found);
    return edge_node(found);
  }
  const long v = source->index_of_id[f->var_id];
  // Each step in this order: the order in which the target creates its
  // nodes numbers them, and those numbers reach the output.
  int t_link = 1, e_link = 1;
  bdd_node* t = isomorphe_rec(source, target, link, f->then_node, map, cache, t_link);
  bdd_node* e =
      isomorphe_rec(source, target, link * f->else_link, f->else_node, map, cache, e_link);
  const long x_index = map[v];
  bdd_node* result;
  int result_link = 1;
  // Whether the variable stays above the target node n (or n is constant).
  auto under_variable = [&](const bdd_node* n) {
    return n == target->one_node || target->index_of_id[n->var_id] > x_index;
  };
  if (x_index >= 0 && x_index < target->nb_vars && t && e) {
    bdd_node* x = target->var_nodes[target->id_of_index[x_index]];
    int low_link = 1, high_link = 1;
    if (under_variable(t) && under_variable(e)) {
      // NOT x AND e, x AND t, and their disjunction (the conjunction of
      // their negations, negated), as Bdd_and and Bdd_or compute them. With
      // x above both children every recursion ends after one split.
      bdd_node* low = target->Bdd_and_uncached(-1, x, e_link, e, low_link);
      bdd_node* high = target->Bdd_and_uncached(1, x, t_link, t, high_link);
      int negated = 1;
      result = target->Bdd_and_uncached(-low_link, low, -high_link, high, negated);
      result_link = -negated;
    } else {
      bdd_node* low = target->Bdd_and(-1, x, e_link, e, low_link);
      bdd_node* high = target->Bdd_and(1, x, t_link, t, high_link);
      result = target->Bdd_or(low_link, low, high_link, high, result_link);
    }
  } else {
    // A map entry outside the target's variables: the handle operations
    // check their operands and write the diagnostic that names the bad
    // index, which the node-level operations above do not.
    const bdd te = t ? bdd(target, t_link, t) : bdd();
    const bdd ee = e ? bdd(target, e_link, e) : bdd();
    const bdd x = target->Bdd_var_by_index(x_index);
    const bdd not_x = target->Bdd_not(x);
    const bdd low = target->Bdd_and(not_x, ee);
    const bdd high = target->Bdd_and(x, te);
    const bdd r = target->Bdd_or(low, high);
    result = r.node_ptr;
    result_link = r.link;
  }
  if (result) cache.insert(link, f, edge_key(result_link, result), *source);
  out_link = result_link;
  return result;
}

// Whether no two entries of the blocks bear one name, shown without a table
// of every name: then nothing is renamed. The locals after the wire locals
// are the parts' locals, each part's sorted and under its own prefix, so
// they normally come in increasing order, which an adjacent comparison
// checks; the other blocks are a few thousand names at most, sorted here
// and compared with the locals in one merge. Where the locals are not in
// order, the answer is false and the caller looks every name up.
bool distinct_by_order(const std::vector<std::string>& states,
                       const std::vector<std::string>& next_states,
                       const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs,
                       const std::vector<std::string>& locals, std::size_t nb_wire_locals) {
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

}  // namespace

bdd b_automaton::bdd_isomorphe(bddpp_manager* target, const bdd& f, const int* map,
                               bdd_isomorphe_cache* cache) const {
  if (!f.manager_ptr || !f.node_ptr) return bdd();
  bdd_isomorphe_cache local;
  int link = 1;
  bdd_node* n =
      isomorphe_rec(f.manager_ptr, target, f.link, f.node_ptr, map, cache ? *cache : local, link);
  return n ? bdd(target, link, n) : bdd();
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
  if (!connectors) c = 0;
  const merge_parts parts_after = params.parts_after;
  const part_done& done = params.done;

  // Index maps: part variable index -> composite variable index.
  std::vector<std::vector<int>> maps(n);
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    maps[j].assign(2 * static_cast<std::size_t>(p->nb_state) + p->nb_input + p->nb_output +
                       p->nb_local,
                   0);
  }
  // "prefix_name", built in one allocation (there is one per signal).
  auto prefixed = [&](int j, const std::string& name) {
    std::string text;
    text.reserve(prefixes[j].size() + 1 + name.size());
    text.append(prefixes[j]).append(1, '_').append(name);
    return text;
  };

  // Which inputs and outputs the connectors use.
  std::vector<std::vector<char>> wired_in(n), wired_out(n);
  for (int j = 0; j < n; ++j) {
    wired_in[j].assign(parts[j]->nb_input, 0);
    wired_out[j].assign(parts[j]->nb_output, 0);
  }
  auto connector_valid = [&](const b_automaton_connector& w) {
    return w.source_instance >= 0 && w.source_instance < n && w.target_instance >= 0 &&
           w.target_instance < n && w.source_output >= 0 &&
           w.source_output < parts[w.source_instance]->nb_output && w.target_input >= 0 &&
           w.target_input < parts[w.target_instance]->nb_input;
  };
  for (int w = 0; w < c; ++w) {
    const b_automaton_connector& k = connectors[w];
    if (!connector_valid(k)) continue;
    wired_in[k.target_instance][k.target_input] = 1;
    wired_out[k.source_instance][k.source_output] = 1;
  }

  // States and next states.
  int S = 0;
  for (int j = 0; j < n; ++j) S += parts[j]->nb_state;
  std::vector<std::string> states, next_states;
  states.reserve(S);
  next_states.reserve(S);
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    for (int k = 0; k < p->nb_state; ++k) {
      const int t = static_cast<int>(states.size());
      states.push_back(prefixed(j, p->state_names[k]));
      next_states.push_back(prefixed(j, p->next_state_names[k]));
      maps[j][k] = t;
      maps[j][p->nb_state + k] = S + t;
    }
  }

  // Inputs: unwired inputs of equal names are one composite input.
  std::vector<std::string> inputs, wire_locals;
  std::unordered_map<std::string, int> input_position;
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    for (int k = 0; k < p->nb_input; ++k) {
      int& entry = maps[j][2 * p->nb_state + k];
      if (wired_in[j][k]) {
        wire_locals.push_back(prefixed(j, p->input_names[k]));
        entry = -1;
        continue;
      }
      auto found = input_position.find(p->input_names[k]);
      if (found != input_position.end()) {
        entry = 2 * S + found->second;
      } else {
        entry = 2 * S + static_cast<int>(inputs.size());
        input_position.emplace(p->input_names[k], static_cast<int>(inputs.size()));
        inputs.push_back(p->input_names[k]);
      }
    }
  }
  const int I = static_cast<int>(inputs.size());

  // Outputs: unwired outputs of equal names are one composite output.
  std::vector<std::string> outputs;
  std::unordered_map<std::string, int> output_position;
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    for (int k = 0; k < p->nb_output; ++k) {
      int& entry = maps[j][2 * p->nb_state + p->nb_input + k];
      if (wired_out[j][k]) {
        wire_locals.push_back(prefixed(j, p->output_names[k]));
        entry = -1;
        continue;
      }
      auto found = output_position.find(p->output_names[k]);
      if (found != output_position.end()) {
        entry = 2 * S + I + found->second;
      } else {
        entry = 2 * S + I + static_cast<int>(outputs.size());
        output_position.emplace(p->output_names[k], static_cast<int>(outputs.size()));
        outputs.push_back(p->output_names[k]);
      }
    }
  }
  const int O = static_cast<int>(outputs.size());

  // Locals: the wire locals, then every part's locals.
  std::vector<std::string> locals;
  {
    std::size_t count = wire_locals.size();
    for (int j = 0; j < n; ++j) count += static_cast<std::size_t>(parts[j]->nb_local);
    locals.reserve(count);
  }
  const bool some_wired = !wire_locals.empty();  // some map entries are still -1
  const std::size_t nb_wire_locals = wire_locals.size();
  locals.insert(locals.end(), std::make_move_iterator(wire_locals.begin()),
                std::make_move_iterator(wire_locals.end()));
  std::vector<std::string>().swap(wire_locals);
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    for (int k = 0; k < p->nb_local; ++k) {
      maps[j][2 * p->nb_state + p->nb_input + p->nb_output + k] =
          2 * S + I + O + static_cast<int>(locals.size());
      locals.push_back(prefixed(j, p->local_names[k]));
    }
  }
  const int L = static_cast<int>(locals.size());

  // Wired signals find their local by name; of equal names the last counts.
  // Without wires nothing is looked up, and the table of every local (a
  // composite's largest) is not built.
  if (L >= 1 && some_wired) {
    name_view_table<int> last_local;
    last_local.reserve(locals.size());
    for (int m = 0; m < L; ++m) last_local.find_or_enter(locals[m], m).first->value = m;
    for (int pass = 0; pass < 2; ++pass) {
      for (int j = 0; j < n; ++j) {
        const b_automaton* p = parts[j];
        const int count = pass == 0 ? p->nb_input : p->nb_output;
        const int base = 2 * p->nb_state + (pass == 0 ? 0 : p->nb_input);
        const std::string* names = pass == 0 ? p->input_names : p->output_names;
        for (int k = 0; k < count; ++k) {
          if (maps[j][base + k] != -1) continue;
          if (const auto* found = last_local.find(prefixed(j, names[k])))
            maps[j][base + k] = 2 * S + I + O + found->value;
        }
      }
    }
  }

  // Inputs and outputs keep their names: they are the machine's interface.
  // An internal name equal to one of them, or to an internal name declared
  // before it, would make two signals one; it is renamed instead, to a name
  // that none of the composite's signals bears.
  bool all_distinct = distinct_by_order(states, next_states, inputs, outputs, locals,
                                        nb_wire_locals);
  if (!all_distinct) {
    name_view_table<char> used;  // views of names never changed again
    used.reserve(states.size() * 2 + inputs.size() + outputs.size() + locals.size());
    for (const auto* block : {&inputs, &outputs})
      for (const auto& name : *block) used.find_or_enter(name, 0);
    std::unordered_set<std::string> taken;  // built on the first clash only
    for (auto* block : {&states, &next_states, &locals}) {
      for (auto& name : *block) {
        if (used.find(name)) {
          if (taken.empty()) {
            for (const auto* all : {&states, &next_states, &inputs, &outputs, &locals})
              taken.insert(all->begin(), all->end());
          }
          name = unique_name(name, taken);
          taken.insert(name);
        }
        used.find_or_enter(name, 0);
      }
    }
    all_distinct = used.size() == states.size() + next_states.size() + inputs.size() +
                                      outputs.size() + locals.size();
  }

  nb_state = S;
  nb_input = I;
  nb_output = O;
  nb_local = L;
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
  bddpp_manager* m = new bddpp_manager();
  wood = new Bddexpressionwood(m);
  wood->Reserve_vars(2L * S + I + O + L);
  // When every name is a variable of its own, the manager takes the strings
  // over (the lists go below), so the names are not held twice at once.
  for (auto* block : {&states, &next_states, &inputs, &outputs, &locals})
    for (auto& name : *block) {
      if (all_distinct) wood->New_distinct_var_last(std::move(name));
      else wood->New_var_last(name);
    }
  if (all_distinct) {
    // Every name became a variable of its own, in the order of the blocks:
    // the machine's arrays are the manager's names, which never move.
    names_in_manager_ = true;
    auto count = [](int n) { return static_cast<std::size_t>(n); };
    point_names_into(m->names, {{&state_names, count(S)},
                                {&next_state_names, count(S)},
                                {&input_names, count(I)},
                                {&output_names, count(O)},
                                {&local_names, count(L)}});
    for (auto* list : {&states, &next_states, &inputs, &outputs, &locals})
      std::vector<std::string>().swap(*list);
  } else {
    // Some names stand for one variable (connectors that leave an input and
    // an output of the same name unwired): the arrays keep their own copies.
    state_names = take_names(states);
    next_state_names = take_names(next_states);
    input_names = take_names(inputs);
    output_names = take_names(outputs);
    local_names = take_names(locals);
  }
  // Every variable is declared: from here on the comparisons of the search
  // below are numbered in batches instead of built (same node ids).
  if (bddpp_manager::Deferred_comparisons_default()) m->Defer_literal_comparisons();

  const int nb_vars = wood->Nb_bdd_vars();
  initial_values = new int[nb_vars > S ? nb_vars : (S > 0 ? S : 1)]();
  for (int j = 0; j < n; ++j) {
    if (parts[j]->clock.present()) {
      clock = parts[j]->clock;
      break;
    }
  }
  {
    int t = 0;
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < parts[j]->nb_state; ++k)
        initial_values[t++] = parts[j]->valeur_initiale_state_var(k);
  }

  // The wires' variables, taken now: a part may be gone by the time the
  // copy equations are made.
  std::vector<std::pair<int, int>> wire_vars;  // (driven, driver) composite indexes
  for (int w = 0; w < c; ++w) {
    const b_automaton_connector& k = connectors[w];
    if (!connector_valid(k)) continue;
    const b_automaton* target = parts[k.target_instance];
    const b_automaton* source = parts[k.source_instance];
    wire_vars.emplace_back(
        maps[k.target_instance][2 * target->nb_state + k.target_input],
        maps[k.source_instance][2 * source->nb_state + source->nb_input + k.source_output]);
  }

  // The equations of the parts, translated; an equation of a variable that
  // already has one (an output both parts drive) is ORed into it. The search
  // compares with every earlier equation in index order, existing first.
  std::vector<bdd_isomorphe_cache> caches(n);

  // A part's assertion and invariant, translated where they are constants:
  // that builds no node, so it may be done early, and the part can go right
  // after its equations.
  struct condition {
    bool present = false;  // the part has one
    bdd value;             // translated
  };
  std::vector<condition> part_assertion(n), part_invariant(n);
  std::vector<char> gone(n, 0);  // the caller was told the part may go
  auto constant_conditions = [](const b_automaton* p) {
    for (const bdd* f : {&p->assertion, &p->invariant})
      if (f->node_ptr && f->manager_ptr && f->node_ptr->var_id >= 0) return false;
    return true;
  };
  auto translated_condition = [&](int j, const bdd& f) {
    condition t;
    t.present = f.node_ptr && f.manager_ptr;
    if (t.present) t.value = parts[j]->bdd_isomorphe(m, f, maps[j].data(), &caches[j]);
    return t;
  };

  // Parts to be emptied compute nothing more: their operation caches go.
  if (parts_after == merge_parts::emptied)
    for (int j = 0; j < n; ++j)
      if (parts[j]->wood && parts[j]->wood->manager)
        parts[j]->wood->manager->Release_operation_cache();
  // Where each equation comes from, for the reports on the merged machine.
  auto set_source = [&](long index, int source) {
    if (index < 0) return;
    const std::size_t at = static_cast<std::size_t>(index);
    if (equation_sources.size() <= at)
      equation_sources.resize(std::max<std::size_t>(at + 1, m->nb_vars), from_no_part);
    int& known = equation_sources[at];
    known = known == from_no_part || known == source ? source : from_several_parts;
  };
  for (int j = 0; j < n; ++j) {
    const b_automaton* p = parts[j];
    if (!p->wood) continue;
    auto translate = [&](const Bddexpression* e) {
      const bdd var = p->bdd_isomorphe(m, e->bdd_var, maps[j].data(), &caches[j]);
      const bdd exp = p->bdd_isomorphe(m, e->bdd_exp, maps[j].data(), &caches[j]);
      Bddexpression* same = nullptr;
      Bddexpression** composite = wood->Exp_table();
      const bool deferred = m->Literal_comparisons_deferred() && m->Bdd_is_var(var);
      const long var_index = deferred ? m->Bdd_if_index(var) : -1;
      if (deferred) {
        // Only the variable itself is equivalent to a positive literal, so
        // the search ends at its equation, or else compares with every
        // equation: the ledger numbers what those comparisons would build.
        if (m->Has_recorded_definition(var_index)) same = composite[var_index];
        else m->Record_comparison_batch(var_index);
      } else {
        for (int existing : wood->expression_ids) {
          if (m->Bdd_equiv(composite[existing]->bdd_var, var)) {
            same = composite[existing];
            break;
          }
        }
      }
      if (same) {
        const bdd merged = m->Bdd_or(same->bdd_exp, exp);
        same->setBddExp(merged);
        set_source(m->Bdd_if_index(same->bdd_var), j);
      } else {
        new Bddexpression(wood, var, exp, 0, 0);
        if (deferred) m->Record_definition(var_index);
        set_source(deferred ? var_index : m->Bdd_if_index(var), j);
      }
    };
    // A part given more than once is emptied at its last translation only.
    bool last_use = true;
    for (int k = j + 1; k < n; ++k) last_use = last_use && parts[k] != parts[j];
    if (parts_after == merge_parts::emptied && last_use) {
      p->wood->Drain_equations(translate);
      // The translations stored for this part go too: translating its
      // assertion and invariant again only finds the nodes made here.
      caches[j] = bdd_isomorphe_cache();
    } else {
      Bddexpression** table = p->wood->Exp_table();
      for (int index : p->wood->expression_ids) translate(table[index]);
    }
    if (done && last_use && constant_conditions(p)) {
      for (int k = 0; k < n; ++k) {
        if (parts[k] != p) continue;
        part_assertion[k] = translated_condition(k, p->assertion);
        part_invariant[k] = translated_condition(k, p->invariant);
        caches[k] = bdd_isomorphe_cache();
        gone[k] = 1;
      }
      done(parts[j]);
    }
  }

  // One copy equation per wire: the driven input's local copies the
  // driving output's local.
  for (const auto& [driven, driver] : wire_vars) {
    new Bddexpression(wood, m->Bdd_var_by_index(driven), m->Bdd_var_by_index(driver), 0, 0);
    set_source(driven, from_wire);
  }

  // A part still here has its conditions translated now, in this order.
  auto condition_of = [&](int j, bdd b_automaton::*which) {
    if (gone[j]) return which == &b_automaton::assertion ? part_assertion[j] : part_invariant[j];
    return translated_condition(j, parts[j]->*which);
  };
  for (int j = 0; j < n; ++j) {
    const condition t = condition_of(j, &b_automaton::assertion);
    if (!t.present) continue;
    if (!assertion.node_ptr) assertion = t.value;
    else assertion = m->Bdd_and(t.value, assertion);
  }
  for (int j = 0; j < n; ++j) {
    const condition t = condition_of(j, &b_automaton::invariant);
    if (!t.present) continue;
    if (!invariant.node_ptr) invariant = t.value;
    else invariant = m->Bdd_and(t.value, invariant);
  }

  keep_outputs_registers_equations();

  if (done) {
    for (int j = 0; j < n; ++j) {
      bool last_use = !gone[j];
      for (int k = j + 1; k < n; ++k) last_use = last_use && parts[k] != parts[j];
      if (last_use) done(parts[j]);
    }
  }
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
