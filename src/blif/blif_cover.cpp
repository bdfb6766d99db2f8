// Conversion of a `.names` cover into an equation of the network.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <iostream>
#include <vector>

#include "diagnostics.h"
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

namespace {

// The rows of the lists, back to back, as the flat conversion takes them.
void flatten(const std::list<std::list<int>>& rows, std::vector<signed char>& values,
             std::vector<std::size_t>& row_starts) {
  for (const auto& row : rows) {
    row_starts.push_back(values.size());
    for (int x : row) values.push_back(static_cast<signed char>(x));
  }
}

// Where row r of a flat cover ends.
std::size_t row_end(std::size_t r, const std::vector<signed char>& values,
                    const std::vector<std::size_t>& row_starts) {
  return r + 1 < row_starts.size() ? row_starts[r + 1] : values.size();
}

}  // namespace

bool blif_cover_mixes_on_and_off_set(std::size_t n, const std::vector<signed char>& values,
                                     const std::vector<std::size_t>& row_starts) {
  bool off = false;
  bool on = false;
  for (std::size_t r = 0; r < row_starts.size(); ++r) {
    const std::size_t begin = row_starts[r];
    const std::size_t end = row_end(r, values, row_starts);
    const std::size_t length = end - begin;
    if (length > n) continue;
    bool row_off = length == n && n > 0 && values[end - 1] == 0;
    (row_off ? off : on) = true;
  }
  return off && on;
}

// A row is off-set when its output column holds 0; rows that stop before the
// output column count as on-set. Rows longer than the names are left to the
// conversion, which stops the run on them.
bool class_equation_blif::mixes_on_and_off_set() const {
  std::vector<signed char> values;
  std::vector<std::size_t> row_starts;
  flatten(rows, values, row_starts);
  return blif_cover_mixes_on_and_off_set(variables.size(), values, row_starts);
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
  std::vector<long> index;
  index.reserve(literal.size());
  for (const bdd& l : literal) index.push_back(network->manager->Index_var_by_bdd(l));
  std::vector<signed char> values;
  std::vector<std::size_t> row_starts;
  flatten(rows, values, row_starts);
  std::vector<std::pair<long, bdd>> product;
  return blif_convert_cover(network, variables.back(), literal, index, values, row_starts,
                            product);
}

Bddexpression* blif_convert_cover(Bddexpressionwood* network, const std::string& output,
                                  const std::vector<bdd>& literal, const std::vector<long>& index,
                                  const std::vector<signed char>& values,
                                  const std::vector<std::size_t>& row_starts,
                                  std::vector<std::pair<long, bdd>>& product) {
  bddpp_manager* manager = network->manager;
  const std::size_t n = literal.size();

  bdd v = literal[n - 1];
  bdd f = manager->Bdd_zero();
  bool all_off_set = !row_starts.empty();
  // The row's literals, paired with their variable index; the storage is
  // the caller's, the handles are released before returning.
  struct release_product {
    std::vector<std::pair<long, bdd>>& product;
    ~release_product() { product.clear(); }
  } release{product};  // also when a fatal error is turned into an exception
  for (std::size_t r = 0; r < row_starts.size(); ++r) {
    const std::size_t begin = row_starts[r];
    const std::size_t end = row_end(r, values, row_starts);
    if (end - begin > n) {
      diagnostics() << "error in blif definition about " << output << " variable" << '\n';
      fatal_exit(1);
    }
    bool off_set = false;
    product.clear();
    for (std::size_t i = 0; i < end - begin; ++i) {
      const int x = values[begin + i];
      if (i + 1 < n) {
        if (x == 0 || x == 1)
          product.emplace_back(index[i], x == 0 ? manager->Bdd_not(literal[i]) : literal[i]);
      } else if (x == 0) {
        off_set = true;
      }
    }
    // A product is built from its lowest variable up: each literal then adds
    // one node on top. Taken in column order, every literal that sits below
    // the product so far rebuilds all of it, and a row of k literals costs
    // k*k/2 nodes (a 200,000-input row could not be read at all). The product
    // itself is the same either way.
    // Rows are short: an insertion sort (stable, as the order of equal
    // variables is kept) needs no buffer of its own, which the library's
    // stable sort allocates for every row.
    const auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (product.size() <= 32) {
      for (std::size_t i = 1; i < product.size(); ++i)
        for (std::size_t j = i; j > 0 && higher(product[j], product[j - 1]); --j)
          std::swap(product[j], product[j - 1]);
    } else {
      std::stable_sort(product.begin(), product.end(), higher);
    }
    bdd p = manager->Bdd_one();
    for (const auto& entry : product) p = manager->Bdd_and(p, entry.second);
    f = manager->Bdd_or(f, p);
    if (!off_set) all_off_set = false;
  }
  bdd function = all_off_set ? manager->Bdd_not(f) : f;
  return new Bddexpression(output, network, v, function, 0, 0);
}
