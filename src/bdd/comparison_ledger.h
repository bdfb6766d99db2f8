// Numbering the nodes of literal comparisons without building them.
//
// When machines are composed, every new equation's variable is compared for
// equivalence with the variable of every equation made before it. Comparing
// two different positive literals builds their exclusive or: up to three
// nodes over the pair {x, y} (x the upper variable in the order):
//
//   upper_then_lower    x ? y : 1        (then y, else the terminal, else link +1)
//   upper_else_lower    x ? 1 : NOT y    (then the terminal, else y, else link -1)
//   upper_both_lower    x ? y : NOT y    (then y, else y, else link -1)
//
// No equation uses them, yet their node_ids number every later node, so they
// cannot be skipped. On n equations they are about 1.5 n^2 nodes. The ledger
// instead records, for each batch of comparisons (one per new equation), the
// node_id the first would have taken and which of the batch's nodes already
// existed; the counter advances by what the batch would have created. A
// comparison node that a later operation asks for is then built on demand
// with exactly the node_id it would have had (`reserved_id`).
//
// A batch compares the new variable v with the equations present, in
// increasing order of their variable's index; the pair with the equation of
// rank r holds positions 3r, 3r+1, 3r+2. With u the earlier variable, the
// literal comparison creates upper_then_lower, upper_else_lower,
// upper_both_lower when u is above v, and upper_else_lower, upper_then_lower,
// upper_both_lower when u is below.
#ifndef FSMFUSE_BDD_COMPARISON_LEDGER_H
#define FSMFUSE_BDD_COMPARISON_LEDGER_H

#include <cstdint>
#include <unordered_map>
#include <vector>

class bdd_comparison_ledger {
 public:
  enum shape : int { upper_then_lower = 0, upper_else_lower = 1, upper_both_lower = 2 };

  // Variables are indexes 0 .. nb_vars-1 (in this system index == id); all
  // of them must exist when the ledger is made.
  explicit bdd_comparison_ledger(int nb_vars);
  int nb_vars() const { return size_; }

  // True when variable `index` defines an equation recorded here.
  bool has_equation(int index) const;
  long long equation_count() const { return static_cast<long long>(order_.size()); }

  // A real node of a comparison shape was created by an ordinary operation.
  void note_real_node(shape s, int upper, int lower);

  // The batch for a new equation of variable `index` (which has none yet):
  // returns how many nodes the literal comparisons would create, numbered
  // from `base_id` on. The caller advances its node counter by that much.
  long long record_batch(int index, long long base_id);
  // Enters the equation of variable `index`, after its batch.
  void add_equation(int index);

  // The node_id reserved for the comparison node `s` over (upper, lower), or
  // -1 when no batch ever numbered it (it must then be created as usual).
  long long reserved_id(shape s, int upper, int lower) const;

 private:
  // Persistent counting tree over variable indexes: version t counts the
  // first t equations, so the rank of a variable among the equations present
  // at any earlier moment is one query.
  struct tree_node { int left, right, count; };
  std::vector<tree_node> tree_;
  std::vector<int> roots_;  // roots_[t]: the tree of the first t equations
  int size_;                // the tree's leaf range is [0, size_)
  int insert(int root, int lo, int hi, int index);
  int count_below(int root, int index) const;

  struct batch {
    long long base_id;
    int version;                          // equations present at the batch
    std::vector<long long> existing;      // positions whose node already existed
  };
  std::vector<batch> batches_;
  std::vector<int> batch_of_;  // by variable index: its batch, or -1
  std::vector<int> order_;     // variable indexes in the order their equations came
  std::vector<int> time_of_;   // by variable index: position in order_, or -1

  // Comparison-shaped real nodes, listed under both of their variables.
  struct real_node { int partner; int upper; shape s; };
  std::unordered_map<int, std::vector<real_node>> real_nodes_;

  static int offset(shape s, bool earlier_is_upper);
};

#endif
