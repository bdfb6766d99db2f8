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
  // of them must exist when the ledger is made. `block_shift` sets the
  // counting blocks to 2^block_shift indexes and equations; 0 chooses them
  // from nb_vars (tests pass small blocks to cross many of them).
  explicit bdd_comparison_ledger(int nb_vars, int block_shift = 0);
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

  // Bytes held, for measurements.
  std::size_t memory_bytes() const;

 private:
  // The rank of a variable among the equations present at an earlier moment
  // is a count of the equations with time < t and index < x. Equations only
  // arrive, in time order, so the counts are kept in square blocks: every
  // 2^shift_ equations a row of prefix counts by index block is saved, and
  // each index block lists its equations' times in time order. A count is
  // one saved entry plus two scans of at most one block each. Choosing the
  // block near the square root of nb_vars keeps the rows within about one
  // int per variable, where a versioned tree costs a path of nodes per
  // equation.
  int size_;    // indexes are [0, size_)
  int shift_;   // log2 of the block length
  int blocks_;  // index blocks: ceil(size_ / 2^shift_)
  std::vector<int> order_;    // variable indexes in the order their equations came
  std::vector<int> time_of_;  // by variable index: position in order_, or -1
  // By index block, in time order: when each equation of the block came,
  // and its index, in two arrays so that counting over a block's indexes
  // runs several at a time.
  std::vector<std::vector<int>> arrival_times_;
  std::vector<std::vector<int>> arrival_indexes_;
  std::vector<int> block_count_;  // by index block: its equations so far
  std::vector<int> rows_;  // row r (blocks_+1 ints): equations with time < r*2^shift_
                           // and index block < b, for each b
  long long count_below(int time, int index) const;
  // The same count for the present moment (a batch is always recorded
  // then), from a Fenwick tree over the indexes: a few steps instead of the
  // scans of up to two blocks.
  std::vector<int> present_;  // Fenwick tree: present_[i] sums a range ending at index i-1
  long long count_present_below(int index) const;

  struct batch {
    long long base_id;
    int version;         // equations present at the batch
    int existing_begin;  // its positions in existing_ run up to the next batch's
  };
  std::vector<batch> batches_;
  std::vector<long long> existing_;  // positions whose node already existed, batch by batch
  std::vector<int> batch_of_;        // by variable index: its batch, or -1

  // Comparison-shaped real nodes, listed under both of their variables.
  struct real_node { int partner; int upper; shape s; };
  std::unordered_map<int, std::vector<real_node>> real_nodes_;

  static int offset(shape s, bool earlier_is_upper);
};

#endif
