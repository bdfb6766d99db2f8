// Changing a right member, the critical-path walks over the dependency
// relation, and the substitution of a signal into its users.
//
// The walks are defined as plain depth-first walks of every path. That is
// exponential on ordinary reconvergent logic, and on a signal cycle the
// upward one never ends by itself. Here both are memoised over the network:
//
// - Downward: one depth-first pass over the users computes, for every
//   equation reached, the heaviest chain of users below it and the longest
//   chain in steps (unbounded when a cycle is reachable). A path reaches the
//   depth limit exactly when the longest chain is long enough; the warning
//   is then written once per call.
// - Upward: the walk only has side effects once it is deeper than the number
//   of variables (the substitution of `useless_local`). Below that depth, and
//   wherever every substitution it would make changes nothing, a sub-walk is
//   answered from the memoised heaviest chain. Everything else is walked step
//   by step, in the defined order, so the substitutions happen in the same
//   sequence and a self-dependence is found on the same variable.
// - The chain lengths outlive a walk: a merge changes one equation of a
//   network of hundreds of thousands, and recomputing them all for every
//   merge made the composition quadratic. A change drops the upward lengths
//   of the changed equation and of everything above it (`forget_up_from`),
//   and a change to a users list the downward lengths of that variable and
//   of everything below it (`forget_down_from`). Where the users lists
//   cannot be trusted to lead there (after a substitution, and the other
//   cases that clear `users_faithful_`), each change starts over. The
//   public walks always start over: they may follow direct writes to the
//   fields.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <unordered_map>
#include <vector>

#include "Bddexpression.h"
#include "diagnostics.h"
#include "fatal.h"
#include "network_memo.h"

namespace {

bool is_null(const bdd& f) { return f.node() == nullptr; }

constexpr long unbounded = LONG_MAX;  // a signal cycle is reachable

// Longest chain through a child one step further down.
long one_step_more(long child_length) {
  return child_length == unbounded ? unbounded : child_length + 1;
}

// Drops the memoised entry of `index`, then that of every entry reachable
// from it through `next` (which appends a node's neighbours to a list) as
// long as `valid` holds for it. An entry already dropped ends the search
// there: whatever lies beyond it was dropped with it or never computed, so
// each entry is dropped at most once per computation.
template <class Valid, class Next>
void drop_reachable(long index, long nb_vars, std::vector<std::uint32_t>& stamp, Valid valid,
                    Next next) {
  stamp[index] = 0;
  std::vector<int> todo;
  next(static_cast<int>(index), todo);
  while (!todo.empty()) {
    const int n = todo.back();
    todo.pop_back();
    if (n < 0 || n >= nb_vars || !valid(n)) continue;
    stamp[n] = 0;
    next(n, todo);
  }
}

}  // namespace

Bddexpressionwood::walk_memo& Bddexpressionwood::memo() {
  if (!memo_) memo_.reset(new walk_memo);
  memo_->fit(static_cast<std::size_t>(std::max(nb_bdd_vars, 0)));
  return *memo_;
}

// ---------------------------------------------------------------------------

void Bddexpression::setBddExp(bdd e) {
  if (!wood) {
    diagnostics() << "In Bddexpression::setBddExp(): " << std::endl
                  << "   no wood defined! Aborted  ..." << std::endl;
    return;
  }
  bddpp_manager* m = wood->manager;
  const long a = m ? m->Index_var_by_bdd(bdd_var) : -3;
  // A left member outside the tables (an equation the network refused) has
  // no place in the dependency relation: only its right member changes.
  const bool in_tables = a >= 0 && a < wood->nb_bdd_vars;
  const bool held = in_tables && wood->exp_table[a] == this;
  // An equation displaced from the table takes its variable out of users
  // lists where the equation now in the table still belongs.
  if (in_tables && !held) wood->stop_trusting_users();
  if (in_tables)
    for (int d : from_vars)
      if (d >= 0 && d < wood->nb_bdd_vars) {
        wood->to_vars[d].erase(static_cast<int>(a));
        wood->forget_down_from(d);
      }
  bdd_exp = e;
  abstraction = 0;
  wood->update_bdd_vars();
  if (recompute_from_vars() && held) wood->forget_up_from(a);
  if (!in_tables) return;
  wood->down_walk(a, 0, 0, !wood->users_faithful_);
  // The upward walks may substitute into this very equation and rewrite its
  // `from_vars`: the dependencies to visit are those of `e`.
  const int_set deps = from_vars;
  bool first = true;
  for (int d : deps) {
    if (d < 0 || d >= wood->nb_bdd_vars) continue;
    wood->to_vars[d].insert(static_cast<int>(a));
    wood->forget_down_from(d);
    // The chain lengths were kept up to date by every change so far (this
    // one included), unless the users lists can no longer lead to what a
    // change affects. Between two of these walks only `to_vars` changed,
    // which the upward lengths do not read.
    wood->up_walk(a, 0, 1, first && !wood->users_faithful_);
    first = false;
  }
}

