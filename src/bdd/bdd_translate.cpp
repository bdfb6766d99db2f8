// Translation of functions between managers and its cache.
#include "bdd_translate.h"

#include "bdd_edges.h"
#include "hash_mix.h"
#include "open_addressing.h"

namespace {

inline std::size_t id_position(int link, const bdd_node* n) {
  return static_cast<std::size_t>(n->node_id) * 2 + (link < 0 ? 1u : 0u);
}
inline std::size_t edge_slot(std::uintptr_t key, std::size_t mask) { return hash_words(key) & mask; }

// Works on signed edges rather than handles: a translation visits every
// node of the part, and handles would count references at each step.
// Returns the target edge as (node, link); the node is null only when an
// out-of-range map entry made the target's operations report an error.
bdd_node* isomorphe_rec(bddpp_manager* source, bddpp_manager* target, int link, bdd_node* f,
                        const int* map, bdd_isomorphe_cache& cache, int& out_link) {
  if (f == source->one_node) {
    out_link = link;
    return target->one_node;
  }
  if (const std::uintptr_t found = cache.find(link, f)) {
    out_link = edge_link(found);
    return edge_node(found);
  }
  const long v = source->index_of_id[f->var_id];
  // Each step in this order: the order in which the target creates its
  // nodes numbers them, and those numbers reach the output.
  int t_link = 1, e_link = 1;
  bdd_node* t = isomorphe_rec(source, target, link, f->then_node, map, cache, t_link);
  bdd_node* e =
      isomorphe_rec(source, target, link * f->else_link, f->else_node, map, cache, e_link);
  const long x_index = map[v];
  bdd_node* result;
  int result_link = 1;
  // Whether the variable stays above the target node n (or n is constant).
  auto under_variable = [&](const bdd_node* n) {
    return n == target->one_node || target->index_of_id[n->var_id] > x_index;
  };
  if (x_index >= 0 && x_index < target->nb_vars && t && e) {
    bdd_node* x = target->var_nodes[target->id_of_index[x_index]];
    int low_link = 1, high_link = 1;
    if (under_variable(t) && under_variable(e)) {
      // NOT x AND e, x AND t, and their disjunction (the conjunction of
      // their negations, negated), as Bdd_and and Bdd_or compute them. With
      // x above both children every recursion ends after one split.
      bdd_node* low = target->Bdd_and_uncached(-1, x, e_link, e, low_link);
      bdd_node* high = target->Bdd_and_uncached(1, x, t_link, t, high_link);
      int negated = 1;
      result = target->Bdd_and_uncached(-low_link, low, -high_link, high, negated);
      result_link = -negated;
    } else {
      bdd_node* low = target->Bdd_and(-1, x, e_link, e, low_link);
      bdd_node* high = target->Bdd_and(1, x, t_link, t, high_link);
      result = target->Bdd_or(low_link, low, high_link, high, result_link);
    }
  } else {
    // A map entry outside the target's variables: the handle operations
    // check their operands and write the diagnostic that names the bad
    // index, which the node-level operations above do not.
    const bdd te = t ? bdd(target, t_link, t) : bdd();
    const bdd ee = e ? bdd(target, e_link, e) : bdd();
    const bdd x = target->Bdd_var_by_index(x_index);
    const bdd not_x = target->Bdd_not(x);
    const bdd low = target->Bdd_and(not_x, ee);
    const bdd high = target->Bdd_and(x, te);
    const bdd r = target->Bdd_or(low, high);
    result = r.node();
    result_link = r.link_type();
  }
  if (result) cache.insert(link, f, edge_key(result_link, result), *source);
  out_link = result_link;
  return result;
}

}  // namespace

std::uintptr_t bdd_isomorphe_cache::find(int link, const bdd_node* n) const {
  const std::size_t at = id_position(link, n);
  if (at < by_id_.size()) return by_id_[at];
  if (slots_.empty()) return 0;
  const std::uintptr_t key = edge_key(link, n);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = edge_slot(key, mask);; i = (i + 1) & mask) {
    if (slots_[i].key == key) return slots_[i].value;
    if (slots_[i].key == 0) return 0;
  }
}

void bdd_isomorphe_cache::insert(int link, const bdd_node* n, std::uintptr_t value,
                                 const bddpp_manager& source) {
  const std::size_t at = id_position(link, n);
  if (at < by_id_.size()) {
    if (by_id_[at] == 0) ++used_;
    by_id_[at] = value;
    return;
  }
  if ((hashed_ + 1) * 4 > slots_.size() * 3) grow();
  const std::uintptr_t key = edge_key(link, n);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = edge_slot(key, mask);
  while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & mask;
  if (slots_[i].key == 0) {
    ++hashed_;
    ++used_;
  }
  slots_[i] = slot{key, value};
  if (by_id_.empty() && used_ * 8 >= static_cast<unsigned long long>(source.next_node_id))
    move_to_array(source.next_node_id);
}

void bdd_isomorphe_cache::grow() {
  rehash_slots(
      slots_, slots_.empty() ? 1024 : slots_.size() * 2, [](const slot& s) { return s.key != 0; },
      [](const slot& s) { return hash_words(s.key); });
}

void bdd_isomorphe_cache::move_to_array(long long ids) {
  by_id_.assign(static_cast<std::size_t>(ids) * 2, 0);
  for (const slot& s : slots_) {
    if (s.key == 0) continue;
    // Every stored node was made before the move, so its id is below `ids`.
    by_id_[id_position(edge_link(s.key), edge_node(s.key))] = s.value;
  }
  std::vector<slot>().swap(slots_);
  hashed_ = 0;
}

bdd bdd_translate(bddpp_manager* target, const bdd& f, const int* map,
                  bdd_isomorphe_cache* cache) {
  if (!f.manager_ptr || !f.node()) return bdd();
  bdd_isomorphe_cache local;
  int link = 1;
  bdd_node* n =
      isomorphe_rec(f.manager_ptr, target, f.link_type(), f.node(), map, cache ? *cache : local, link);
  return n ? bdd(target, link, n) : bdd();
}
