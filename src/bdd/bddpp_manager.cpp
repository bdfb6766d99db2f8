// Handles, nodes, the node store (arena and unique table), variables,
// cofactors, classification, marks and numbering.
#include "bddpp.h"

#include "diagnostics.h"
#include "fatal.h"
#include "open_addressing.h"

#include "comparison_ledger.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <iostream>
#include <algorithm>
#include <functional>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------
// Handle

static_assert(alignof(bdd_node) >= 4, "a handle keeps the link in a node address's low bits");

bool operator==(const bdd& f, const bdd& g) {
  return f.manager_ptr == g.manager_ptr && f.edge_ == g.edge_;
}

bool operator!=(const bdd& f, const bdd& g) { return !(f == g); }

std::ostream& operator<<(std::ostream& os, const bdd& f) {
  os << "adr manager= " << static_cast<const void*>(f.manager_ptr) << ", link type =" << f.link_type()
     << ", adr node= " << static_cast<const void*>(f.node()) << ", ";
  if (f.node()) os << "node signature: " << f.node()->signature();
  return os;
}

// ---------------------------------------------------------------------------
// Node

bdd_node::bdd_node(bddpp_manager* manager, long long id, long var, int refs, int elink,
                   bdd_node* then_child, bdd_node* else_child)
    : then_node(then_child),
      else_node(else_child),
      node_id(id),
      var_id(0),
      else_link(elink),
      mark(0),
      visited(0),
      ref_count(static_cast<unsigned>(refs)),
      owned(manager != nullptr) {
  if (id < 0 || var < -1 - max_var_id || var > max_var_id) {
    // A truncated number would silently give two signals one name.
    if (id < 0)
      diagnostics() << "INTERNAL ERROR: node number " << id << " out of the node's range";
    else
      diagnostics() << "INTERNAL ERROR: variable id " << var << " out of the node's range";
    diagnostics() << std::endl;
    fatal_exit(1);
  }
  var_id = static_cast<int>(var);
  if (var_id >= 0 && manager) manager->Map_integrate(this);
}

// Two pointers, the creation number, then the variable, else link, mark and
// walk flag in 32 bits, and the count and ownership flag in 32 more: 32
// bytes on 64-bit targets. Growing it costs memory and cache misses on
// every operation.
static_assert(sizeof(void*) != 8 || sizeof(bdd_node) <= 32, "bdd_node grew");

long long bdd_node::signature() const {
  return bdd_node_signature(var_id, else_link, then_node, else_node);
}

long long bdd_node_signature(long var, int else_link, bdd_node* then_node, bdd_node* else_node) {
  if (var == -1 || var == -3) return var;
  // Unsigned arithmetic: the fields only stay disjoint below 2^20 nodes, and
  // past that the shifts must wrap rather than overflow.
  std::uint64_t key = else_link == 1 ? 1u : 0u;
  std::uint64_t else_id = else_node ? static_cast<std::uint64_t>(else_node->node_id) : 0;
  std::uint64_t then_id = then_node ? static_cast<std::uint64_t>(then_node->node_id) : 0;
  key |= else_id << 1;
  key |= then_id << 21;
  key |= (static_cast<std::uint64_t>(var) & 0x7FFFFFu) << 41;
  return static_cast<long long>(key);
}

// ---------------------------------------------------------------------------
// Manager: construction, arena, unique table

namespace {
constexpr int initial_capacity = 16;
constexpr std::size_t first_block_nodes = 256;
// Large blocks are mapped from the system (bdd_table.h).
constexpr std::size_t max_block_nodes = std::size_t(1) << 16;
constexpr std::size_t initial_unique_slots = 1024;
// From 16 MB on (2^21 slots, about 1.5 million nodes), the unique table asks
// for huge pages: its slots are read at random, one per node request, and
// with 4 KB pages each of those reads missed the TLB as well (n-queens at
// n = 11, a 64 MB table: 15% of the time). Below that the table is a few
// thousand pages at most, and a machine's ordinary merges never get there
// (hyp.blif with itself: 8 MB), so what compacting memory for huge pages
// costs stays with the managers that build millions of nodes.
constexpr std::size_t huge_unique_slots = std::size_t(1) << 21;
inline bdd_table<std::uintptr_t> unique_table_of(std::size_t slots) {
  return bdd_table<std::uintptr_t>(slots, true, slots >= huge_unique_slots);
}
// Nodes each manager may have; 0: no limit (see Set_node_budget).
std::atomic<long long> node_budget{0};
}  // namespace

