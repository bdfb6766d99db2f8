// The first stages of composing automata, which work on names and indexes
// only: the plan (where every signal of the parts goes in the composite) and
// the names the composite gives its signals. The composite's constructor
// runs them, then declares the variables and translates the parts'
// equations and conditions into its own manager.
#ifndef FSMFUSE_AUTOMATON_COMPOSITION_STAGES_H
#define FSMFUSE_AUTOMATON_COMPOSITION_STAGES_H

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "b_automaton.h"

// The composite's signal names, one vector per block, in variable order.
struct composite_names {
  std::vector<std::string> states, next_states, inputs, outputs, locals;
  // The locals begin with the wires' (each wired input, then each wired
  // output, part by part); every part's own locals follow.
  std::size_t nb_wire_locals = 0;

  // The five blocks, in variable order.
  std::array<std::vector<std::string>*, 5> blocks() {
    return {&states, &next_states, &inputs, &outputs, &locals};
  }
  std::size_t size() const {
    return states.size() + next_states.size() + inputs.size() + outputs.size() + locals.size();
  }
};

// Where the signals of the parts go.
struct composition_plan {
  composite_names names;
  // Per part, its variable index -> the composite's variable index.
  std::vector<std::vector<int>> maps;
  // Per connector kept, in their order: the composite's indexes of the
  // input it drives and of the output that drives it.
  std::vector<std::pair<int, int>> wires;
  // Outputs that several parts drive and one of them reads: each driving
  // part's readers read its own value, a local under its prefix, and the
  // output is the OR of those locals. Per such output: its composite index
  // and the indexes of the locals, in part order.
  struct own_values {
    int output;
    std::vector<int> locals;
  };
  std::vector<own_values> ored_outputs;
};

// The plan for composing `n` parts, part j under the prefix `prefixes[j]`,
// wired by `c` connectors. States, next states and locals are internal: each
// part's get its prefix. An input or output is internal when a connector
// uses it (it becomes a wire local); otherwise it keeps its name, and the
// parts' unwired inputs (or outputs) of one name are one signal of the
// composite. An output that several parts drive (each has an equation for
// it) is ORed; where one of those parts also reads it (an equation of the
// part depends on it), every driving part keeps its own value as an
// internal signal, which its readers read, and the output is the OR of the
// internal signals (see composition_plan::ored_outputs). Connectors that
// name a part or a signal that does not exist are left out; `connectors` may
// be null when c is 0.
composition_plan plan_composition(int n, const b_automaton* const* parts,
                                  const std::string* prefixes, int c,
                                  const b_automaton_connector* connectors);

// Inputs and outputs keep their names: they are the machine's interface. An
// internal name equal to one of them, or to an internal name given before
// it, is renamed to "name@k", a name that none of the composite's signals
// bears. Whether every entry of the blocks now bears a name of its own:
// false when two interface entries share one (an input and an output left
// unwired under one name).
bool give_distinct_names(composite_names& names);

#endif
