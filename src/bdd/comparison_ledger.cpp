#include "comparison_ledger.h"

#include <algorithm>

bdd_comparison_ledger::bdd_comparison_ledger(int nb_vars)
    : size_(std::max(1, nb_vars)),
      batch_of_(static_cast<std::size_t>(std::max(1, nb_vars)), -1),
      time_of_(static_cast<std::size_t>(std::max(1, nb_vars)), -1) {
  tree_.push_back({0, 0, 0});  // node 0: the empty tree, its own children
  roots_.push_back(0);
}

bool bdd_comparison_ledger::has_equation(int index) const {
  return index >= 0 && index < size_ && time_of_[index] >= 0;
}

int bdd_comparison_ledger::insert(int root, int lo, int hi, int index) {
  // Iterative path copy: one new node per level.
  int fresh_root = static_cast<int>(tree_.size());
  tree_node copy = tree_[root];
  tree_.push_back(copy);
  int cur = fresh_root;
  while (true) {
    tree_[cur].count += 1;
    if (hi - lo == 1) break;
    int mid = lo + (hi - lo) / 2;
    int child_old;
    bool right = index >= mid;
    child_old = right ? tree_[cur].right : tree_[cur].left;
    int child_new = static_cast<int>(tree_.size());
    tree_node child_copy = tree_[child_old];
    tree_.push_back(child_copy);
    if (right) {
      tree_[cur].right = child_new;
      lo = mid;
    } else {
      tree_[cur].left = child_new;
      hi = mid;
    }
    cur = child_new;
  }
  return fresh_root;
}

int bdd_comparison_ledger::count_below(int root, int index) const {
  int lo = 0, hi = size_, cur = root, total = 0;
  while (cur != 0 && hi - lo > 1 && index > lo) {
    int mid = lo + (hi - lo) / 2;
    if (index >= mid) {
      total += tree_[tree_[cur].left].count;
      cur = tree_[cur].right;
      lo = mid;
    } else {
      cur = tree_[cur].left;
      hi = mid;
    }
  }
  // A leaf reached with index > lo lies wholly below index.
  if (cur != 0 && hi - lo == 1 && index > lo) total += tree_[cur].count;
  return total;
}

int bdd_comparison_ledger::offset(shape s, bool earlier_is_upper) {
  if (s == upper_both_lower) return 2;
  if (earlier_is_upper) return s == upper_then_lower ? 0 : 1;
  return s == upper_else_lower ? 0 : 1;
}

void bdd_comparison_ledger::note_real_node(shape s, int upper, int lower) {
  real_nodes_[upper].push_back({lower, upper, s});
  real_nodes_[lower].push_back({upper, upper, s});
}

long long bdd_comparison_ledger::record_batch(int index, long long base_id) {
  batch b;
  b.base_id = base_id;
  b.version = static_cast<int>(order_.size());
  auto found = real_nodes_.find(index);
  if (found != real_nodes_.end()) {
    for (const real_node& n : found->second) {
      if (!has_equation(n.partner)) continue;
      long long rank = count_below(roots_[b.version], n.partner);
      bool earlier_is_upper = n.upper == n.partner;
      b.existing.push_back(3 * rank + offset(n.s, earlier_is_upper));
    }
    std::sort(b.existing.begin(), b.existing.end());
  }
  long long created = 3LL * b.version - static_cast<long long>(b.existing.size());
  batch_of_[index] = static_cast<int>(batches_.size());
  batches_.push_back(std::move(b));
  return created;
}

void bdd_comparison_ledger::add_equation(int index) {
  time_of_[index] = static_cast<int>(order_.size());
  order_.push_back(index);
  roots_.push_back(insert(roots_.back(), 0, size_, index));
}

long long bdd_comparison_ledger::reserved_id(shape s, int upper, int lower) const {
  if (!has_equation(upper) || !has_equation(lower)) return -1;
  // The pair was compared in the batch of whichever equation came later.
  bool upper_later = time_of_[upper] > time_of_[lower];
  int later = upper_later ? upper : lower;
  int earlier = upper_later ? lower : upper;
  int which = batch_of_[later];
  if (which < 0) return -1;
  const batch& b = batches_[which];
  long long rank = count_below(roots_[b.version], earlier);
  long long pos = 3 * rank + offset(s, earlier == upper);
  auto skipped = std::lower_bound(b.existing.begin(), b.existing.end(), pos);
  if (skipped != b.existing.end() && *skipped == pos) return -1;  // it was real all along
  return b.base_id + pos - (skipped - b.existing.begin());
}
