// An edge of a diagram as one word, for the caches and memos kept over
// diagrams (the operation caches, the memos and the translation cache):
// the node's address, with bit 0 set when the link is complemented (nodes
// are aligned, so that bit is free).
#ifndef FSMFUSE_BDD_BDD_EDGES_H
#define FSMFUSE_BDD_BDD_EDGES_H

#include <cstdint>

#include "bddpp.h"

inline std::uintptr_t edge_key(int link, const bdd_node* n) {
  return reinterpret_cast<std::uintptr_t>(n) | (link < 0 ? 1u : 0u);
}
inline bdd_node* edge_node(std::uintptr_t e) {
  return reinterpret_cast<bdd_node*>(e & ~std::uintptr_t(1));
}
inline int edge_link(std::uintptr_t e) { return (e & 1u) ? -1 : 1; }

#endif