// The two limits of a manager's numbering. Both stop the run with the
// limit in the message, where a truncated number would silently give two
// signals one name. Variables are counted as a machine declares them, so a
// machine read from a file that has too many signals stops before its
// covers are read.
void bddpp_manager::variable_limit_met(long long count) {
  diagnostics() << "too many signals: " << count << " in one machine, where at most "
                << max_vars << " (2^27) can be numbered" << std::endl;
  fatal_exit(1);
}

void bddpp_manager::node_numbers_run_out(long long count) const {
  diagnostics() << "too many BDD nodes: " << count << " more after node number "
                << next_node_id - 1 << ", where node numbers stop at "
                << bdd_node::max_node_id - 1 << " (2^63 - 2)" << std::endl;
  fatal_exit(1);
}

bddpp_manager::bddpp_manager()
    : nb_vars(0),
      capacity(initial_capacity),
      next_node_id(2),
      names(new std::string[initial_capacity]),
      var_nodes(new bdd_node*[initial_capacity]()),
      index_of_id(new int[initial_capacity]()),
      id_of_index(new int[initial_capacity]()),
      one_node(nullptr) {
  bdd_table<std::uintptr_t>(initial_unique_slots).swap(unique_slots_);
  one_node = new (allocate_node_storage()) bdd_node(this, 1, -1, 1, 1, nullptr, nullptr);
  cache_fit();
}

bddpp_manager::~bddpp_manager() {
  delete[] names;
  delete[] var_nodes;
  delete[] index_of_id;
  delete[] id_of_index;
  // Nodes are trivially destructible; releasing the blocks releases them.
}

// A slot holds the node's address in its low 48 bits and 16 bits of the
// node's hash above them, so that a probe passing other nodes rarely has to
// read them. User-space addresses fit in 48 bits (checked per node block).
namespace {
constexpr int slot_tag_shift = 48;
constexpr std::uintptr_t slot_address_mask = (std::uintptr_t(1) << slot_tag_shift) - 1;
inline std::uintptr_t slot_tag(std::size_t hash) { return hash >> slot_tag_shift; }
inline bdd_node* slot_node(std::uintptr_t slot) {
  return reinterpret_cast<bdd_node*>(slot & slot_address_mask);
}
inline std::uintptr_t make_slot(bdd_node* n, std::size_t hash) {
  return reinterpret_cast<std::uintptr_t>(n) | (slot_tag(hash) << slot_tag_shift);
}
}  // namespace

void bddpp_manager::Set_node_budget(long long nodes) { node_budget.store(nodes); }

bdd_node* bddpp_manager::allocate_node_storage() {
  if (blocks_.empty() || block_used_ == blocks_.back().capacity) {
    std::size_t nodes = blocks_.empty() ? first_block_nodes
                                        : std::min(max_block_nodes, blocks_.back().capacity * 2);
    // Every block but the last is full, so the nodes so far are counted
    // here, once per block; the last one allowed is cut to the budget.
    const long long budget = node_budget.load(std::memory_order_relaxed);
    if (budget > 0) {
      if (nb_nodes_ >= budget) throw bdd_node_budget_exceeded();
      nodes = std::min(nodes, static_cast<std::size_t>(budget - nb_nodes_));
    }
    blocks_.push_back(node_block{bdd_table<bdd_node>(nodes), nodes});
    block_used_ = 0;
    std::uintptr_t end =
        reinterpret_cast<std::uintptr_t>(blocks_.back().memory.data()) + nodes * sizeof(bdd_node);
    if (end >> slot_tag_shift) {
      diagnostics()
          << "INTERNAL ERROR in bddpp_manager: node storage above the 48-bit address range"
          << std::endl;
      fatal_exit(1);
    }
  }
  bdd_node* at = blocks_.back().memory.data() + block_used_;
  // Written before anything reads it: a node's constructor reads the word
  // its bit fields share, and a fresh page read first is mapped to the zero
  // page, then copied at the write, a second fault (and, with two threads
  // running, an interrupt to the other processor to forget the first).
  std::memset(static_cast<void*>(at), 0, sizeof(bdd_node));
  ++block_used_;
  ++nb_nodes_;
  return at;
}

