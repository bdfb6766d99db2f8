// The declarations of a model: name arrays and one variable per name.
#include <iostream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "b_automaton.h"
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

std::string* copy_names(const std::vector<std::string>& names) {
  if (names.empty()) return nullptr;
  std::string* array = new std::string[names.size()];
  for (std::size_t i = 0; i < names.size(); ++i) array[i] = names[i];
  return array;
}

}  // namespace

b_autom_dec::b_autom_dec(const std::list<std::string>& states,
                         const std::list<std::string>& next_states,
                         const std::set<std::string>& inputs,
                         const std::set<std::string>& outputs,
                         const std::set<std::string>& locals) {
  if (states.size() != next_states.size()) {
    std::cerr << "Parameters error in b_autom_dec::b_autom_dec(sets)" << std::endl;
    fatal_exit(1);
  }
  nb_state = static_cast<int>(states.size());
  nb_input = static_cast<int>(inputs.size());
  nb_output = static_cast<int>(outputs.size());
  nb_local = static_cast<int>(locals.size());

  // Every entry of the five blocks, in declaration order.
  struct entry {
    std::string name;  // the BLIF name
    role kind;
    std::string declared;  // the variable's name
  };
  std::vector<entry> entries;
  entries.reserve(2 * states.size() + inputs.size() + outputs.size() + locals.size());
  for (const auto& s : states) entries.push_back({s, role_state, ""});
  for (const auto& s : next_states) entries.push_back({s, role_next, ""});
  for (const auto& s : inputs) entries.push_back({s, role_input, ""});
  for (const auto& s : outputs) entries.push_back({s, role_output, ""});
  for (const auto& s : locals) entries.push_back({s, role_local, ""});

  for (int i = 0; i < nb_state; ++i) {
    const std::string& s = entries[i].name;
    if (state_position_.find(s) == state_position_.end()) state_position_.emplace(s, i);
  }

  // The entry that keeps a signal's BLIF name: its input or output entry,
  // which are the model's interface; otherwise the first one declared. The
  // reader's covers address that entry by name.
  std::unordered_map<std::string_view, std::size_t> anchor;
  anchor.reserve(entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const entry& en = entries[e];
    auto found = anchor.find(en.name);
    if (found == anchor.end()) {
      anchor.emplace(en.name, e);
    } else {
      const role held = entries[found->second].kind;
      const bool held_external = held == role_input || held == role_output;
      const bool external = en.kind == role_input || en.kind == role_output;
      if (external && !held_external) found->second = e;
    }
  }

  // Internal names: the BLIF name, "@" and the role, numbered on a clash;
  // never one of the model's own names nor one given before.
  std::unordered_set<std::string> given;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    entry& en = entries[e];
    if (anchor[en.name] == e) {
      en.declared = en.name;
      continue;
    }
    const std::string base = en.name + "@" + role_tag(en.kind);
    std::string candidate = base;
    for (long k = 2; anchor.count(candidate) || given.count(candidate); ++k)
      candidate = base + std::to_string(k);
    given.insert(candidate);
    en.declared = candidate;
  }

  std::vector<std::string> block;
  auto names_of = [&](std::size_t from, std::size_t count) {
    block.clear();
    for (std::size_t e = from; e < from + count; ++e) block.push_back(entries[e].declared);
    return copy_names(block);
  };
  const std::size_t S = nb_state, I = nb_input, O = nb_output, L = nb_local;
  state_names = names_of(0, S);
  next_state_names = names_of(S, S);
  input_names = names_of(2 * S, I);
  output_names = names_of(2 * S + I, O);
  local_names = names_of(2 * S + I + O, L);

  wood = new Bddexpressionwood(new bddpp_manager());
  for (const auto& en : entries) wood->New_var_last(en.declared);

  // Every entry of a signal other than its driver copies the driver: the
  // input, else the latch (first state entry), else the entry the cover
  // defines (the anchor). State entries are driven by their own latch and
  // inputs by the environment, so neither gets an equation.
  bddpp_manager* m = wood->manager;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const entry& en = entries[e];
    if (en.kind == role_state || en.kind == role_input) continue;
    const std::size_t a = anchor[en.name];
    std::size_t driver = a;
    if (entries[a].kind != role_input) {
      auto st = state_position_.find(en.name);
      if (st != state_position_.end()) driver = static_cast<std::size_t>(st->second);
    }
    if (driver == e) continue;
    bdd var = m->Bdd_var_by_index(static_cast<long>(e));
    bdd source = m->Bdd_var_by_index(static_cast<long>(driver));
    new Bddexpression(wood, var, source, 0, 0);
  }
}

bddpp_manager* b_autom_dec::manager_associe() { return wood->manager; }

Bddexpressionwood* b_autom_dec::wood_associee() { return wood; }

long b_autom_dec::ident_associe(const std::string& name) {
  auto found = state_position_.find(name);
  if (found != state_position_.end()) return found->second;
  return wood->manager->Index_var_by_name(name);
}

b_autom_dec::~b_autom_dec() {
  delete[] state_names;
  delete[] next_state_names;
  delete[] input_names;
  delete[] output_names;
  delete[] local_names;
  delete wood;
}