// ---------------------------------------------------------------------------
// Downward walk

// Called from outside, after changes the network may not have seen (weights
// or users written directly): nothing memoised is trusted.
long Bddexpressionwood::down_critical_path(long index, long depth, long weight) {
  memo().weigh();
  return down_walk(index, depth, weight, true);
}

// The chain of users below an equation depends on the users lists of
// everything below it. A change to the users of `index` is followed down
// through the dependencies (under `users_faithful_`, whoever lists a
// variable as a user is read by it), stopping at entries already dropped:
// lengths are only computed after those of the users.
void Bddexpressionwood::forget_down_from(long index) {
  // Without trustworthy users lists every walk starts afresh anyway.
  if (!memo_ || !users_faithful_ || index < 0 || index >= nb_bdd_vars) return;
  walk_memo& s = memo();
  // An entry is computed after those of its users, so every entry that
  // reaches `index` through the users was computed after it and is dropped
  // whenever it is. When the entry of `index` does not hold, none above it
  // does, and there is nothing to drop. (That is most calls: every
  // dependency of every new equation, while no walk has gone that way yet.)
  if (s.down_stamp[index] != s.down_epoch || !s.down_done[index]) return;
  drop_reachable(
      index, nb_bdd_vars, s.down_stamp,
      [&](int n) { return s.down_stamp[n] == s.down_epoch && s.down_done[n]; },
      [&](int n, std::vector<int>& todo) {
        if (const Bddexpression* e = exp_table[n])
          todo.insert(todo.end(), e->from_vars.begin(), e->from_vars.end());
      });
}

void Bddexpressionwood::stop_trusting_users() {
  users_faithful_ = false;
  if (memo_) memo_->forget();
}

long Bddexpressionwood::down_walk(long index, long depth, long weight, bool fresh) {
  if (index < 0 || index >= nb_bdd_vars) return weight;
  walk_memo& s = memo();
  if (fresh) walk_memo::next_epoch(s.down_epoch, s.down_stamp);
  const std::uint32_t epoch = s.down_epoch;

  if (s.down_stamp[index] != epoch || !s.down_done[index])
    compute_chain_lengths<true>(static_cast<int>(index));

  // A step from depth k is refused once k reaches the number of variables,
  // so a chain of `reach` steps or more hits the limit.
  const long nb = nb_bdd_vars;
  const long reach = depth >= nb ? 1 : nb - std::max(depth, -nb - 1) + 1;
  if (walk_memo::load_length(s.down_length[index]) >= reach) {
    diagnostics() << "WARNING in Bddexpressionwood::down_critical_path():" << std::endl
                  << "   possible infinite recursion due to a signals cycle" << std::endl;
  }
  return weight + walk_memo::heavy_at(s.down_heavy, index);
}

// ---------------------------------------------------------------------------
// Upward walk

