// Small machines built directly on declarations, as the BLIF reader would.
#ifndef FSMFUSE_TESTS_AUTOMATON_COMPOSITION_FIXTURES_H
#define FSMFUSE_TESTS_AUTOMATON_COMPOSITION_FIXTURES_H

#include <list>
#include <set>
#include <string>
#include <vector>

#include "b_automaton.h"
#include "run_process.h"

// Declarations plus equations; release the automata it builds before it.
struct model_builder {
  b_autom_dec* dec;
  bddpp_manager* m;

  model_builder(const std::list<std::string>& states, const std::list<std::string>& next_states,
                const std::set<std::string>& inputs, const std::set<std::string>& outputs,
                const std::set<std::string>& locals)
      : dec(new b_autom_dec(states, next_states, inputs, outputs, locals)),
        m(dec->manager_associe()) {}
  ~model_builder() { delete dec; }
  model_builder(const model_builder&) = delete;
  model_builder& operator=(const model_builder&) = delete;

  bdd var(const std::string& name) { return m->Bdd_var_by_name(name); }
  void define(const std::string& name, const bdd& f) {
    new Bddexpression(name, dec->wood, var(name), f, 0, 0);
  }
  b_automaton* build(std::vector<int> initial_values, bdd assertion = bdd(),
                     bdd invariant = bdd()) {
    initial_values.push_back(0);  // never empty
    return new b_automaton(dec, initial_values.data(), assertion, invariant);
  }
};

// Two machines that feed each other (x from the first into the second, y
// back), as data/f1.blif and data/f2.blif describe them:
//   first:  latch d -> q (0), inputs a y, output x, local t;
//           d = y OR t, x = q, t = a AND q
//   second: latch e -> r (1), input x, outputs y z;
//           e = r OR x, y = r, z = NOT r
struct fixture_pair {
  model_builder* b0;
  model_builder* b1;
  b_automaton* first;
  b_automaton* second;
  void release() {
    delete first;
    delete second;
    delete b0;
    delete b1;
  }
};

inline fixture_pair make_feedback_pair() {
  fixture_pair p;
  p.b0 = new model_builder({"q"}, {"d"}, {"a", "y"}, {"x"}, {"t"});
  model_builder& b0 = *p.b0;
  b0.define("d", b0.m->Bdd_or(b0.var("y"), b0.var("t")));
  b0.define("x", b0.var("q"));
  b0.define("t", b0.m->Bdd_and(b0.var("a"), b0.var("q")));
  p.first = b0.build({0}, b0.m->Bdd_one(), b0.m->Bdd_zero());
  p.b1 = new model_builder({"r"}, {"e"}, {"x"}, {"y", "z"}, {});
  model_builder& b1 = *p.b1;
  b1.define("e", b1.m->Bdd_or(b1.var("r"), b1.var("x")));
  b1.define("y", b1.var("r"));
  b1.define("z", b1.m->Bdd_not(b1.var("r")));
  p.second = b1.build({1}, b1.m->Bdd_one(), b1.m->Bdd_zero());
  return p;
}

// The merged machine of that pair, written under `model`.
inline std::string feedback_pair_merged_blif(const std::string& model) {
  std::string text = read_file(std::string(FSMFUSE_SOURCE_DIR) + "/tests/automaton/data/f1_f2.blif");
  const std::string first_line = ".model f1_f2\n";
  return ".model " + model + "\n" + text.substr(first_line.size());
}

#endif
