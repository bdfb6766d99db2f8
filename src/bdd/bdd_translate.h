// Translation of a function from one manager into another: the function
// rebuilt from its cofactors, each variable replaced through a map of
// variable indexes. A function crosses from one manager to another only
// this way.
#ifndef FSMFUSE_BDD_BDD_TRANSLATE_H
#define FSMFUSE_BDD_BDD_TRANSLATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bddpp.h"

// Holds, per source edge (link, node), the function already built for it,
// so that a whole set of functions of one manager (a part of a composition)
// is translated in time linear in its number of nodes. Building a
// translation again would only find the nodes the first one made, so the
// cache never changes which nodes exist nor their numbering.
//
// Translated functions are stored as one edge word (edge_key); 0 is never a
// stored value.
class bdd_isomorphe_cache {
 public:
  // The translation stored for the source edge (link, n), or 0.
  std::uintptr_t find(int link, const bdd_node* n) const;
  // Stores `value` for the source edge (link, n); `source` is n's manager.
  void insert(int link, const bdd_node* n, std::uintptr_t value, const bddpp_manager& source);
  // Edges stored.
  std::size_t size() const { return used_; }

 private:
  // A few translations (one small function) live in a hash table keyed by
  // the edge. A whole part's translation reaches about as many edges as the
  // part has nodes; once the entries are an eighth of the source's node ids,
  // they move to an array indexed by node id (two words per id: no hashing,
  // no probing, and less room than the table would take by the end). Moving
  // that early keeps the table small while both exist. Ids the source hands
  // out after that move (it only happens if the source builds more nodes)
  // go on in the table. A source whose ids have large gaps (a composite,
  // whose comparisons are numbered without being built) never gets there
  // and stays hashed. Neither counts references of what it stores: nodes
  // are never freed while their manager lives.
  struct slot {
    std::uintptr_t key, value;
  };
  std::vector<slot> slots_;
  std::size_t hashed_ = 0;            // entries in slots_
  std::vector<std::uintptr_t> by_id_;  // [2 * node_id + complemented]; empty until the move
  std::size_t used_ = 0;              // entries in all
  void grow();
  void move_to_array(long long ids);
};

// `f` rebuilt in `target` with every variable of index v of f's manager
// replaced by the target's variable of index map[v] (`map` covers every
// variable f depends on). With a cache, translations are shared across calls
// (one cache per source manager and map). A null `f` gives a null handle; a
// map entry outside the target's variables makes the target's operations
// write their diagnostic, and the result is what they return.
bdd bdd_translate(bddpp_manager* target, const bdd& f, const int* map,
                  bdd_isomorphe_cache* cache = nullptr);

#endif