long long bddpp_manager::Nb_nodes() const { return nb_nodes_; }


bdd_node* bddpp_manager::unique_lookup(long var_id, int else_link, bdd_node* t, bdd_node* e,
                                       std::size_t& free_slot, std::size_t& hash) const {
  std::size_t mask = unique_slots_.size() - 1;
  hash = identity_hash(var_id, else_link, t, e);
  std::uintptr_t tag = slot_tag(hash);
  std::size_t i = hash & mask;
  while (std::uintptr_t slot = unique_slots_[i]) {
    if ((slot >> slot_tag_shift) == tag) {
      bdd_node* n = slot_node(slot);
      if (n->then_node == t && n->else_node == e && n->var_id == var_id &&
          n->else_link == else_link)
        return n;
    }
    i = (i + 1) & mask;
  }
  free_slot = i;
  return nullptr;
}

void bddpp_manager::unique_place(std::size_t slot, bdd_node* node, std::size_t hash) {
  unique_slots_[slot] = make_slot(node, hash);
  // Up to three quarters full: each slot carries 16 bits of its node's hash,
  // so a probe past other nodes rarely reads them, and the table costs a
  // third less than at half load.
  if (++unique_used_ * 4 > unique_slots_.size() * 3) unique_grow();
}

void bddpp_manager::unique_insert(bdd_node* node) {
  std::size_t mask = unique_slots_.size() - 1;
  std::size_t hash = identity_hash(node->var_id, node->else_link, node->then_node, node->else_node);
  std::size_t i = hash & mask;
  while (std::uintptr_t slot = unique_slots_[i]) {
    bdd_node* n = slot_node(slot);
    if (n->then_node == node->then_node && n->else_node == node->else_node &&
        n->var_id == node->var_id && n->else_link == node->else_link) {
      unique_slots_[i] = make_slot(node, hash);
      return;
    }
    i = (i + 1) & mask;
  }
  unique_place(i, node, hash);
}

void bddpp_manager::unique_grow() {
  bdd_table<std::uintptr_t> old = unique_table_of(unique_slots_.size() * 2);
  old.swap(unique_slots_);
  std::size_t mask = unique_slots_.size() - 1;
  // Rehashing reads every node and then its new slot, both in random order:
  // each would wait for memory, so the nodes 16 slots ahead are fetched
  // early, and the new slots of those 8 ahead (whose nodes have arrived).
  constexpr std::size_t node_ahead = 16, slot_ahead = 8;
  const std::size_t count = old.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + node_ahead < count && old[k + node_ahead])
      __builtin_prefetch(slot_node(old[k + node_ahead]));
    if (k + slot_ahead < count && old[k + slot_ahead]) {
      const bdd_node* m = slot_node(old[k + slot_ahead]);
      __builtin_prefetch(
          &unique_slots_[identity_hash(m->var_id, m->else_link, m->then_node, m->else_node) & mask],
          1);
    }
    const std::uintptr_t slot = old[k];
    if (!slot) continue;
    bdd_node* n = slot_node(slot);
    std::size_t hash = identity_hash(n->var_id, n->else_link, n->then_node, n->else_node);
    std::size_t i = hash & mask;
    while (unique_slots_[i]) i = (i + 1) & mask;
    unique_slots_[i] = make_slot(n, hash);
  }
}

