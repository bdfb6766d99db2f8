// Managers with named variables, shared by the tests of the BDD package,
// its covers and its printers.
#ifndef FSMFUSE_TESTS_BDD_FIXTURE_H
#define FSMFUSE_TESTS_BDD_FIXTURE_H

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "bddpp.h"

// Appends `count` variables named prefix0, prefix1, ... to `m`.
inline std::vector<bdd> make_vars(bddpp_manager& m, int count, const std::string& prefix = "x") {
  std::vector<bdd> vars;
  for (int i = 0; i < count; ++i) vars.push_back(m.New_var_last(prefix + std::to_string(i)));
  return vars;
}

// A manager with the variables named in `names`, at indexes 0, 1, ... (the
// first variable's node is node 2).
struct small_manager {
  bddpp_manager m;
  std::vector<bdd> v;
  explicit small_manager(const std::vector<std::string>& names) {
    for (const auto& n : names) v.push_back(m.New_var_last(n));
  }
  bdd neg(int i) { return m.Bdd_not(v[i]); }
  bdd conj(const bdd& f, const bdd& g) { return m.Bdd_and(f, g); }
  bdd disj(const bdd& f, const bdd& g) { return m.Bdd_or(f, g); }

  // Products written as "ab'" with a prime for negation, the way covers are
  // usually written by hand.
  std::string text(const std::list<bdd>& cover) {
    std::string s;
    for (const bdd& p : cover) {
      if (!s.empty()) s += " + ";
      s += m.Print_product_to_String_pref_suff("", "", "'", p, "", "");
    }
    return s;
  }
  std::string sop(const bdd& f, int level) {
    std::list<bdd> cover;
    m.Bdd_sop(f, cover, level);
    return text(cover);
  }

  // The function of the first `n` variables whose value at assignment m is
  // bit m of `truth` (variable i takes bit i of m). Built from minterms so
  // that it does not depend on the cover code under test.
  bdd from_truth_table(unsigned long long truth, int n) {
    bdd f = m.Bdd_zero();
    for (unsigned mt = 0; mt < (1u << n); ++mt) {
      if (!((truth >> mt) & 1)) continue;
      bdd cube = m.Bdd_one();
      for (int i = 0; i < n; ++i) cube = conj(cube, ((mt >> i) & 1) ? v[i] : neg(i));
      f = disj(f, cube);
    }
    return f;
  }
};

// The fixture of the tests of operations and queries: a fresh manager with
// the variables a, b and c (nodes 2, 3 and 4), so that node ids can be pinned.
struct abc_manager_test : ::testing::Test, small_manager {
  abc_manager_test() : small_manager({"a", "b", "c"}) {}
  const bdd& a = v[0];
  const bdd& b = v[1];
  const bdd& c = v[2];
  bdd And(const bdd& f, const bdd& g) { return m.Bdd_and(f, g); }
  bdd Or(const bdd& f, const bdd& g) { return m.Bdd_or(f, g); }
  bdd Not(const bdd& f) { return m.Bdd_not(f); }
};

#endif
