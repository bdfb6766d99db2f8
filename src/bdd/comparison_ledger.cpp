#include "comparison_ledger.h"

#include <algorithm>

namespace {
// Blocks of about sqrt(nb_vars), at least 256: the saved rows then hold
// about (nb_vars / block)^2 <= nb_vars ints, and a count scans at most two
// blocks.
int choose_shift(int nb_vars) {
  int shift = 8;
  while (shift < 30 && (1LL << (2 * shift)) < static_cast<long long>(nb_vars)) ++shift;
  return shift;
}
}  // namespace

bdd_comparison_ledger::bdd_comparison_ledger(int nb_vars, int block_shift)
    : size_(std::max(1, nb_vars)),
      shift_(block_shift > 0 ? block_shift : choose_shift(std::max(1, nb_vars))),
      blocks_(static_cast<int>((static_cast<long long>(size_) + (1LL << shift_) - 1) >> shift_)),
      time_of_(static_cast<std::size_t>(size_), -1),
      arrival_times_(static_cast<std::size_t>(blocks_)),
      arrival_indexes_(static_cast<std::size_t>(blocks_)),
      block_count_(static_cast<std::size_t>(blocks_), 0),
      rows_(static_cast<std::size_t>(blocks_) + 1, 0),
      present_(static_cast<std::size_t>(size_) + 1, 0),
      batch_of_(static_cast<std::size_t>(size_), -1) {
  // At most one equation, hence one batch, per variable: reserved at once,
  // the lists never move nor outgrow what they hold (pages of the room not
  // yet used are not touched).
  order_.reserve(static_cast<std::size_t>(size_));
  batches_.reserve(static_cast<std::size_t>(size_));
}

bool bdd_comparison_ledger::has_equation(int index) const {
  return index >= 0 && index < size_ && time_of_[index] >= 0;
}

long long bdd_comparison_ledger::count_below(int time, int index) const {
  if (index <= 0 || time <= 0) return 0;
  if (index > size_) index = size_;
  const int block = index >> shift_;
  const int block_start = block << shift_;
  const int row = time >> shift_;
  // Equations before the row's time in the blocks wholly below `index`...
  long long total = rows_[static_cast<std::size_t>(row) * (blocks_ + 1) + block];
  // ... those that came after it, in the same blocks ...
  for (int t = row << shift_; t < time; ++t) total += order_[t] < block_start;
  // ... and those of `index`'s own block below it, whenever they came.
  if (block < blocks_) {
    const std::vector<int>& times = arrival_times_[block];
    const int* indexes = arrival_indexes_[block].data();
    const std::size_t came = static_cast<std::size_t>(
        std::lower_bound(times.begin(), times.end(), time) - times.begin());
    int below = 0;  // a branch-free count, which the compiler vectorises
    for (std::size_t k = 0; k < came; ++k) below += indexes[k] < index;
    total += below;
  }
  return total;
}

long long bdd_comparison_ledger::count_present_below(int index) const {
  if (index > size_) index = size_;
  long long total = 0;
  for (int i = index; i > 0; i -= i & -i) total += present_[static_cast<std::size_t>(i)];
  return total;
}

int bdd_comparison_ledger::offset(shape s, bool earlier_is_upper) {
  if (s == upper_both_lower) return 2;
  if (earlier_is_upper) return s == upper_then_lower ? 0 : 1;
  return s == upper_else_lower ? 0 : 1;
}

void bdd_comparison_ledger::note_real_node(shape s, int upper, int lower) {
  // Only a variable's own batch reads its list, so a variable whose batch
  // is recorded already needs none.
  if (batch_of_[upper] < 0) real_nodes_[upper].push_back({lower, upper, s});
  if (batch_of_[lower] < 0) real_nodes_[lower].push_back({upper, upper, s});
}

long long bdd_comparison_ledger::record_batch(int index, long long base_id) {
  batch b;
  b.base_id = base_id;
  b.version = static_cast<int>(order_.size());
  b.existing_begin = static_cast<int>(existing_.size());
  auto found = real_nodes_.find(index);
  if (found != real_nodes_.end()) {
    for (const real_node& n : found->second) {
      if (!has_equation(n.partner)) continue;
      long long rank = count_present_below(n.partner);
      bool earlier_is_upper = n.upper == n.partner;
      existing_.push_back(3 * rank + offset(n.s, earlier_is_upper));
    }
    std::sort(existing_.begin() + b.existing_begin, existing_.end());
    real_nodes_.erase(found);  // read by this batch only
  }
  long long skipped = static_cast<long long>(existing_.size()) - b.existing_begin;
  long long created = 3LL * b.version - skipped;
  batch_of_[index] = static_cast<int>(batches_.size());
  batches_.push_back(b);
  return created;
}

void bdd_comparison_ledger::add_equation(int index) {
  const int time = static_cast<int>(order_.size());
  time_of_[index] = time;
  order_.push_back(index);
  const int block = index >> shift_;
  arrival_times_[block].push_back(time);
  arrival_indexes_[block].push_back(index);
  ++block_count_[block];
  for (int i = index + 1; i <= size_; i += i & -i) ++present_[static_cast<std::size_t>(i)];
  if (((time + 1) & ((1 << shift_) - 1)) == 0) {
    // A row for the time just reached: prefix counts over the blocks.
    const std::size_t at = rows_.size();
    rows_.resize(at + blocks_ + 1);
    int sum = 0;
    for (int b = 0; b < blocks_; ++b) {
      rows_[at + b] = sum;
      sum += block_count_[b];
    }
    rows_[at + blocks_] = sum;
  }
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
  long long rank = count_below(b.version, earlier);
  long long pos = 3 * rank + offset(s, earlier == upper);
  auto first = existing_.begin() + b.existing_begin;
  auto last = static_cast<std::size_t>(which) + 1 < batches_.size()
                  ? existing_.begin() + batches_[which + 1].existing_begin
                  : existing_.end();
  auto skipped = std::lower_bound(first, last, pos);
  if (skipped != last && *skipped == pos) return -1;  // it was real all along
  // Added in this order, the sum never passes the batch's last number.
  return b.base_id + (pos - (skipped - first));
}

std::size_t bdd_comparison_ledger::memory_bytes() const {
  std::size_t bytes = sizeof(*this);
  bytes += (order_.capacity() + time_of_.capacity() + block_count_.capacity() +
            rows_.capacity() + batch_of_.capacity() + present_.capacity()) *
           sizeof(int);
  for (const auto* lists : {&arrival_times_, &arrival_indexes_})
    for (const auto& list : *lists) bytes += sizeof(list) + list.capacity() * sizeof(int);
  bytes += batches_.capacity() * sizeof(batch) + existing_.capacity() * sizeof(long long);
  for (const auto& entry : real_nodes_)
    bytes += sizeof(entry) + 16 + entry.second.capacity() * sizeof(real_node);
  return bytes;
}