void bddpp_manager::Map_integrate(bdd_node* node) {
  if (!node) return;
  if (unique_released_) unique_rebuild();
  integrated_ = true;
  unique_insert(node);
}

void bddpp_manager::Release_unique_table() {
  if (integrated_ || unique_released_) return;
  bdd_table<std::uintptr_t>().swap(unique_slots_);
  unique_released_ = true;
}

void bddpp_manager::unique_rebuild() {
  std::size_t slot_count = initial_unique_slots;
  while (unique_used_ * 4 > slot_count * 3) slot_count *= 2;
  unique_table_of(slot_count).swap(unique_slots_);
  unique_released_ = false;
  const std::size_t mask = slot_count - 1;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    bdd_node* nodes = blocks_[b].memory.data();
    const std::size_t used = b + 1 == blocks_.size() ? block_used_ : blocks_[b].capacity;
    for (std::size_t k = 0; k < used; ++k) {
      bdd_node* n = nodes + k;
      // (A node whose construction failed has no children.)
      if (n == one_node || !n->then_node || is_variable_node(n)) continue;
      const std::size_t hash = identity_hash(n->var_id, n->else_link, n->then_node, n->else_node);
      std::size_t i = hash & mask;
      while (unique_slots_[i]) i = (i + 1) & mask;
      unique_slots_[i] = make_slot(n, hash);
    }
  }
}

int bddpp_manager::index_of_node(const bdd_node* n) const {
  if (!n->owned) return -3;
  if (n->var_id < 0) return -1;
  return index_of_id[n->var_id];
}

bdd_node* bddpp_manager::Find_or_create_bdd_node(long index, int then_link, int else_link,
                                                 bdd_node* then_node, bdd_node* else_node,
                                                 int& link) {
  link *= then_link;
  if (index == -1) return one_node;
  // An index past the last variable has no variable to test: treated like
  // the other impossible indexes rather than read outside the tables.
  if (index < 0 || index >= nb_vars || !then_node || !else_node) return nullptr;
  int s = then_link * else_link;
  if (then_node == one_node && else_node == one_node)
    return s == 1 ? one_node : var_nodes[id_of_index[index]];
  int t = then_node == one_node ? -1 : index_of_node(then_node);
  int e = else_node == one_node ? -1 : index_of_node(else_node);
  if ((t >= 0 && index >= t) || (e >= 0 && index >= e)) {
    diagnostics() << "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
                  << "  index " << index << " is not less than ";
    if (t >= 0 && index >= t)
      diagnostics() << " its then node index (" << t << ")";
    else
      diagnostics() << " its else node index (" << e << ")";
    diagnostics() << std::endl;
    return nullptr;
  }
  int var = id_of_index[index];
  if (unique_released_) unique_rebuild();
  std::size_t slot, hash;
  if (bdd_node* found = unique_lookup(var, s, then_node, else_node, slot, hash)) return found;
  // The one place where internal nodes come into being.
  long long id = next_node_id;
  if (id == bdd_node::max_node_id) id = -1;  // the last number is never given
  bool reserved = false;
  int shape = -1, lower = -1;
  if (ledger_) {
    // Is it one of the three nodes of comparing two literals?
    const bool t_lit = is_variable_node(then_node);
    const bool e_lit = is_variable_node(else_node);
    if (t_lit && else_node == one_node && s == 1) {
      shape = bdd_comparison_ledger::upper_then_lower, lower = index_of_node(then_node);
    } else if (e_lit && then_node == one_node && s == -1) {
      shape = bdd_comparison_ledger::upper_else_lower, lower = index_of_node(else_node);
    } else if (t_lit && then_node == else_node && s == -1) {
      shape = bdd_comparison_ledger::upper_both_lower, lower = index_of_node(then_node);
    }
    if (shape >= 0) {
      long long r = ledger_->reserved_id(static_cast<bdd_comparison_ledger::shape>(shape),
                                         static_cast<int>(index), lower);
      if (r >= 0) id = r, reserved = true;
    }
  }
  if (id < 0) node_numbers_run_out(1);
  // The node is built unregistered and put straight into the free slot the
  // lookup ended on.
  bdd_node* n = new (allocate_node_storage()) bdd_node(nullptr, id, var, 0, s, then_node, else_node);
  n->owned = 1;
  unique_place(slot, n, hash);
  if (!reserved) {
    ++next_node_id;
    if (shape >= 0)
      ledger_->note_real_node(static_cast<bdd_comparison_ledger::shape>(shape),
                              static_cast<int>(index), lower);
  }
  ++then_node->ref_count;
  ++else_node->ref_count;
  return n;
}

