// A small network over named variables, for the network tests.
#ifndef FSMFUSE_TESTS_NETWORK_FIXTURE_H
#define FSMFUSE_TESTS_NETWORK_FIXTURE_H

#include <string>
#include <vector>

#include "Bddexpression.h"
#include "bddpp.h"

struct small_net {
  bddpp_manager* m;
  Bddexpressionwood* w;  // owns m

  explicit small_net(const std::vector<std::string>& names) : m(new bddpp_manager) {
    for (const auto& n : names) m->New_var_last(n);
    w = new Bddexpressionwood(m);
  }
  ~small_net() { delete w; }
  small_net(const small_net&) = delete;
  small_net& operator=(const small_net&) = delete;

  bdd v(const std::string& name) { return m->Bdd_var_by_name(name); }
  long at(const std::string& name) { return m->Index_var_by_name(name); }
  bdd AND(const bdd& f, const bdd& g) { return m->Bdd_and(f, g); }
  bdd OR(const bdd& f, const bdd& g) { return m->Bdd_or(f, g); }
  bdd NOT(const bdd& f) { return m->Bdd_not(f); }
  // y = f, entered into the network (which owns the equation).
  Bddexpression* eq(const std::string& y, const bdd& f, long early = 0, long late = 0) {
    return new Bddexpression(y, w, v(y), f, early, late);
  }
};

#endif
