// Boolean operations and the operation caches.
//
// Node creation order is observable (node ids name signals in the output),
// so each recursion creates its nodes in a fixed order: then side before else
// side, sub-operations of a composite in the order written. A cache hit stands
// for a recursion that already ran to completion; with no node ever freed,
// running it again would only find its nodes in the unique table, so the hit
// changes neither which nodes exist nor their ids.
#include "bddpp.h"
#include "bdd_edges.h"

#include "diagnostics.h"
#include "fatal.h"
#include "hash_mix.h"

#include <cstdlib>
#include <iostream>

namespace {
constexpr std::size_t initial_cache_entries = std::size_t(1) << 10;
}  // namespace


// ---------------------------------------------------------------------------
// Caches

void bddpp_manager::cache_review() {
  const bool earns_room = cache_hits_ * 4 >= cache_lookups_;
  cache_lookups_ = cache_hits_ = 0;
  if (!cache_.empty() && !earns_room) return;
  // Entries are carried over so that growing loses nothing.
  std::size_t want = cache_.empty() ? initial_cache_entries : cache_.size();
  while (want < max_cache_entries && static_cast<long long>(want) * 2 < nb_nodes_) want *= 2;
  if (want == cache_.size()) return;
  bdd_table<cache_entry> old(want, true);
  old.swap(cache_);
  for (const cache_entry& e : old)
    if (e.a) cache_[cache_hash(e.a, e.b, e.c) & (want - 1)] = e;
}

void bddpp_manager::Release_operation_cache() {
  bdd_table<cache_entry>(initial_cache_entries).swap(cache_);
  cache_lookups_ = cache_hits_ = 0;
  // The scratch of the walks and restrictions, one entry per variable, is
  // sized again on demand.
  std::vector<int>().swap(scratch_literals_);
  std::vector<std::uint32_t>().swap(support_var_stamp_);
  std::vector<bdd_node*>().swap(walk_seen_);
}

void bddpp_manager::Set_computed_tables(bool enabled) {
  cache_enabled_ = enabled;
  for (auto& e : cache_) e = cache_entry{0, 0, 0, 0};
}

bool bddpp_manager::cache_find_at(std::size_t hash, std::uintptr_t a, std::uintptr_t b,
                               std::uintptr_t c, std::uintptr_t& result) const {
  if (!cache_enabled_) return false;
  ++cache_lookups_;
  const cache_entry& e = cache_[hash & (cache_.size() - 1)];
  if (e.a != a || e.b != b || e.c != c) return false;
  ++cache_hits_;
  result = e.result;
  return true;
}

void bddpp_manager::cache_store_at(std::size_t hash, std::uintptr_t a, std::uintptr_t b,
                                std::uintptr_t c, std::uintptr_t result) {
  if (!cache_enabled_) return;
  cache_[hash & (cache_.size() - 1)] = cache_entry{a, b, c, result};
}

// ---------------------------------------------------------------------------
// Conjunction and disjunction
//
// Disjunction runs as the conjunction of the negated operands: both
// recursions visit the same sub-problems in the same order and ask the
// unique table for the same nodes (only the link types are negated), so they
// share one recursion and one cache.

void bddpp_manager::report_bad_index(const char* op, int a, bdd_node* x, int b, bdd_node* y,
                                     int rl, bdd_node* r) {
  diagnostics() << "INTERNAL ERROR in " << op << "(): result has an index (" << index_of_node(r)
                << ") less than the operands (" << index_of_node(x) << ") and (" << index_of_node(y)
                << ")!";
  Bdd_global_clear_marks();
  long count = Bdd_incremental_id(x, 0);
  count = Bdd_incremental_id(y, count);
  Bdd_incremental_id(r, count);
  Bdd_clear_marks(x);
  Bdd_clear_marks(y);
  Bdd_clear_marks(r);
  diagnostics() << "\n\n";
  const char* labels[3] = {"x= ", "y=", "result="};
  int links[3] = {a, b, rl};
  bdd_node* nodes[3] = {x, y, r};
  for (int k = 0; k < 3; ++k) {
    diagnostics() << labels[k];
    if (links[k] == -1) diagnostics() << "NOT";
    diagnostics() << "\n";
    Print_bdd_structure_loc(diagnostics(), 5, nodes[k]);
  }
  diagnostics().flush();
  fatal_exit(1);
}