// ---------------------------------------------------------------------------
// Deferred literal comparisons

namespace {
bool deferred_comparisons_default = true;
}

void bddpp_manager::Set_deferred_comparisons_default(bool enabled) {
  deferred_comparisons_default = enabled;
}

bool bddpp_manager::Deferred_comparisons_default() { return deferred_comparisons_default; }

void bddpp_manager::Defer_literal_comparisons() {
  if (!ledger_) ledger_ = std::make_unique<bdd_comparison_ledger>(nb_vars);
}

bool bddpp_manager::Has_recorded_definition(long index) const {
  return ledger_ && index <= INT32_MAX && ledger_->has_equation(static_cast<int>(index));
}

// The ledger covers the variables that existed when deferring started; a
// variable declared later cannot be numbered, and numbering it wrongly would
// silently rename signals, so that is an internal error.
static void check_ledger_range(const bdd_comparison_ledger& ledger, long index) {
  if (index < 0 || index >= ledger.nb_vars()) {
    diagnostics() << "INTERNAL ERROR: deferred comparison of variable index " << index
                  << " declared after deferring started" << std::endl;
    fatal_exit(1);
  }
}

void bddpp_manager::Record_comparison_batch(long index) {
  if (!ledger_) return;
  check_ledger_range(*ledger_, index);
  const long long created = ledger_->record_batch(static_cast<int>(index), next_node_id);
  // The batch numbers next_node_id .. next_node_id + created - 1.
  if (created > bdd_node::max_node_id - next_node_id) node_numbers_run_out(created);
  next_node_id += created;
}

void bddpp_manager::Record_definition(long index) {
  if (!ledger_) return;
  check_ledger_range(*ledger_, index);
  ledger_->add_equation(static_cast<int>(index));
}

// ---------------------------------------------------------------------------
// Variables by name

std::uint32_t bdd_name_table::hash_of(const std::string& name) { return name_hash(name); }

int bdd_name_table::find(const std::string& name, const std::string* names) const {
  if (slots_.empty()) return -1;
  const std::uint32_t hash = hash_of(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].id_plus_one; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && names[slots_[i].id_plus_one - 1] == name)
      return slots_[i].id_plus_one - 1;
  }
  return -1;
}

int bdd_name_table::find_or_enter(const std::string& name, int id, const std::string* names) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = hash_of(name);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].id_plus_one; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && names[slots_[i].id_plus_one - 1] == name)
      return slots_[i].id_plus_one - 1;
  }
  slots_[i] = slot{id + 1, hash};
  ++used_;
  return -1;
}

void bdd_name_table::reserve(std::size_t count) {
  std::size_t slot_count = slots_.empty() ? 32 : slots_.size();
  while (count * 2 > slot_count) slot_count *= 2;
  if (slot_count != slots_.size()) rehash(slot_count);
}

void bdd_name_table::rehash(std::size_t slot_count) {
  rehash_slots(
      slots_, slot_count, [](const slot& s) { return s.id_plus_one != 0; },
      [](const slot& s) { return s.hash; });
}

// ---------------------------------------------------------------------------
// Variables

