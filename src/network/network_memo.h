// Scratch tables of the network's memoised dependency walks (private to
// src/network).
#ifndef FSMFUSE_NETWORK_NETWORK_MEMO_H
#define FSMFUSE_NETWORK_NETWORK_MEMO_H

#include <climits>
#include <cstdint>
#include <vector>

#include "Bddexpression.h"

// Results are valid for one epoch: an entry counts only when its stamp
// equals the current epoch, so forgetting everything costs one increment
// instead of clearing the tables. The upward lengths are also dropped one
// by one (stamp 0) when the network changes below them.
struct Bddexpressionwood::walk_memo {
  static constexpr long unbounded = LONG_MAX;  // a signal cycle is reachable

  // Upward walk: longest chain (in dependency steps) and heaviest chain
  // weight from each equation. The heaviest weights only give the walks'
  // results, which setBddExp drops; weights written directly are seen by
  // the next up_critical_path, which starts a new epoch.
  std::uint64_t up_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint64_t> up_stamp;
  std::vector<char> up_done;
  std::vector<long> up_length;
  std::vector<long> up_heavy;

  // Upward walk: whether the substitution step would change nothing
  // anywhere below an equation, for the network as it stands in
  // `quiet_epoch`.
  std::uint64_t quiet_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint64_t> quiet_stamp;
  std::vector<char> quiet;

  // Downward walk: same as the upward lengths, along the users; dropped one
  // by one when a users list changes below them.
  std::uint64_t down_epoch = 1;  // stamps start at 0: nothing valid yet
  std::vector<std::uint64_t> down_stamp;
  std::vector<char> down_done;
  std::vector<long> down_length;
  std::vector<long> down_heavy;

  void fit(std::size_t n) {
    if (up_stamp.size() >= n) return;
    up_stamp.resize(n, 0);
    up_done.resize(n, 0);
    up_length.resize(n, 0);
    up_heavy.resize(n, 0);
    quiet_stamp.resize(n, 0);
    quiet.resize(n, 0);
    down_stamp.resize(n, 0);
    down_done.resize(n, 0);
    down_length.resize(n, 0);
    down_heavy.resize(n, 0);
  }

  // The network changed in a way the users lists cannot follow: nothing
  // computed so far holds.
  void forget() {
    ++up_epoch;
    ++quiet_epoch;
    ++down_epoch;
  }
};

#endif
