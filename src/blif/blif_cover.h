// Covers of `.names` lines turned into equations of a network.
#ifndef FSMFUSE_BLIF_BLIF_COVER_H
#define FSMFUSE_BLIF_BLIF_COVER_H

#include <cstddef>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Bddexpression.h"
#include "bddpp.h"

// One `.names` cover: its names (the last is the output) and its rows, each
// value 0 ("0"), 1 ("1") or 2 ("-").
class class_equation_blif {
 public:
  std::list<std::string> variables;
  std::list<std::list<int>> rows;

  class_equation_blif();
  class_equation_blif(const class_equation_blif& other);
  class_equation_blif& operator=(const class_equation_blif& other) = default;
  ~class_equation_blif();

  void add_vars(std::list<std::string>& names);
  void add_pla(std::list<std::list<int>>& pla);
  std::list<std::string> my_vars();

  // True when some row has the output value 0 (off-set) and another row
  // does not (on-set: output 1 or "-", or no output value).
  bool mixes_on_and_off_set() const;

  // Defines the output's variable in `network` by the cover's function and
  // returns the new equation. A row with more values than there are names
  // ends the process with status 1.
  Bddexpression* bddexpression_convert(Bddexpressionwood* network);
  // The same with the literal of each name already looked up (entry i for
  // name i, as the manager's Bdd_var_by_name gives it).
  Bddexpression* bddexpression_convert(Bddexpressionwood* network, const std::vector<bdd>& literals);
};

// The conversion itself, on a cover held flat: one literal per name (the
// output last) with its variable index, and the rows back to back in
// `values`, row r starting at row_starts[r]. `product` is room for the
// literals of one row, its storage kept by the caller from cover to cover;
// it is left empty.
Bddexpression* blif_convert_cover(Bddexpressionwood* network, const std::string& output,
                                  const std::vector<bdd>& literal, const std::vector<long>& index,
                                  const std::vector<signed char>& values,
                                  const std::vector<std::size_t>& row_starts,
                                  std::vector<std::pair<long, bdd>>& product);
// True when some row of such a cover over `n` names is off-set (output 0)
// and another one is not.
bool blif_cover_mixes_on_and_off_set(std::size_t n, const std::vector<signed char>& values,
                                     const std::vector<std::size_t>& row_starts);

#endif
