// Small helpers shared by the BDD tests.
#ifndef FSMFUSE_TESTS_BDD_TEST_SUPPORT_H
#define FSMFUSE_TESTS_BDD_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "bdd_fixture.h"
#include "bddpp.h"

// Value of f under an assignment given as one bit per variable index.
inline bool eval_bdd(const bdd& f, std::uint64_t bits) {
  int link = f.link_type();
  const bdd_node* n = f.node();
  while (n->var_id >= 0) {
    int index = f.manager_ptr->index_of_id[n->var_id];
    if ((bits >> index) & 1u) {
      n = n->then_node;
    } else {
      link *= n->else_link;
      n = n->else_node;
    }
  }
  return link == 1;
}

// Truth table of f over the first `vars` variables, bit m = value at m.
inline std::vector<bool> truth_table(const bdd& f, int vars) {
  std::vector<bool> table(std::size_t(1) << vars);
  for (std::uint64_t m = 0; m < table.size(); ++m) table[m] = eval_bdd(f, m);
  return table;
}

#endif