namespace {
// The operands that end the recursion at once: a constant, or twice the
// same node. The result is then one of them, or a constant.
inline bool and_ends_at_once(bdd_node* one, int a, bdd_node* x, int b, bdd_node* y, int& link,
                             bdd_node*& result) {
  if (x == one) {
    link = a == 1 ? b : -1;
    result = a == 1 ? y : one;
    return true;
  }
  if (y == one) {
    link = b == 1 ? a : -1;
    result = b == 1 ? x : one;
    return true;
  }
  if (x == y) {
    link = a == b ? a : -1;
    result = a == b ? x : one;
    return true;
  }
  return false;
}
}  // namespace

bdd_node* bddpp_manager::and_rec(int a, bdd_node* x, int b, bdd_node* y, int& link, bool is_or,
                                 bool cached) {
  bdd_node* at_once;
  if (and_ends_at_once(one_node, a, x, b, y, link, at_once)) return at_once;
  return and_split(a, x, b, y, link, is_or, cached);
}

bdd_node* bddpp_manager::and_split(int a, bdd_node* x, int b, bdd_node* y, int& link,
                                   bool is_or, bool cached) {
  // A literal above the other operand (a product grown by one literal, a
  // translated node): the result is one node on that literal's variable over
  // the other operand, as the recursion below would make it after one split
  // (the side of the literal's link keeps the other operand, the other side
  // is zero). Asked for directly, it costs no cache lookup, which would cost
  // as much as the node request.
  const int ix = index_of_id[x->var_id];
  const int iy = index_of_id[y->var_id];
  if (ix != iy) {
    const bool x_above = ix < iy;
    bdd_node* lit = x_above ? x : y;
    if (is_variable_node(lit)) {
      bdd_node* other = x_above ? y : x;
      const int lit_link = x_above ? a : b, other_link = x_above ? b : a;
      int rl = 1;
      bdd_node* r = lit_link == 1
                        ? Find_or_create_bdd_node(x_above ? ix : iy, other_link, -1, other,
                                                  one_node, rl)
                        : Find_or_create_bdd_node(x_above ? ix : iy, -1, other_link, one_node,
                                                  other, rl);
      link = rl;
      return r;
    }
  }
  // The recursion is symmetric in its operands, so one cache entry serves both orders.
  std::uintptr_t ka = edge_key(a, x), kb = edge_key(b, y);
  if (ka > kb) std::swap(ka, kb);
  std::uintptr_t hit;
  const std::size_t key_hash = cached ? cache_hash(ka, kb, op_and) : 0;
  if (cached && cache_find_at(key_hash, ka, kb, op_and, hit)) {
    link = edge_link(hit);
    return edge_node(hit);
  }

  int tl = 1, el = 1, split;
  bdd_node *t, *e;
  // About half of the recursion's calls end at once: and_rec is small
  // enough to be inlined here, so it answers those without a call, and the
  // others go on to and_split without asking again.
  if (ix < iy) {
    split = ix;
    t = and_rec(a, x->then_node, b, y, tl, is_or, cached);
    e = and_rec(a * x->else_link, x->else_node, b, y, el, is_or, cached);
  } else if (ix == iy) {
    split = ix;
    t = and_rec(a, x->then_node, b, y->then_node, tl, is_or, cached);
    e = and_rec(a * x->else_link, x->else_node, b * y->else_link, y->else_node, el, is_or,
                cached);
  } else {
    split = iy;
    t = and_rec(b, y->then_node, a, x, tl, is_or, cached);
    e = and_rec(b * y->else_link, y->else_node, a, x, el, is_or, cached);
  }
  bdd_node* r;
  int rl;
  if (t == e && tl == el) {
    r = t;
    rl = tl;
  } else {
    rl = 1;
    r = Find_or_create_bdd_node(split, tl, el, t, e, rl);
  }
  if (r && r != one_node && index_of_node(r) < ix && index_of_node(r) < iy) {
    if (is_or)
      report_bad_index("Bdd_or", -a, x, -b, y, -rl, r);
    else
      report_bad_index("Bdd_and", a, x, b, y, rl, r);
  }
  if (r && cached) cache_store_at(key_hash, ka, kb, op_and, edge_key(rl, r));
  link = rl;
  return r;
}

namespace {
void require_and_operands(const bdd_node* x, const bdd_node* y) {
  if (x && y) return;
  diagnostics() << "ERROR: call bddpp_manager::Bdd_and() with null reference\n"
                << "Bdd_and(" << static_cast<const void*>(x) << "," << static_cast<const void*>(y)
                << ")" << std::endl;
  fatal_exit(1);
}
}  // namespace

bdd_node* bddpp_manager::Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& link) {
  require_and_operands(x, y);
  cache_fit();
  return and_rec(a, x, b, y, link, false, true);
}