// Longest and heaviest chain from `index`, for every equation reached that
// has no entry yet in the current epoch: along the users (`down`), or along
// the dependencies. A chain counts each equation's weight once: a downward
// chain counts those of the users below, not the equation's own, and an
// upward one counts the equation's own and those of the dependencies.
template <bool down>
void Bddexpressionwood::compute_chain_lengths(int index) {
  walk_memo& s = *memo_;
  const std::uint32_t epoch = down ? s.down_epoch : s.up_epoch;
  std::vector<std::uint32_t>& stamp = down ? s.down_stamp : s.up_stamp;
  std::vector<char>& done = down ? s.down_done : s.up_done;
  std::vector<std::int32_t>& lengths = down ? s.down_length : s.up_length;
  std::vector<long>& heavies = down ? s.down_heavy : s.up_heavy;
  struct frame {
    int node;
    const int *next, *end;
    long length;  // longest chain beyond, in steps
    long heavy;   // heaviest chain beyond, at least 0
  };
  std::vector<frame> stack;
  auto open = [&](int n) {
    stamp[n] = epoch;
    done[n] = 0;
    const int_set& next = down ? to_vars[n] : exp_table[n]->from_vars;
    stack.push_back(frame{n, next.begin(), next.end(), 0, 0});
  };
  const bool weighed = s.weighed;
  auto take = [&](frame& f, int m) {
    f.length = std::max(f.length, one_step_more(walk_memo::load_length(lengths[m])));
    if (weighed) f.heavy = std::max(f.heavy, (down ? exp_table[m]->weight : 0) + heavies[m]);
  };

  open(index);
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next != f.end) {
      const int m = *f.next++;
      if (!equation_at(m)) continue;
      if (stamp[m] != epoch) {
        open(m);
      } else if (!done[m]) {
        // An equation on its own chain: the chain would go round for ever.
        // Its weight is not counted again.
        f.length = unbounded;
      } else {
        take(f, m);
      }
    } else {
      const int n = f.node;
      lengths[n] = walk_memo::store_length(f.length);
      if (weighed) heavies[n] = (down ? 0 : exp_table[n]->weight) + f.heavy;
      done[n] = 1;
      stack.pop_back();
      if (!stack.empty()) take(stack.back(), n);
    }
  }
}

// Whether `useless_local` would leave every equation from `index` down
// unchanged. Only asked where no cycle is reachable, so the cone is acyclic.
bool Bddexpressionwood::compute_quiet_cone(long index) {
  walk_memo& s = *memo_;
  const std::uint32_t epoch = s.quiet_epoch;
  if (s.quiet_stamp[index] == epoch) return s.quiet[index];
  struct frame {
    const int *next, *end;
  };
  std::vector<frame> stack;
  std::vector<int> open_nodes;
  // Settles a node at once when its own substitution would act (returns
  // true), otherwise opens it as quiet until a child says otherwise.
  auto open = [&](int n) {
    s.quiet_stamp[n] = epoch;
    const Bddexpression* e = exp_table[n];
    if (!to_vars[n].empty() && !e->from_vars.empty()) {
      s.quiet[n] = 0;
      return true;
    }
    s.quiet[n] = 1;
    stack.push_back(frame{e->from_vars.begin(), e->from_vars.end()});
    open_nodes.push_back(n);
    return false;
  };

  bool loud = open(static_cast<int>(index));
  while (!loud && !stack.empty()) {
    frame& f = stack.back();
    if (f.next == f.end) {
      stack.pop_back();
      open_nodes.pop_back();
      continue;
    }
    const int d = *f.next++;
    if (!equation_at(d)) continue;
    loud = (s.quiet_stamp[d] != epoch) ? open(d) : !s.quiet[d];
  }
  // Everything still open reaches the equation that would change.
  if (loud)
    for (int n : open_nodes) s.quiet[n] = 0;
  return s.quiet[index];
}

bool Bddexpressionwood::up_prunable(long index, long depth) {
  walk_memo& s = *memo_;
  if (s.up_stamp[index] != s.up_epoch || !s.up_done[index])
    compute_chain_lengths<false>(static_cast<int>(index));
  const long length = walk_memo::load_length(s.up_length[index]);
  if (length == unbounded) return false;
  if (depth < long(nb_bdd_vars) - length) return true;  // never reaches the limit
  return compute_quiet_cone(index);
}

// Called from outside, after changes the network may not have seen (weights
// written directly): nothing memoised is trusted.
long Bddexpressionwood::up_critical_path(long index, long depth, long weight) {
  memo().weigh();
  return up_walk(index, depth, weight, true);
}