void bddpp_manager::grow_variable_arrays(int new_capacity) {
  // Never negative; as a 32-bit unsigned count the arrays' byte sizes
  // visibly cannot overflow (whole-program optimisation otherwise warns
  // about new[]'s overflow path).
  const std::uint32_t count = static_cast<std::uint32_t>(new_capacity);
  std::string* new_names = new std::string[count];
  bdd_node** new_var_nodes = new bdd_node*[count]();
  int* new_index_of_id = new int[count]();
  int* new_id_of_index = new int[count]();
  for (int i = 0; i < nb_vars; ++i) {
    if (names) new_names[i] = names[i];  // copied: the old strings stay valid (see `names`)
    new_var_nodes[i] = var_nodes[i];
    new_index_of_id[i] = index_of_id[i];
    new_id_of_index[i] = id_of_index[i];
  }
  if (names) retired_names_.emplace_back(names);
  delete[] var_nodes;
  delete[] index_of_id;
  delete[] id_of_index;
  names = new_names;
  var_nodes = new_var_nodes;
  index_of_id = new_index_of_id;
  id_of_index = new_id_of_index;
  capacity = new_capacity;
}

void bddpp_manager::Reserve_vars(long count) {
  if (count > max_vars) variable_limit_met(count);
  if (count > capacity && count <= std::numeric_limits<int>::max())
    grow_variable_arrays(static_cast<int>(count));
  // The name table takes its size when it is next used, which a manager
  // whose variables are all declared distinct may never do.
  if (count > 0)
    pending_name_reserve_ = std::max(pending_name_reserve_, static_cast<std::size_t>(count));
}

void bddpp_manager::Release_names() {
  delete[] names;
  names = nullptr;
  retired_names_.clear();
  name_table = bdd_name_table();
  named_vars_ = 0;
  pending_name_reserve_ = 0;
}

void bddpp_manager::restore_names() {
  if (!names) names = new std::string[static_cast<std::uint32_t>(capacity)];
}

void bddpp_manager::index_names() {
  restore_names();
  if (pending_name_reserve_ > 0) {
    name_table.reserve(std::max(pending_name_reserve_, static_cast<std::size_t>(nb_vars)));
    pending_name_reserve_ = 0;
  }
  for (; named_vars_ < nb_vars; ++named_vars_)
    name_table.find_or_enter(names[named_vars_], named_vars_, names);
}

bdd_node* bddpp_manager::New_node_var_last(const std::string& name) {
  return declare_var_last(name, nullptr);
}

bdd_node* bddpp_manager::declare_var_last(const std::string& name, std::string* taken) {
  // The arrays grow before the name is looked up: the one lookup that finds
  // a name or enters it must be able to enter it as id nb_vars, whose string
  // goes to names[nb_vars]. So a known name given to a full manager still
  // doubles its capacity, which is room only: no id or output changes.
  if (nb_vars == capacity) {
    if (nb_vars >= max_vars) {
      // No room for one more: only a name already declared is answered.
      index_names();
      const int known = name_table.find(name, names);
      if (known >= 0) return var_nodes[known];
      variable_limit_met(nb_vars + 1LL);
    }
    grow_variable_arrays(next_capacity());
  }
  index_names();
  int known = name_table.find_or_enter(name, nb_vars, names);
  if (known >= 0) return var_nodes[known];
  ++named_vars_;
  if (taken) names[nb_vars] = std::move(*taken);
  else names[nb_vars] = name;
  return make_var_node();
}

bdd bddpp_manager::New_distinct_var_last(std::string&& name) {
  if (nb_vars == capacity) {
    if (nb_vars >= max_vars) variable_limit_met(nb_vars + 1LL);
    grow_variable_arrays(next_capacity());
  }
  restore_names();
  names[nb_vars] = std::move(name);
  return bdd(this, 1, make_var_node());
}

