// The declarations of a model: name arrays and one variable per name.
#include <iostream>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "b_automaton.h"
#include "diagnostics.h"
#include "name_arrays.h"
#include "fatal.h"

namespace {

enum role { role_state, role_next, role_input, role_output, role_local };

const char* role_tag(role r) {
  switch (r) {
    case role_state: return "state";
    case role_next: return "next";
    case role_input: return "input";
    case role_output: return "output";
    default: return "local";
  }
}

using signal_table = name_view_table<b_autom_dec::signal_entries>;

// The entries of the five blocks, numbered in declaration order.
struct entry_layout {
  std::size_t S, I, O, L;
  std::size_t size() const { return 2 * S + I + O + L; }
  role kind(std::size_t e) const {
    if (e < S) return role_state;
    if (e < 2 * S) return role_next;
    if (e < 2 * S + I) return role_input;
    if (e < 2 * S + I + O) return role_output;
    return role_local;
  }
  // Inputs and outputs: the model's interface.
  bool external(std::size_t e) const {
    const role r = kind(e);
    return r == role_input || r == role_output;
  }
};

// slot[e] is the name array entry of entry e.
std::vector<std::string*> entry_slots(const b_autom_dec& d, const entry_layout& layout) {
  std::vector<std::string*> slot;
  slot.reserve(layout.size());
  for (std::size_t i = 0; i < layout.S; ++i) slot.push_back(&d.state_names[i]);
  for (std::size_t i = 0; i < layout.S; ++i) slot.push_back(&d.next_state_names[i]);
  for (std::size_t i = 0; i < layout.I; ++i) slot.push_back(&d.input_names[i]);
  for (std::size_t i = 0; i < layout.O; ++i) slot.push_back(&d.output_names[i]);
  for (std::size_t i = 0; i < layout.L; ++i) slot.push_back(&d.local_names[i]);
  return slot;
}

// Enters every BLIF name in `signals` and gives, per entry, its signal's
// entries. The entry that keeps a signal's BLIF name: its input or output
// entry, which are the model's interface; otherwise the first one declared.
// The reader's covers address that entry by name. The key always views the
// kept entry's string, which is never renamed.
std::vector<b_autom_dec::signal_entries*> enter_signals(signal_table& signals,
                                                        const std::vector<std::string*>& slot,
                                                        const entry_layout& layout) {
  const std::size_t N = layout.size();
  signals.reserve(N);  // so that the entries stay in place while they are entered
  std::vector<b_autom_dec::signal_entries*> signal(N);
  for (std::size_t e = 0; e < N; ++e) {
    const int le = static_cast<int>(e);
    auto [found, added] = signals.find_or_enter(*slot[e], b_autom_dec::signal_entries{le, le});
    if (!added && layout.external(e) &&
        !layout.external(static_cast<std::size_t>(found->value.variable))) {
      found->text = slot[e]->data();
      found->value.variable = le;
    }
    signal[e] = &found->value;
  }
  return signal;
}

// Renames every entry that does not keep its signal's BLIF name: the BLIF
// name, "@" and the role, numbered on a clash; never one of the model's own
// names nor one given before. All are chosen before any is given, while
// every BLIF name is still in place.
void give_internal_names(const signal_table& signals, const std::vector<std::string*>& slot,
                         const std::vector<b_autom_dec::signal_entries*>& signal,
                         const entry_layout& layout) {
  std::unordered_set<std::string> given;
  std::vector<std::pair<std::size_t, std::string>> renamed;
  for (std::size_t e = 0; e < layout.size(); ++e) {
    if (signal[e]->variable == static_cast<int>(e)) continue;
    const std::string base = *slot[e] + "@" + role_tag(layout.kind(e));
    std::string candidate = base;
    for (long k = 2; signals.find(candidate) || given.count(candidate); ++k)
      candidate = base + std::to_string(k);
    given.insert(candidate);
    renamed.emplace_back(e, std::move(candidate));
  }
  for (auto& [e, name] : renamed) *slot[e] = std::move(name);
}

// Every entry of a signal other than its driver copies the driver: the
// input, else the latch (first state entry), else the entry the cover
// defines (the kept one). State entries are driven by their own latch and
// inputs by the environment, so neither gets an equation.
void add_copy_equations(Bddexpressionwood* wood,
                        const std::vector<b_autom_dec::signal_entries*>& signal,
                        const entry_layout& layout) {
  bddpp_manager* m = wood->manager;
  for (std::size_t e = 0; e < layout.size(); ++e) {
    const role r = layout.kind(e);
    if (r == role_state || r == role_input) continue;
    const std::size_t a = static_cast<std::size_t>(signal[e]->variable);
    std::size_t driver = a;
    const std::size_t first = static_cast<std::size_t>(signal[e]->first);
    if (layout.kind(a) != role_input && first < layout.S) driver = first;
    if (driver == e) continue;
    bdd var = m->Bdd_var_by_index(static_cast<long>(e));
    bdd source = m->Bdd_var_by_index(static_cast<long>(driver));
    new Bddexpression(wood, var, source, 0, 0);
  }
}

}  // namespace

