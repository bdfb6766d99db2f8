// What a merge by name will do with two machines, told before they are
// merged: the outputs both drive and whether any signal is wired.
#include <unordered_set>

#include "b_automaton.h"

namespace {

std::unordered_set<std::string> output_set(const b_automaton& m) {
  return std::unordered_set<std::string>(m.output_names, m.output_names + m.nb_output);
}

}  // namespace

merge_overview overview_of_merge(const b_automaton& first, const b_automaton& second) {
  merge_overview overview;
  const std::unordered_set<std::string> first_outputs = output_set(first);
  const std::unordered_set<std::string> second_outputs = output_set(second);
  for (int k = 0; k < first.nb_output; ++k)
    if (second_outputs.count(first.output_names[k]))
      overview.outputs_of_both.push_back(first.output_names[k]);
  for (int k = 0; k < first.nb_input && !overview.wired; ++k)
    overview.wired = second_outputs.count(first.input_names[k]) > 0;
  for (int k = 0; k < second.nb_input && !overview.wired; ++k)
    overview.wired = first_outputs.count(second.input_names[k]) > 0;
  return overview;
}