bdd_node* bddpp_manager::make_var_node() {
  const int n = nb_vars;
  // The variable's own node does not count its references to the terminal.
  // It stays out of the unique table: Find_or_create_bdd_node answers its
  // identity (both children the terminal, else link -1) from var_nodes
  // before any lookup, so an entry would only be probed past and rehashed.
  if (next_node_id == bdd_node::max_node_id) node_numbers_run_out(1);
  bdd_node* node = new (allocate_node_storage())
      bdd_node(nullptr, next_node_id, n, 0, -1, one_node, one_node);
  node->owned = 1;
  var_nodes[n] = node;
  ++next_node_id;
  index_of_id[n] = n;
  id_of_index[n] = n;
  ++nb_vars;
  return node;
}

bdd bddpp_manager::New_var_last(const std::string& name) {
  return bdd(this, 1, New_node_var_last(name));
}

bdd bddpp_manager::New_var_last(std::string&& name) {
  return bdd(this, 1, declare_var_last(name, &name));
}

bdd bddpp_manager::Bdd_one() { return bdd(this, 1, one_node); }
bdd bddpp_manager::Bdd_zero() { return bdd(this, -1, one_node); }

bdd bddpp_manager::Bdd_var_by_id(long id) {
  if (id < 0 || id >= nb_vars) {
    diagnostics() << "calling bddpp_manager::Bdd_var_by_id() with id= " << id << " :out of range!"
                  << std::endl;
    return Bdd_zero();
  }
  return bdd(this, 1, var_nodes[id]);
}

bdd bddpp_manager::Bdd_var_by_index(long index) {
  if (index == -1) return Bdd_one();
  if (index < 0 || index >= nb_vars) {
    diagnostics() << "calling bddpp_manager::Bdd_var_by_index() with index= " << index
                  << " :out of range!" << std::endl;
    return bdd();
  }
  return bdd(this, 1, var_nodes[id_of_index[index]]);
}

bdd bddpp_manager::Bdd_var_by_name(const std::string& name) {
  index_names();
  int known = name_table.find(name, names);
  if (known < 0) return Bdd_zero();
  return Bdd_var_by_id(known);
}

long bddpp_manager::Index_var_by_name(const std::string& name) {
  index_names();
  int known = name_table.find(name, names);
  if (known < 0) return -1;
  return index_of_id[known];
}

long bddpp_manager::Bdd_if_id(const bdd& f) {
  if (f.manager_ptr != this || !f.node()) {
    diagnostics() << "Error in bddpp_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!"
                  << std::endl;
    return -3;
  }
  return f.node()->var_id;
}

long bddpp_manager::Bdd_if_index(const bdd& f) {
  if (f.manager_ptr != this || !f.node()) {
    diagnostics()
        << "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!"
        << std::endl;
    return -3;
  }
  if (f.node()->var_id < 0) return -1;
  return index_of_id[f.node()->var_id];
}

long bddpp_manager::Index_var_by_bdd(const bdd& f) { return Bdd_if_index(f); }

std::string bddpp_manager::Name_var_by_bdd(const bdd& f) {
  long id = Bdd_if_id(f);
  if (id >= 0 && id < nb_vars) return Name_of_id(id);
  if (f.node() && f.node()->var_id == -1) return f.link_type() == 1 ? "1" : "0";
  diagnostics() << "error in bddpp_manager::Name_var_by_bdd()\n"
                << "bdd defined by: " << f << ", is not correct ...\n"
                << "(typebdd = " << id << ")" << std::endl;
  fatal_exit(1);
}

std::string bddpp_manager::Name_var_by_index(long index) {
  // Out-of-range indexes are a caller error; answer the neutral "?" rather
  // than read outside the tables.
  if (index < 0 || index >= nb_vars) return "?";
  return Name_of_id(id_of_index[index]);
}

// ---------------------------------------------------------------------------
// Cofactors of the root

bdd bddpp_manager::Bdd_then(const bdd& f) {
  if (!f.node()) return bdd();
  if (f.node()->var_id < 0) return Bdd_one();
  return bdd(this, f.link_type(), f.node()->then_node);
}

