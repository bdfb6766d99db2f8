// Scratch tables of the network's memoised dependency walks (private to
// src/network).
#ifndef FSMFUSE_NETWORK_NETWORK_MEMO_H
#define FSMFUSE_NETWORK_NETWORK_MEMO_H

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "Bddexpression.h"

// Results are valid for one epoch: an entry counts only when its stamp
// equals the current epoch, so forgetting everything costs one increment
// instead of clearing the tables. The upward lengths are also dropped one
// by one (stamp 0) when the network changes below them.
struct Bddexpressionwood::walk_memo {
  // Chain lengths count steps through distinct equations, so they stay
  // below the number of variables (under 2^29) and fit 32 bits; `unbounded`
  // (a signal cycle is reachable) is kept as the largest 32-bit value. The
  // stamps are 32 bits too: when an epoch comes round to 0 its stamps are
  // cleared once. A composite holds one entry per signal in each table.
  static constexpr long unbounded = LONG_MAX;
  static constexpr std::int32_t stored_unbounded = INT32_MAX;
  static std::int32_t store_length(long length) {
    return length == unbounded ? stored_unbounded : static_cast<std::int32_t>(length);
  }
  static long load_length(std::int32_t stored) {
    return stored == stored_unbounded ? unbounded : stored;
  }

  // Upward walk: longest chain (in dependency steps) and heaviest chain
  // weight from each equation. The heaviest weights only give the walks'
  // results, which setBddExp drops; weights written directly are seen by
  // the next up_critical_path, which starts a new epoch.
  std::uint32_t up_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint32_t> up_stamp;
  std::vector<char> up_done;
  std::vector<std::int32_t> up_length;
  std::vector<long> up_heavy;  // empty until `weighed`

  // Whether the heaviest weights are kept (both directions). A network
  // whose only walks are setBddExp's (a composite: one entry per signal)
  // never reads them, so they are kept from the first walk called from
  // outside on. Each such walk starts an epoch of its own direction, so
  // every weight it reads was computed while they were kept; the entries
  // computed before hold lengths only, and their weights are read by
  // setBddExp's walks alone, whose results are dropped.
  bool weighed = false;

  // Upward walk: whether the substitution step would change nothing
  // anywhere below an equation, for the network as it stands in
  // `quiet_epoch`.
  std::uint32_t quiet_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint32_t> quiet_stamp;
  std::vector<char> quiet;

  // Downward walk: same as the upward lengths, along the users; dropped one
  // by one when a users list changes below them.
  std::uint32_t down_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint32_t> down_stamp;
  std::vector<char> down_done;
  std::vector<std::int32_t> down_length;
  std::vector<long> down_heavy;  // empty until `weighed`

  void fit(std::size_t n) {
    if (up_stamp.size() >= n) return;
    up_stamp.resize(n, 0);
    up_done.resize(n, 0);
    up_length.resize(n, 0);
    if (weighed) up_heavy.resize(n, 0);
    quiet_stamp.resize(n, 0);
    quiet.resize(n, 0);
    down_stamp.resize(n, 0);
    down_done.resize(n, 0);
    down_length.resize(n, 0);
    if (weighed) down_heavy.resize(n, 0);
  }

  // Keeps the heaviest weights from now on.
  void weigh() {
    if (weighed) return;
    weighed = true;
    up_heavy.assign(up_stamp.size(), 0);
    down_heavy.assign(down_stamp.size(), 0);
  }
  // The heaviest weight of an entry: 0 while they are not kept.
  static long heavy_at(const std::vector<long>& heavies, long index) {
    return heavies.empty() ? 0 : heavies[static_cast<std::size_t>(index)];
  }

  // Starts a new epoch of one table: what it holds no longer counts.
  static void next_epoch(std::uint32_t& epoch, std::vector<std::uint32_t>& stamps) {
    if (++epoch != 0) return;
    std::fill(stamps.begin(), stamps.end(), 0);
    epoch = 1;
  }

  // The network changed in a way the users lists cannot follow: nothing
  // computed so far holds.
  void forget() {
    next_epoch(up_epoch, up_stamp);
    next_epoch(quiet_epoch, quiet_stamp);
    next_epoch(down_epoch, down_stamp);
  }
};

#endif
