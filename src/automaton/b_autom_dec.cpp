// The declarations of a model: name arrays and one variable per name.
#include <cstring>
#include <functional>
#include <iostream>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "b_automaton.h"
#include "name_arrays.h"
#include "fatal.h"
#include "open_addressing.h"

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
    std::cerr << "Parameters error in b_autom_dec::b_autom_dec(sets)" << std::endl;
    fatal_exit(1);
  }
  nb_state = static_cast<int>(states.size());
  nb_input = static_cast<int>(inputs.size());
  nb_output = static_cast<int>(outputs.size());
  nb_local = static_cast<int>(locals.size());
  const std::size_t S = nb_state, I = nb_input, O = nb_output, L = nb_local;
  const std::size_t N = 2 * S + I + O + L;

  // The arrays hold the BLIF names first; entries that cannot keep theirs
  // are renamed in place below. slot[e] is entry e, in declaration order.
  state_names = take_names(states);
  next_state_names = take_names(next_states);
  input_names = take_names(inputs);
  output_names = take_names(outputs);
  local_names = take_names(locals);
  std::vector<std::string*> slot;
  slot.reserve(N);
  for (std::size_t i = 0; i < S; ++i) slot.push_back(&state_names[i]);
  for (std::size_t i = 0; i < S; ++i) slot.push_back(&next_state_names[i]);
  for (std::size_t i = 0; i < I; ++i) slot.push_back(&input_names[i]);
  for (std::size_t i = 0; i < O; ++i) slot.push_back(&output_names[i]);
  for (std::size_t i = 0; i < L; ++i) slot.push_back(&local_names[i]);
  auto kind = [&](std::size_t e) {
    if (e < S) return role_state;
    if (e < 2 * S) return role_next;
    if (e < 2 * S + I) return role_input;
    if (e < 2 * S + I + O) return role_output;
    return role_local;
  };
  auto external = [&](std::size_t e) {
    const role r = kind(e);
    return r == role_input || r == role_output;
  };

  // The entry that keeps a signal's BLIF name: its input or output entry,
  // which are the model's interface; otherwise the first one declared. The
  // reader's covers address that entry by name. The key always views the
  // kept entry's string, which is never renamed.
  reserve_signals(N);
  std::vector<signal_entries*> signal(N);
  for (std::size_t e = 0; e < N; ++e) {
    const int le = static_cast<int>(e);
    auto [found, added] = enter_signal(*slot[e], signal_entries{le, le});
    if (!added && external(e) && !external(static_cast<std::size_t>(found->entries.variable))) {
      found->text = slot[e]->data();
      found->entries.variable = le;
    }
    signal[e] = &found->entries;
  }

  // Internal names: the BLIF name, "@" and the role, numbered on a clash;
  // never one of the model's own names nor one given before. All are chosen
  // before any is given, while every BLIF name is still in place.
  std::unordered_set<std::string> given;
  std::vector<std::pair<std::size_t, std::string>> renamed;
  for (std::size_t e = 0; e < N; ++e) {
    if (signal[e]->variable == static_cast<int>(e)) continue;
    const std::string base = *slot[e] + "@" + role_tag(kind(e));
    std::string candidate = base;
    for (long k = 2; find_signal(candidate) || given.count(candidate); ++k)
      candidate = base + std::to_string(k);
    given.insert(candidate);
    renamed.emplace_back(e, std::move(candidate));
  }
  for (auto& [e, name] : renamed) *slot[e] = std::move(name);

  wood = new Bddexpressionwood(new bddpp_manager());
  wood->Reserve_vars(static_cast<long>(N));
  for (std::size_t e = 0; e < N; ++e) wood->New_var_last(*slot[e]);

  // Every entry of a signal other than its driver copies the driver: the
  // input, else the latch (first state entry), else the entry the cover
  // defines (the kept one). State entries are driven by their own latch and
  // inputs by the environment, so neither gets an equation.
  bddpp_manager* m = wood->manager;
  for (std::size_t e = 0; e < N; ++e) {
    const role r = kind(e);
    if (r == role_state || r == role_input) continue;
    const std::size_t a = static_cast<std::size_t>(signal[e]->variable);
    std::size_t driver = a;
    const std::size_t first = static_cast<std::size_t>(signal[e]->first);
    if (kind(a) != role_input && first < S) driver = first;
    if (driver == e) continue;
    bdd var = m->Bdd_var_by_index(static_cast<long>(e));
    bdd source = m->Bdd_var_by_index(static_cast<long>(driver));
    new Bddexpression(wood, var, source, 0, 0);
  }

  // The renaming made every entry's name distinct, so each is a variable of
  // its own, declared in entry order: the name arrays become the manager's
  // names (which never move), and the lookup keys are pointed at them.
  if (m->nb_vars == static_cast<int>(N) && N > 0) {
    for (signal_slot& s : signal_slots_)
      if (s.text) s.text = m->names[s.entries.variable].data();
    point_names_into(m->names, {{&state_names, S},
                                {&next_state_names, S},
                                {&input_names, I},
                                {&output_names, O},
                                {&local_names, L}});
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
  const signal_slot* found = find_signal(name);
  return found ? &found->entries : nullptr;
}

std::uint32_t b_autom_dec::signal_hash(std::string_view name) {
  const std::uint64_t h = std::hash<std::string_view>()(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

b_autom_dec::signal_slot* b_autom_dec::find_signal(std::string_view name) const {
  if (signal_slots_.empty()) return nullptr;
  const std::uint32_t hash = signal_hash(name);
  const std::size_t mask = signal_slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const signal_slot& s = signal_slots_[i];
    if (!s.text) return nullptr;
    if (s.hash == hash && s.size == name.size() && std::memcmp(s.text, name.data(), name.size()) == 0)
      return const_cast<signal_slot*>(&s);
  }
}

std::pair<b_autom_dec::signal_slot*, bool> b_autom_dec::enter_signal(std::string_view name,
                                                                     signal_entries entries) {
  if (signal_slot* found = find_signal(name)) return {found, false};
  if ((signal_count_ + 1) * 4 > signal_slots_.size() * 3)
    reserve_signals(signal_slots_.empty() ? 8 : signal_slots_.size());
  const std::uint32_t hash = signal_hash(name);
  const std::size_t mask = signal_slots_.size() - 1;
  std::size_t i = hash & mask;
  while (signal_slots_[i].text) i = (i + 1) & mask;
  signal_slot& s = signal_slots_[i];
  s.text = name.data() ? name.data() : "";
  s.size = static_cast<std::uint32_t>(name.size());
  s.hash = hash;
  s.entries = entries;
  ++signal_count_;
  return {&s, true};
}

void b_autom_dec::reserve_signals(std::size_t count) {
  std::size_t slot_count = signal_slots_.empty() ? 8 : signal_slots_.size();
  while ((count + 1) * 4 > slot_count * 3) slot_count *= 2;
  if (slot_count == signal_slots_.size()) return;
  rehash_slots(
      signal_slots_, slot_count, [](const signal_slot& s) { return s.text != nullptr; },
      [](const signal_slot& s) { return s.hash; });
}

b_autom_dec::~b_autom_dec() {
  if (!names_in_manager_)
    delete_name_arrays({state_names, next_state_names, input_names, output_names, local_names});
  delete wood;
}