// The chain lengths from an equation depend on the equations below it. A
// change at `index` is followed up through the users to everything that may
// have counted it. An equation whose lengths are not valid has no valid
// equation above it (lengths are only ever computed after those below), so
// the walk stops there and each entry is dropped at most once per
// computation.
void Bddexpressionwood::forget_up_from(long index) {
  // Without trustworthy users lists every walk starts afresh anyway.
  if (!memo_ || !users_faithful_ || index < 0 || index >= nb_bdd_vars) return;
  walk_memo& s = memo();
  // The changed entry itself is dropped even without an equation (hence
  // without lengths): its users counted it as an input.
  drop_reachable(
      index, nb_bdd_vars, s.up_stamp,
      [&](int n) { return exp_table[n] && s.up_stamp[n] == s.up_epoch && s.up_done[n]; },
      [&](int n, std::vector<int>& todo) {
        todo.insert(todo.end(), to_vars[n].begin(), to_vars[n].end());
      });
}

long Bddexpressionwood::up_walk(long start, long depth0, long weight0, bool fresh) {
  walk_memo& s = memo();
  if (fresh) walk_memo::next_epoch(s.up_epoch, s.up_stamp);
  walk_memo::next_epoch(s.quiet_epoch, s.quiet_stamp);

  // Past the depth limit the substitutions normally reach a self-dependence
  // within one turn of the cycle. A cycle that the substitutions cannot
  // close (its functions cancel out, or its users were already moved away)
  // would be walked for ever: after a second limit, twice the number of
  // variables further down or four times as many steps past the first limit
  // in all, the cycle is reported the same way.
  const long nb = nb_bdd_vars;
  const long deep_base = std::max(depth0, nb);
  const long deep_depth_limit = 2 * nb + 2;
  const long deep_visit_limit = 4 * (nb + 1) + 64;
  long deep_visits = 0;
  walked_cycle_.clear();

  struct frame {
    long node;
    std::vector<int> deps;  // as they were when the walk reached the node
    std::size_t next;
    long own_weight;
    long best;
    long weight;
    long depth;
  };
  std::vector<frame> stack;

  // Either answers the sub-walk at once (false, result in `value`) or opens
  // a frame for it (true).
  auto enter = [&](long node, long depth, long weight, long& value) {
    Bddexpression* e = equation_at(node);
    if (!e) {
      value = weight;
      return false;
    }
    if (up_prunable(node, depth)) {
      value = weight + walk_memo::heavy_at(s.up_heavy, node);
      return false;
    }
    std::vector<int> deps(e->from_vars.begin(), e->from_vars.end());
    const long own_weight = e->weight;
    if (depth >= nb) {
      if (walked_cycle_.empty()) {
        // The path walked so far is longer than the number of variables,
        // so it went round a cycle: the last one it closed, before any
        // substitution changes it.
        std::vector<long> path;
        path.reserve(stack.size() + 1);
        for (const frame& f : stack) path.push_back(f.node);
        path.push_back(node);
        std::unordered_map<long, std::size_t> seen;
        for (std::size_t i = path.size(); i-- > 0;) {
          const auto [at, fresh] = seen.emplace(path[i], i);
          if (fresh) continue;
          walked_cycle_.assign(path.begin() + static_cast<std::ptrdiff_t>(i),
                               path.begin() + static_cast<std::ptrdiff_t>(at->second));
          break;
        }
      }
      ++deep_visits;
      if (deep_visits > deep_visit_limit || depth - deep_base >= deep_depth_limit)
        report_self_dependence(node, *e);
      useless_local(node);
    }
    stack.push_back(frame{node, std::move(deps), 0, own_weight, own_weight, weight, depth});
    return true;
  };

  long value = 0;
  if (!enter(start, depth0, weight0, value)) return value;
  for (;;) {
    frame& f = stack.back();
    if (f.next < f.deps.size()) {
      const int d = f.deps[f.next++];
      if (!equation_at(d)) continue;
      const long child_depth = f.depth + 1;
      const long child_weight = f.own_weight;
      long r = 0;
      if (enter(d, child_depth, child_weight, r)) continue;
      frame& g = stack.back();
      g.best = std::max(g.best, r);
    } else {
      const long r = f.weight + f.best;
      stack.pop_back();
      if (stack.empty()) return r;
      frame& g = stack.back();
      g.best = std::max(g.best, r);
    }
  }
}