bdd_node* bddpp_manager::Bdd_and_uncached(int a, bdd_node* x, int b, bdd_node* y, int& link) {
  require_and_operands(x, y);
  return and_rec(a, x, b, y, link, false, false);
}

bdd bddpp_manager::Bdd_and(const bdd& f, const bdd& g) {
  int link = 1;
  bdd_node* n = Bdd_and(f.link_type(), f.node(), g.link_type(), g.node(), link);
  return bdd(this, link, n);
}

bdd_node* bddpp_manager::Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& link) {
  if (!x || !y) {
    diagnostics() << "ERROR: call bddpp_manager::Bdd_or() with null reference" << std::endl;
    fatal_exit(1);
  }
  cache_fit();
  int l = 1;
  bdd_node* n = and_rec(-a, x, -b, y, l, true, true);
  link = -l;
  return n;
}

bdd bddpp_manager::Bdd_or(const bdd& f, const bdd& g) {
  int link = 1;
  bdd_node* n = Bdd_or(f.link_type(), f.node(), g.link_type(), g.node(), link);
  return bdd(this, link, n);
}

bdd bddpp_manager::Bdd_not(const bdd& f) { return bdd(this, -f.link_type(), f.node()); }

// ---------------------------------------------------------------------------
// Composites

bdd bddpp_manager::Bdd_ite(const bdd& f, const bdd& g, const bdd& h) {
  bdd n = Bdd_not(f);
  bdd p = Bdd_and(f, g);
  bdd q = Bdd_and(n, h);
  return Bdd_or(p, q);
}

bdd bddpp_manager::Bdd_ite(int link, long index, const bdd& g, const bdd& h) {
  bdd_node* condition = nullptr;
  if (index == -1) {
    condition = one_node;
  } else if (index >= 0 && index < nb_vars) {
    condition = var_nodes[id_of_index[index]];
  } else {
    diagnostics() << "ERROR: abnormal index in bddpp_manager::Bdd_ite()" << std::endl;
  }
  return Bdd_ite(bdd(this, link, condition), g, h);
}

bdd bddpp_manager::Bdd_xor(const bdd& f, const bdd& g) {
  bdd nf = Bdd_not(f);
  bdd ng = Bdd_not(g);
  bdd p = Bdd_and(f, ng);
  bdd q = Bdd_and(nf, g);
  return Bdd_or(p, q);
}

bdd bddpp_manager::Bdd_xnor(const bdd& f, const bdd& g) { return Bdd_not(Bdd_xor(f, g)); }

int bddpp_manager::Bdd_equiv(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_xnor(f, g));
}

int bddpp_manager::Bdd_imply(const bdd& f, const bdd& g) {
  return Bdd_is_one_tautologic(Bdd_or(Bdd_not(f), g));
}

int bddpp_manager::Bdds_excl(const bdd& f, const bdd& g) {
  return Bdd_is_zero_tautologic(Bdd_and(f, g));
}

// ---------------------------------------------------------------------------
// Composition: every node of f is rebuilt through if-then-else, so the
// cache is what keeps this linear in the size of f instead of its paths.

bdd bddpp_manager::compose_rec(const bdd& f, int x_index, const bdd& g) {
  if (f.node() == one_node || !f.node() || f.node()->var_id < 0) return f;
  std::uintptr_t kf = edge_key(f.link_type(), f.node());
  std::uintptr_t kg = edge_key(g.link_type(), g.node());
  std::uintptr_t kc = (static_cast<std::uintptr_t>(x_index + 4) << 2) | op_compose;
  std::uintptr_t hit;
  if (cache_find(kf, kg, kc, hit)) return bdd(this, edge_link(hit), edge_node(hit));
  bdd t = compose_rec(Bdd_then(f), x_index, g);
  bdd e = compose_rec(Bdd_else(f), x_index, g);
  int f_index = index_of_id[f.node()->var_id];
  bdd r = f_index == x_index ? Bdd_ite(g, t, e) : Bdd_ite(1, f_index, t, e);
  if (r.node()) cache_store(kf, kg, kc, edge_key(r.link_type(), r.node()));
  return r;
}

bdd bddpp_manager::Bdd_compose_loc(const bdd& f, const bdd& x, const bdd& g) {
  cache_fit();
  int x_index = x.node() ? index_of_node(x.node()) : -3;
  return compose_rec(f, x_index, g);
}

bdd bddpp_manager::Bdd_compose(const bdd& f, const bdd& x, const bdd& g) {
  if (!Bdd_is_var(x)) {
    diagnostics() << "Warning in bddpp_manager::Bdd_compose(): second parametre is not a variable!"
                  << std::endl;
    return Bdd_zero();
  }
  return Bdd_compose_loc(f, x, g);
}
