// The automaton built from declarations, its accessors and the BLIF writer.
#include "b_automaton.h"
#include "block_layout.h"
#include "diagnostics.h"
#include "name_arrays.h"
#include "text_sink.h"

#include <iostream>

b_automaton_connector::b_automaton_connector()
    : source_instance(-1), source_output(-1), target_instance(-1), target_input(-1) {}

b_automaton_connector::b_automaton_connector(int source_instance, int source_output,
                                             int target_instance, int target_input)
    : source_instance(source_instance),
      source_output(source_output),
      target_instance(target_instance),
      target_input(target_input) {}

b_automaton_connector& b_automaton_connector::operator=(const b_automaton_connector& other) {
  source_instance = other.source_instance;
  source_output = other.source_output;
  target_instance = other.target_instance;
  target_input = other.target_input;
  return *this;
}

b_automaton::b_automaton(b_autom_dec* declarations, const int* initial_values, bdd assertion,
                         bdd invariant)
    : state_names(declarations->state_names),
      next_state_names(declarations->next_state_names),
      input_names(declarations->input_names),
      output_names(declarations->output_names),
      local_names(declarations->local_names),
      nb_state(declarations->nb_state),
      nb_input(declarations->nb_input),
      nb_output(declarations->nb_output),
      nb_local(declarations->nb_local),
      depth(0),
      wood(declarations->wood),
      initial_values(nullptr),
      assertion(assertion),
      invariant(invariant) {
  this->initial_values = new int[nb_state > 0 ? nb_state : 1]();
  for (int i = 0; i < nb_state && initial_values; ++i) this->initial_values[i] = initial_values[i];
  keep_outputs_registers_equations();
}

bddpp_manager* b_automaton::manager_associe() const { return wood ? wood->manager : nullptr; }

void b_automaton::keep_outputs_registers_equations() {
  if (!wood) return;
  Bddexpression** table = wood->Exp_table();
  const int limit = wood->Nb_bdd_vars();
  auto keep = [&](long index) {
    if (index >= 0 && index < limit && table[index]) table[index]->setUserType(1);
  };
  const block_layout layout = block_layout::of(*this);
  for (int i = 0; i < nb_state; ++i) keep(layout.first(block_layout::next_state) + i);
  for (int i = 0; i < nb_output; ++i) keep(layout.first(block_layout::output) + i);
}

namespace {

std::string name_at(const std::string* names, int count, int i, const char* accessor) {
  if (i < 0 || i >= count || !names) {
    diagnostics() << "dans b_automaton::" << accessor << "() : indice hors limite !" << std::endl;
    return "?";
  }
  return names[i];
}

}  // namespace

std::string b_automaton::nom_state_var(int i) const {
  return name_at(state_names, nb_state, i, "nom_state_var");
}

std::string b_automaton::nom_next_state_var(int i) const {
  return name_at(next_state_names, nb_state, i, "nom_next_state_var");
}

std::string b_automaton::nom_input(int i) const {
  return name_at(input_names, nb_input, i, "nom_input");
}

std::string b_automaton::nom_output(int i) const {
  return name_at(output_names, nb_output, i, "nom_output");
}

std::string b_automaton::nom_local(int i) const {
  return name_at(local_names, nb_local, i, "nom_local");
}

int b_automaton::valeur_initiale_state_var(int i) const {
  if (i < 0 || i >= nb_state || !initial_values) {
    diagnostics() << "Warning: call of b_automaton::valeur_initiale_state_var() with an id out of "
                     "range ..."
                  << std::endl;
    return 2;
  }
  return initial_values[i];
}

std::list<std::string> b_automaton::outputs_list() const {
  std::list<std::string> list;
  for (int i = 0; i < nb_output; ++i) list.push_back(output_names[i]);
  return list;
}

// The whole file is gathered in one sink (text_sink.h), names and numbers
// formatted by hand, and reaches the stream in large pieces; the stream is
// flushed once, at the end.
void b_automaton::BLIF_put(std::ostream& os, int /*level*/, const std::string& model_name) const {
  {
    text_sink out(os);
    out.put(".model ");
    out.put(model_name);
    out.put('\n');
    if (nb_input > 0) {
      out.put(".inputs");
      for (int i = 0; i < nb_input; ++i) {
        out.put(' ');
        out.put(input_names[i]);
      }
    }
    out.put('\n');
    if (nb_output > 0) {
      out.put(".outputs");
      for (int i = 0; i < nb_output; ++i) {
        out.put(' ');
        out.put(output_names[i]);
      }
      out.put('\n');
    }
    const std::size_t clock_room =
        clock.present() ? clock.type.size() + clock.control.size() + 2 : 0;
    for (int i = 0; i < nb_state; ++i) {
      const std::string& next = next_state_names[i];
      const std::string& state = state_names[i];
      out.reserve(7 + next.size() + 1 + state.size() + 1 + clock_room + 2);
      out.put_unchecked(".latch ");
      out.put_unchecked(next);
      out.put_unchecked(' ');
      out.put_unchecked(state);
      out.put_unchecked(' ');
      if (clock.present()) {
        out.put_unchecked(clock.type);
        out.put_unchecked(' ');
        out.put_unchecked(clock.control);
        out.put_unchecked(' ');
      }
      const int value = initial_values[i];
      out.put_unchecked(value >= 1 && value <= 3 ? static_cast<char>('0' + value) : '0');
      out.put_unchecked('\n');
    }
    out.put('\n');
    if (wood) wood->Put_blif(out, "node");
    out.put("\n.end\n\n");
  }
  os.flush();
}

b_automaton::~b_automaton() { release_owned(); }

void b_automaton::drop_names() {
  bddpp_manager* m = manager_associe();
  if (!m || !m->names) return;
  // Every array must lie in the manager's names (then the machine owns none
  // of them): from names to names + nb_vars (where an empty block may
  // point), compared as std::less does.
  const std::less<const std::string*> before;
  const std::string* first = m->names;
  const std::string* last = m->names + m->nb_vars;
  for (const std::string* array :
       {state_names, next_state_names, input_names, output_names, local_names})
    if (array && (before(array, first) || before(last, array))) return;
  state_names = next_state_names = input_names = output_names = local_names = nullptr;
  m->Release_names();
}

void b_automaton::release_owned() {
  delete[] initial_values;
  initial_values = nullptr;
  if (!owns_model_) return;
  // The handles point into the manager released below.
  assertion = bdd();
  invariant = bdd();
  if (!names_in_manager_)
    delete_name_arrays({state_names, next_state_names, input_names, output_names, local_names});
  state_names = next_state_names = input_names = output_names = local_names = nullptr;
  delete wood;
  wood = nullptr;
}
