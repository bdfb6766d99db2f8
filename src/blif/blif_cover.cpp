// Conversion of a `.names` cover into an equation of the network.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <iostream>
#include <vector>

#include "fatal.h"
#include "parse_blif.h"

class_equation_blif::class_equation_blif() {}

class_equation_blif::class_equation_blif(const class_equation_blif& other)
    : variables(other.variables), rows(other.rows) {}

class_equation_blif::~class_equation_blif() {
  variables.clear();
  rows.clear();
}

void class_equation_blif::add_vars(std::list<std::string>& names) {
  if (&names != &variables) variables = names;
}

void class_equation_blif::add_pla(std::list<std::list<int>>& pla) {
  if (&pla != &rows) rows = pla;
}

std::list<std::string> class_equation_blif::my_vars() { return variables; }

// A row is off-set when its output column holds 0; rows that stop before the
// output column count as on-set. Rows longer than the names are left to the
// conversion, which stops the run on them.
bool class_equation_blif::mixes_on_and_off_set() const {
  const std::size_t n = variables.size();
  bool off = false;
  bool on = false;
  for (const auto& row : rows) {
    if (row.size() > n) continue;
    bool row_off = row.size() == n && n > 0 && row.back() == 0;
    (row_off ? off : on) = true;
  }
  return off && on;
}

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* network) {
  // Each column's literal, looked up once per cover rather than per row.
  std::vector<bdd> literal;
  literal.reserve(variables.size());
  for (const auto& name : variables) literal.push_back(network->manager->Bdd_var_by_name(name));
  return bddexpression_convert(network, literal);
}

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* network,
                                                          const std::vector<bdd>& literal) {
  bddpp_manager* manager = network->manager;
  const std::size_t n = variables.size();
  const std::string& output = variables.back();

  bdd v = literal[n - 1];
  bdd f = manager->Bdd_zero();
  bool all_off_set = !rows.empty();
  // The row's literals, paired with their variable index.
  std::vector<std::pair<long, bdd>> product;
  for (const auto& row : rows) {
    bool off_set = false;
    std::size_t i = 0;
    product.clear();
    for (auto it = row.begin(); it != row.end();) {
      int x = *it;
      if (i + 1 < n) {
        if (x == 0 || x == 1) {
          const bdd& l = literal[i];
          product.emplace_back(manager->Index_var_by_bdd(l), x == 0 ? manager->Bdd_not(l) : l);
        }
      } else if (x == 0) {
        off_set = true;
      }
      if (++it != row.end() && ++i == n) {
        std::cerr << "error in blif definition about " << output << " variable" << '\n';
        fatal_exit(1);
      }
    }
    // A product is built from its lowest variable up: each literal then adds
    // one node on top. Taken in column order, every literal that sits below
    // the product so far rebuilds all of it, and a row of k literals costs
    // k*k/2 nodes (a 200,000-input row could not be read at all). The product
    // itself is the same either way.
    std::stable_sort(product.begin(), product.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    bdd p = manager->Bdd_one();
    for (const auto& entry : product) p = manager->Bdd_and(p, entry.second);
    f = manager->Bdd_or(f, p);
    if (!off_set) all_off_set = false;
  }
  bdd function = all_off_set ? manager->Bdd_not(f) : f;
  return new Bddexpression(output, network, v, function, 0, 0);
}