bdd bddpp_manager::Bdd_else(const bdd& f) {
  if (!f.node()) return bdd();
  if (f.node()->var_id < 0) return Bdd_one();
  return bdd(this, f.link_type() * f.node()->else_link, f.node()->else_node);
}

bdd bddpp_manager::Bdd_if(const bdd& f) {
  long id = f.node() ? f.node()->var_id : -3;
  long index = id >= 0 && id < nb_vars ? index_of_id[id] : id;
  if (index < 0 || index >= nb_vars) {
    diagnostics() << "\ncalling bddpp_manager::Bdd_if() with bdd index= " << index
                  << " :out of range!" << std::endl;
    return Bdd_zero();
  }
  return bdd(this, 1, var_nodes[id_of_index[index]]);
}

// ---------------------------------------------------------------------------
// Classification

// A null handle, or one of another manager, is no variable of this one.
int bddpp_manager::Bdd_is_var(const bdd& f) {
  return f.manager_ptr == this && f.node() && is_variable_node(f.node()) && f.link_type() == 1;
}

int bddpp_manager::Bdd_is_negvar(const bdd& f) {
  return f.manager_ptr == this && f.node() && is_variable_node(f.node()) && f.link_type() == -1;
}

int bddpp_manager::Bdd_is_tautology(const bdd& f, int value) {
  return value != 0 ? Bdd_is_one_tautologic(f) : Bdd_is_zero_tautologic(f);
}

int bddpp_manager::Bdd_is_tautology(const bdd& f) { return f.node() == one_node ? 1 : 0; }

int bddpp_manager::Bdd_is_one_tautologic(const bdd& f) {
  return f.node() == one_node && f.link_type() == 1 ? 1 : 0;
}

int bddpp_manager::Bdd_is_zero_tautologic(const bdd& f) {
  return f.node() == one_node && f.link_type() == -1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Memoised walks, marks and numbering

void bddpp_manager::end_walk() {
  for (bdd_node* n : walk_seen_) n->visited = 0;
  walk_seen_.clear();
}

bool bddpp_manager::in_store(const bdd_node* n) const {
  // Compared as addresses: the node may belong to no block of this manager.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(n);
  for (const node_block& b : blocks_) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(b.memory.data());
    if (at >= first && at < first + b.capacity * sizeof(bdd_node)) return true;
  }
  return false;
}

void bddpp_manager::Bdd_clear_marks(bdd_node* node) {
  // Each distinct node is cleared once: clearing along every path gives the
  // same marks and costs exponential time on shared diagrams.
  if (!node) return;
  std::vector<bdd_node*> todo{node};
  while (!todo.empty()) {
    bdd_node* n = todo.back();
    todo.pop_back();
    if (!first_visit(n)) continue;
    n->mark = 0;
    if (n->var_id >= 0 && n->var_id < nb_vars && n->owned) {
      int index = index_of_id[n->var_id];
      if (index >= 0 && index < nb_vars && n->then_node && n->else_node) {
        todo.push_back(n->else_node);
        todo.push_back(n->then_node);
      }
    }
  }
  end_walk();
}

void bddpp_manager::Bdd_global_clear_marks() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    std::size_t used = b + 1 == blocks_.size() ? block_used_ : blocks_[b].capacity;
    bdd_node* nodes = blocks_[b].memory.data();
    for (std::size_t i = 0; i < used; ++i) nodes[i].mark = 0;
  }
}

int bddpp_manager::Node_number(const bdd_node* node) const {
  auto found = node_numbers_.find(node);
  return found == node_numbers_.end() ? 0 : found->second;
}

long bddpp_manager::Bdd_incremental_id(bdd_node* node, long start) {
  if (!node) {
    diagnostics() << "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!"
                  << std::endl;
    return start;
  }
  if (node->mark) return start;
  node->mark = 1;
  node_numbers_[node] = static_cast<int>(start);
  if (!node->then_node || !node->else_node) return start + 1;
  long next = Bdd_incremental_id(node->then_node, start + 1);
  return Bdd_incremental_id(node->else_node, next);
}