b_autom_dec::b_autom_dec(const std::list<std::string>& states,
                         const std::list<std::string>& next_states,
                         const std::set<std::string>& inputs,
                         const std::set<std::string>& outputs,
                         const std::set<std::string>& locals)
    : b_autom_dec(sorted_names{}, std::vector<std::string>(states.begin(), states.end()),
                  std::vector<std::string>(next_states.begin(), next_states.end()),
                  std::vector<std::string>(inputs.begin(), inputs.end()),
                  std::vector<std::string>(outputs.begin(), outputs.end()),
                  std::vector<std::string>(locals.begin(), locals.end())) {}

b_autom_dec::b_autom_dec(sorted_names, std::vector<std::string>&& states,
                         std::vector<std::string>&& next_states,
                         std::vector<std::string>&& inputs,
                         std::vector<std::string>&& outputs,
                         std::vector<std::string>&& locals) {
  if (states.size() != next_states.size()) {
    diagnostics() << "Parameters error in b_autom_dec::b_autom_dec(sets)" << std::endl;
    fatal_exit(1);
  }
  nb_state = static_cast<int>(states.size());
  nb_input = static_cast<int>(inputs.size());
  nb_output = static_cast<int>(outputs.size());
  nb_local = static_cast<int>(locals.size());
  const entry_layout layout{states.size(), inputs.size(), outputs.size(), locals.size()};
  const std::size_t N = layout.size();

  // The arrays hold the BLIF names first; entries that cannot keep theirs
  // are renamed in place.
  state_names = take_names(states);
  next_state_names = take_names(next_states);
  input_names = take_names(inputs);
  output_names = take_names(outputs);
  local_names = take_names(locals);
  const std::vector<std::string*> slot = entry_slots(*this, layout);
  const std::vector<signal_entries*> signal = enter_signals(signals_, slot, layout);
  give_internal_names(signals_, slot, signal, layout);

  // The entries' names are distinct now (a kept entry bears its signal's
  // BLIF name, every other one a name that is neither a BLIF name nor given
  // twice), so the manager takes the strings over and enters them in its
  // name table only if a lookup by name ever comes: the covers find their
  // signals through the lookup above. Until the keys are pointed at the
  // manager's strings below, nothing is looked up by name.
  wood = new Bddexpressionwood(new bddpp_manager());
  wood->Reserve_vars(static_cast<long>(N));
  for (std::size_t e = 0; e < N; ++e) wood->New_distinct_var_last(std::move(*slot[e]));
  add_copy_equations(wood, signal, layout);

  // Each entry is a variable of its own, declared in entry order: the name
  // arrays (whose strings the manager took) become the manager's names,
  // which never move, and the lookup keys are pointed at them.
  if (N > 0) {
    bddpp_manager* m = wood->manager;
    signals_.for_each([&](signal_table::entry& s) {
      s.text = m->names[s.value.variable].data();
    });
    point_names_into(m->names, {{&state_names, layout.S},
                                {&next_state_names, layout.S},
                                {&input_names, layout.I},
                                {&output_names, layout.O},
                                {&local_names, layout.L}});
    names_in_manager_ = true;
  }
}

bddpp_manager* b_autom_dec::manager_associe() { return wood->manager; }

Bddexpressionwood* b_autom_dec::wood_associee() { return wood; }

long b_autom_dec::ident_associe(const std::string& name) {
  const signal_entries* found = signal_of(name);
  if (found && found->first < nb_state) return found->first;
  return wood->manager->Index_var_by_name(name);
}

const b_autom_dec::signal_entries* b_autom_dec::signal_of(std::string_view name) const {
  const auto* found = signals_.find(name);
  return found ? &found->value : nullptr;
}

b_autom_dec::~b_autom_dec() {
  if (!names_in_manager_)
    delete_name_arrays({state_names, next_state_names, input_names, output_names, local_names});
  delete wood;
}