// ---------------------------------------------------------------------------
// Substitution

void Bddexpressionwood::useless_local(long b) {
  Bddexpression* E = equation_at(b);
  if (!E || to_vars[b].empty() || E->from_vars.empty()) return;
  // The users' new dependencies are not removed from where they stop
  // applying, and b leaves its dependencies' users while still reading
  // them: the users lists no longer lead to all that a change affects.
  stop_trusting_users();
  E->internal_build_dependances();
  if (E->from_vars.count(static_cast<int>(b))) report_self_dependence(b, *E);
  // A stale entry may list E among its own users; substituting into it must
  // not disturb the set being walked.
  const int_set deps = E->from_vars;
  // Every user is composed once per dependency of b. From the second time
  // on the composition usually gives the function back unchanged, and its
  // dependencies, already computed from that very function here, are too:
  // they are computed again only when the function changed.
  int_set settled_users;
  for (int d : deps) {
    const bool tracked = d >= 0 && d < nb_bdd_vars;
    if (tracked) to_vars[d].erase(static_cast<int>(b));
    int_set users_without_equation;
    for (int u : to_vars[b]) {
      Bddexpression* U = equation_at(u);
      if (!U) {
        users_without_equation.insert(u);
      } else if (!is_null(E->bdd_exp) && !is_null(U->bdd_exp) && manager) {
        bdd composed = manager->Bdd_compose(U->bdd_exp, E->bdd_var, E->bdd_exp);
        const bool unchanged = composed == U->bdd_exp;
        U->bdd_exp = std::move(composed);
        if (!unchanged || !settled_users.count(u)) {
          U->internal_build_dependances();
          settled_users.insert(u);
        }
      }
      if (tracked) {
        to_vars[d].erase(static_cast<int>(b));
        to_vars[d].insert(u);
      }
    }
    for (int u : users_without_equation) to_vars[b].erase(u);
  }
  to_vars[b].clear();
}

namespace {

self_dependence_note current_note = nullptr;

// Passes the report on to `out` up to the bound, then only counts.
class bounded_report : public std::streambuf {
 public:
  bounded_report(std::ostream& out, std::size_t bound) : out_(out), room_(bound) {}
  std::size_t left_out() const { return left_out_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t length = static_cast<std::size_t>(n);
    const std::size_t passed = std::min(length, room_);
    if (passed) out_.write(s, static_cast<std::streamsize>(passed));
    room_ -= passed;
    left_out_ += length - passed;
    return n;
  }
  int sync() override {
    out_.flush();
    return 0;
  }

 private:
  std::ostream& out_;
  std::size_t room_;
  std::size_t left_out_ = 0;
};

}  // namespace

self_dependence_note set_self_dependence_note(self_dependence_note note) {
  const self_dependence_note previous = current_note;
  current_note = note;
  return previous;
}

void Bddexpressionwood::report_self_dependence(long b, const Bddexpression& e) {
  std::ostream& out = diagnostics();
  out << "ERROR: detected self-dependance about variable : " << b << " !!!" << std::endl;
  // The expression and the whole network in text take longer than the
  // rest of a small run: not composed for nobody to read. A network of a
  // large circuit is tens of megabytes of text: only its beginning is shown.
  if (!diagnostics_dropped()) {
    bounded_report bounded(out, self_dependence_report_bound);
    std::ostream report(&bounded);
    report << "in associated expression: " << e << std::endl << std::endl;
    report << "in associated wood:" << std::endl << *this << std::endl;
    if (bounded.left_out())
      out << "\n[... " << bounded.left_out() << " more bytes of the report left out]"
          << std::endl;
  }
  if (current_note) {
    std::vector<int> cycle(walked_cycle_.begin(), walked_cycle_.end());
    if (cycle.empty()) {
      for (const signal_loop& loop : signal_loops())
        if (std::find(loop.cycle.begin(), loop.cycle.end(), static_cast<int>(b)) !=
            loop.cycle.end())
          cycle = loop.cycle;
    }
    if (cycle.empty()) cycle.push_back(static_cast<int>(b));
    // From its signal of lowest index, as the network's loops are given.
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    current_note(*this, cycle);
    out.flush();
  }
  fatal_exit(1);
}
