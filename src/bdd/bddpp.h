// The BDD package: reduced ordered binary decision diagrams with complement
// edges on the else side, one canonical node store per manager, and the
// operations the rest of fsmfuse builds functions with.
//
// A function is a signed edge: a link type (+1 plain, -1 complemented) and a
// node. Every manager has one terminal node; the constant one is (+1,
// terminal), zero is (-1, terminal). Nodes are numbered in creation order
// (`node_id`) and those numbers reach the output files, so every operation
// below creates its nodes in one fixed order; the operation caches only ever
// find again what the unique table would have found.
//
// Nodes are never freed while their manager lives. They are allocated in
// blocks owned by the manager.
#ifndef FSMFUSE_BDD_BDDPP_H
#define FSMFUSE_BDD_BDDPP_H

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd_table.h"
#include "hash_mix.h"
#include "int_set.h"

class bddpp_manager;
class bdd_node;
class bdd_comparison_ledger;
class text_sink;

// What a manager throws past the node budget (bddpp_manager::Set_node_budget).
class bdd_node_budget_exceeded : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "BDD node budget exceeded"; }
};

// ---------------------------------------------------------------------------
// The handle: a value that names one function of one manager. Nodes live
// as long as their manager, so a handle holds no reference: it is copied and
// dropped as two words, without touching the node (a handle copy used to
// count in the node, a write to a cache line the copy had no other reason
// to reach: 7% of the user time of hyp.blif merged with itself).
class bdd {
 public:
  bddpp_manager* manager_ptr;  // null in a null handle

  bdd() : manager_ptr(nullptr), edge_(0) {}
  bdd(bddpp_manager* manager, int link, bdd_node* node)
      : manager_ptr(manager),
        edge_(reinterpret_cast<std::uintptr_t>(node) |
              (static_cast<std::uintptr_t>(link) & link_bits)) {}

  // +1 or -1; 0 in a null handle.
  int link_type() const {
    return static_cast<int>(static_cast<std::uint32_t>(edge_ << 30)) >> 30;
  }
  // Null in a null handle.
  bdd_node* node() const { return reinterpret_cast<bdd_node*>(edge_ & ~link_bits); }
  bddpp_manager* manager_ref() const { return manager_ptr; }

  friend bool operator==(const bdd& f, const bdd& g);

 private:
  // The node's address and the link in one word, so that a handle is two
  // words (a network holds two per equation): nodes are aligned to at least
  // 8 bytes, and the two low bits keep the link in two's complement (+1 as
  // 01, -1 as 11, 0 as 00).
  static constexpr std::uintptr_t link_bits = 3;
  std::uintptr_t edge_;
};

bool operator==(const bdd& f, const bdd& g);
bool operator!=(const bdd& f, const bdd& g);
// "adr manager= <ptr>, link type =<link>, adr node= <ptr>, " and, for a
// non-null node, "node signature: <signature>"; no line end.
std::ostream& operator<<(std::ostream& os, const bdd& f);

// ---------------------------------------------------------------------------
// One shared node. Internal nodes: if variable `var_id` then `then_node`
// (always a plain edge) else `else_node` negated when `else_link` is -1.
// The terminal has var_id -1, no children and else_link +1.
class bdd_node {
 public:
  bdd_node* then_node;         // null for the terminal
  bdd_node* else_node;         // null for the terminal
  // The creation number has a word of its own: it is written in the output
  // as a decimal number, and a composition numbers about 1.5 n^2 nodes for n
  // equations (most of them only reserved, see comparison_ledger.h), so it
  // must hold every number a run can reach, exactly.
  long long node_id;           // creation number: 1 for the terminal, then 2, 3, ...
  // The variable, the else link, the mark and a walk's flag share a word,
  // and the count and the ownership flag another: with the two children
  // the node is 32 bytes, two to a cache line. Most of an operation's time
  // is spent waiting for nodes and table slots, so their size decides its
  // speed.
  int var_id : 28;             // id of the node's variable; -1 for the terminal
  int else_link : 2;           // +1 or -1
  unsigned mark : 1;           // 0 or 1: visit mark of the printers and walks
  // Private to the manager's walks: set while a walk has seen the node, and
  // cleared again before the walk returns.
  unsigned visited : 1;
  // Parent nodes pointing here (handles count no reference, see `bdd`).
  // Never read to free anything; past 2^31 - 1 it would wrap round to 0 (a
  // well-defined unsigned field).
  unsigned ref_count : 31;
  // Set when a manager built the node (the node belongs to that manager's
  // store); clear for a node built on its own.
  unsigned owned : 1;

  // The largest creation number a node can hold: every number below 2^63.
  static constexpr long long max_node_id = 0x7FFFFFFFFFFFFFFFLL;
  // The largest variable id a node can hold: 2^27 - 1, so a manager has at
  // most 2^27 (134,217,728) variables.
  static constexpr long max_var_id = (1L << 27) - 1;

  // Builds a node; an internal node (var_id >= 0) given a manager is entered
  // into that manager's unique table. Nodes are normally made by
  // bddpp_manager::Find_or_create_bdd_node, which places them in its blocks.
  bdd_node(bddpp_manager* manager, long long node_id, long var_id, int ref_count,
           int else_link, bdd_node* then_node, bdd_node* else_node);

  // The 64-bit key of this node as defined by bdd_node_signature(); -1 for
  // the terminal. Computed on demand rather than stored: nodes stay small.
  long long signature() const;
};

// The 64-bit node key that operator<< prints as "node signature" (in error
// reports, whose text stays fixed): bit 0 the else link (1 for +1), the else
// child's node_id shifted by 1, the then child's shifted by 21, the low 23
// bits of `var` shifted by 41; `var` itself for -1 and -3. The fields only
// stay disjoint below 2^20 nodes, so the unique table does not rely on it.
long long bdd_node_signature(long var, int else_link, bdd_node* then_node, bdd_node* else_node);

// ---------------------------------------------------------------------------
// The variables by name: an open-addressing table of ids whose names live in
// the manager's `names` array, so that a name is stored once. Each slot also
// keeps 32 bits of the name's hash, which spares most string comparisons and
// every rehash of a name when the table grows. It hashes and grows with the
// tools of open_addressing.h but is not a name_view_table: since the names
// are in the array, a slot is 8 bytes (id and hash) where a view is 24 (the
// text's address and length beside them). With 200,000 names the view table
// took three times the memory, a quarter more time to declare them and an
// eighth more to look them up.
class bdd_name_table {
 public:
  // The id named `name`, or -1.
  int find(const std::string& name, const std::string* names) const;
  // The id named `name`; when there is none, enters `id` under it and
  // returns -1, and the caller stores the name at names[id]. One hash.
  int find_or_enter(const std::string& name, int id, const std::string* names);
  // Makes room for `count` names in all, so that entering them rehashes nothing.
  void reserve(std::size_t count);

 private:
  struct slot {
    int id_plus_one;  // 0: empty
    std::uint32_t hash;
  };
  std::vector<slot> slots_;
  std::size_t used_ = 0;
  static std::uint32_t hash_of(const std::string& name);
  void grow() { rehash(slots_.empty() ? 32 : slots_.size() * 2); }
  void rehash(std::size_t slot_count);
};

// ---------------------------------------------------------------------------
class bddpp_manager {
 public:
  // Variables. Ids are creation numbers; indexes the position in the order
  // (variables are only appended, so index == id, but each table is used
  // where its meaning is meant).
  // The most variables a manager holds: a node's var_id field keeps ids up
  // to bdd_node::max_var_id. Declaring one more, or reserving room for more,
  // stops the run with a message that names the limit.
  static constexpr long max_vars = bdd_node::max_var_id + 1;
  int nb_vars;
  int capacity;              // length of the four per-variable arrays
  // node_id of the next node created. It never passes
  // bdd_node::max_node_id, which is never given: the numbers given run up to
  // 2^63 - 2, and a node past them stops the run with a message.
  long long next_node_id;
  // by id; a name's string stays where it is while the manager lives (the
  // arrays an earlier capacity used are kept), so a caller may hold
  // pointers into it. Null once the names are released (Release_names).
  std::string* names;
  bdd_node** var_nodes;      // the variable's own node (positive literal), by id
  int* index_of_id;          // by id
  int* id_of_index;          // by index
  bdd_name_table name_table;  // by name; see New_distinct_var_last
  bdd_node* one_node;        // the terminal

  bddpp_manager();
  ~bddpp_manager();
  bddpp_manager(const bddpp_manager&) = delete;
  bddpp_manager& operator=(const bddpp_manager&) = delete;

  // --- Variables and constants ---------------------------------------------
  // Makes room for `count` variables in all, for a caller that knows how
  // many it will declare: the per-variable arrays and the name table then
  // reach their final size at once instead of by repeated doubling.
  void Reserve_vars(long count);
  bdd New_var_last(const std::string& name);
  bdd_node* New_node_var_last(const std::string& name);
  // The same, taking the name's string over when it declares a variable (a
  // name already declared is left as it was).
  bdd New_var_last(std::string&& name);
  // Declares `name`, which the caller knows no variable of this manager
  // bears, taking its string over. The name is entered in `name_table` only
  // when a lookup by name first needs it: a manager whose names are never
  // looked up (a composite machine's) never builds the table. Given a name
  // already declared, it would make a second variable of that name.
  bdd New_distinct_var_last(std::string&& name);
  bdd Bdd_one();
  bdd Bdd_zero();
  bdd Bdd_var_by_id(long id);
  bdd Bdd_var_by_index(long index);
  bdd Bdd_var_by_name(const std::string& name);
  long Index_var_by_name(const std::string& name);
  long Bdd_if_id(const bdd& f);
  long Bdd_if_index(const bdd& f);
  long Index_var_by_bdd(const bdd& f);
  std::string Name_var_by_bdd(const bdd& f);
  std::string Name_var_by_index(long index);
  // The name of the variable `id` (in range), read in place; empty once the
  // names are released.
  const std::string& Name_of_id(long id) const {
    static const std::string released;
    return names ? names[id] : released;
  }
  // Gives back every variable's name (the arrays of names and the name
  // table), for a manager whose names nobody reads again: a machine merged
  // into one that has names of its own, and about to be let go. Its
  // variables, nodes and functions stay; the names read afterwards are
  // empty, and a variable declared afterwards is named as usual (a lookup
  // by name then only finds those).
  void Release_names();

  // --- Cofactors of the root ------------------------------------------------
  bdd Bdd_then(const bdd& f);
  bdd Bdd_else(const bdd& f);
  bdd Bdd_if(const bdd& f);

  // --- Classification (1 true, 0 false) -------------------------------------
  int Bdd_is_var(const bdd& f);
  int Bdd_is_negvar(const bdd& f);
  int Bdd_is_tautology(const bdd& f, int value);
  int Bdd_is_tautology(const bdd& f);
  int Bdd_is_one_tautologic(const bdd& f);
  int Bdd_is_zero_tautologic(const bdd& f);
  // Whether f has more than `limit` paths to one: the number of products
  // of its level-0 cover. Linear in f's nodes, whatever the count.
  bool Bdd_one_paths_exceed(const bdd& f, unsigned long long limit);

  // --- Node store -----------------------------------------------------------
  // Enters `node` into the unique table, replacing a node of the same
  // identity (variable, children, else link) if one is there.
  void Map_integrate(bdd_node* node);
  // The canonical node for: if the variable at `index` then (then_link,
  // then_node) else (else_link, else_node). Multiplies `link` by then_link;
  // callers pass link = 1 and read the result's link type from it. Returns
  // null (after a diagnostic) when the order would be broken.
  bdd_node* Find_or_create_bdd_node(long index, int then_link, int else_link,
                                    bdd_node* then_node, bdd_node* else_node, int& link);
  // Number of nodes held, the terminal included.
  long long Nb_nodes() const;

  // --- Marks and numbering --------------------------------------------------
  void Bdd_clear_marks(bdd_node* node);
  void Bdd_global_clear_marks();
  long Bdd_incremental_id(bdd_node* node, long start);
  // The number the last numbering walk over `node` gave it; 0 if none did.
  int Node_number(const bdd_node* node) const;

  // --- Boolean operations ---------------------------------------------------
  bdd Bdd_not(const bdd& f);
  bdd_node* Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& link);
  bdd Bdd_and(const bdd& f, const bdd& g);
  // The same conjunction, step for step, without the operation cache: for
  // operands whose recursion ends at once (a variable over functions below
  // it), where looking a result up costs as much as making it. The cache
  // never changes a result, so neither the nodes made nor their order differ.
  bdd_node* Bdd_and_uncached(int a, bdd_node* x, int b, bdd_node* y, int& link);
  bdd_node* Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& link);
  bdd Bdd_or(const bdd& f, const bdd& g);
  bdd Bdd_ite(const bdd& f, const bdd& g, const bdd& h);
  bdd Bdd_ite(int link, long index, const bdd& g, const bdd& h);
  bdd Bdd_xor(const bdd& f, const bdd& g);
  bdd Bdd_xnor(const bdd& f, const bdd& g);
  int Bdd_equiv(const bdd& f, const bdd& g);
  int Bdd_imply(const bdd& f, const bdd& g);
  int Bdds_excl(const bdd& f, const bdd& g);
  bdd Bdd_compose(const bdd& f, const bdd& x, const bdd& g);
  bdd Bdd_compose_loc(const bdd& f, const bdd& x, const bdd& g);

  // --- Supports, literal arrays, cubes, restriction, quantification ---------
  // A literal array has one int per variable index: 1 positive, 0 negated,
  // 2 absent. Callers size it to nb_vars.
  int Bdd_node_depends_on(bdd_node* f, bdd_node* v);
  int Bdd_depends_on(const bdd& f, const bdd& v);
  int_set set_of_id_depend_on(const bdd& f);
  int_set set_of_index_depend_on(const bdd& f);
  void Present_variables(const bdd& f, int* present);
  int exists_common_variables(const bdd& f, const bdd& g);
  int Bdd_is_cube(const bdd& f);
  void Bdd_node_to_literals(int link, bdd_node* f, int* literals);
  void Bdd_to_literals(const bdd& f, int* literals);
  bdd Literals_to_bdd(int* literals);
  int Bdd_OneSat(bdd_node* f, int link, int* literals);
  bdd Bdd_satisfy(const bdd& f);
  bdd_node* Bdd_cube_reduce(int link, bdd_node* f, int* literals, int& out_link);
  bdd_node* Bdd_cube_reduce(int link, bdd_node* f, int c_link, bdd_node* c, int& out_link);
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c);
  bdd Bdd_exist(const bdd& f, const bdd& v);
  bdd Bdd_reduce(const bdd& f, const bdd& c);

  // --- Structure listing (indented if/else text, used by error reports) ----
  void Print_bdd_structure(std::ostream& os, const bdd& f);
  void Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* n);
  void Chars(char c, int count, std::ostream& os);

  // --- Sum-of-products covers (bdd_sop.cpp) ---------------------------------
  // A cover is a list of cubes (or constants) of this manager whose OR is
  // the function; the list passed in is cleared first. Level 1, 2, 3 select
  // Bdd_sop_1, Bdd_sop_2, Bdd_sop_2plus; any other level Bdd_sop_0.
  void Bdd_sop(const bdd& f, std::list<bdd>& cover, int level);
  void Bdd_sop_0(const bdd& f, std::list<bdd>& cover);
  void Bdd_sop_1(const bdd& f, std::list<bdd>& cover);
  void Bdd_sop_2(const bdd& f, std::list<bdd>& cover);
  void Bdd_sop_2plus(const bdd& f, std::list<bdd>& cover);
  void Bdd_prime_implicants(const bdd& f, std::list<bdd>& primes);
  void Bdd_essential_implicants(const bdd& f, std::list<bdd>& essential,
                                std::list<bdd>& others);

  // --- Text output (bdd_text.cpp) -------------------------------------------
  std::string Print_product_to_String_pref_suff(const char* and_sep, const char* not_prefix,
                                                const char* not_suffix, const bdd& p,
                                                const char* name_prefix,
                                                const char* name_suffix);
  std::string Print_sop_to_String_pref_suff(const char* or_sep, const char* and_sep,
                                            const char* not_prefix, const char* not_suffix,
                                            const bdd& f, const char* name_prefix,
                                            const char* name_suffix, int level);
  void Print_sop(const char* or_sep, const char* and_sep, const char* not_prefix,
                 const char* not_suffix, std::ostream& os, const bdd& f, int level);
  // One two-to-one multiplexer `.names` block per node not yet marked; marks
  // what it writes and never clears marks.
  void Print_node_for_eval_BLIF(const std::string& name_prefix, const std::string& name_suffix,
                                const std::string& node_prefix, std::ostream& os, bdd_node* n);
  // The same blocks gathered in `out`, for a writer that gathers a whole
  // file's text in one sink (the network's BLIF output).
  void Put_node_blocks_BLIF(text_sink& out, const std::string& name_prefix,
                            const std::string& name_suffix, const std::string& node_prefix,
                            bdd_node* n);

  // --- Deferred literal comparisons (composition of machines) ---------------
  // Composing machines compares every new equation's variable with the
  // variable of every earlier equation, and each comparison of two literals
  // builds up to three exclusive-or nodes that number all later nodes. Once
  // deferred, those nodes are numbered in batches without being built, and
  // built on demand, with their reserved ids, if an operation asks for one
  // (see comparison_ledger.h). Output is the same either way.
  //
  // Starts deferring on this manager; every variable must be declared.
  void Defer_literal_comparisons();
  bool Literal_comparisons_deferred() const { return ledger_ != nullptr; }
  // True when the variable at `index` defines an equation recorded here.
  bool Has_recorded_definition(long index) const;
  // Numbers the nodes of comparing the literal at `index` (no equation yet)
  // with the literal of every recorded definition, as Bdd_equiv would build
  // them in increasing order of index, and advances next_node_id past them.
  void Record_comparison_batch(long index);
  // Records that the variable at `index` now defines an equation.
  void Record_definition(long index);
  // Whether compositions defer their comparisons (the default); tests turn
  // it off to check that both ways give the same node ids.
  static void Set_deferred_comparisons_default(bool enabled);
  static bool Deferred_comparisons_default();

  // --- Tuning and tests -----------------------------------------------------
  // The operation caches never change which nodes are created nor their
  // order; switching them off is for tests that prove it and for
  // measurements.
  void Set_computed_tables(bool enabled);
  bool Computed_tables_enabled() const { return cache_enabled_; }
  // Shrinks the operation cache back to its first size, giving its memory
  // back, for a manager that will compute little or nothing more. What the
  // cache held is only ever found again, so no result changes.
  void Release_operation_cache();
  // Gives back the unique table as well, for a manager that will make no
  // node for a long while (a machine merged into another, whose nodes are
  // only read): its nodes stay, and the table is built again from them the
  // next time a node is looked up. A manager given nodes from outside its
  // own operations (Map_integrate, a node built with it) keeps its table,
  // since those could not be found again in its store.
  void Release_unique_table();
  // A ceiling on the nodes of each manager of the process, for harnesses
  // that run millions of inputs and would rather drop one that builds huge
  // diagrams than wait for it. Past it a manager refuses its next node
  // block as it does when the memory runs out, with a
  // `bdd_node_budget_exceeded` (a std::bad_alloc). 0, the default: none.
  static void Set_node_budget(long long nodes);
  // Entries the operation cache has now.
  std::size_t Operation_cache_entries() const { return cache_.size(); }

 private:
  struct node_block {
    bdd_table<bdd_node> memory;
    std::size_t capacity;
  };
  struct cache_entry {
    std::uintptr_t a, b, c, result;
  };

  // Node arena.
  std::vector<node_block> blocks_;
  std::size_t block_used_ = 0;  // nodes used in the last block
  long long nb_nodes_ = 0;      // internal nodes in the unique table
  bdd_node* allocate_node_storage();
  // Declares `name` last; its string is moved from `taken` when given.
  bdd_node* declare_var_last(const std::string& name, std::string* taken);
  // Makes a variable of the next id for a name already settled in names[].
  bdd_node* make_var_node();
  // name_table holds the names of variables [0, named_vars_); the others
  // were declared distinct and are entered by index_names() when a lookup
  // by name first comes. Reserve_vars' count is kept for that moment too.
  int named_vars_ = 0;
  std::size_t pending_name_reserve_ = 0;
  void index_names();

  // Unique table: open addressing on the node's full identity.
  bdd_table<std::uintptr_t> unique_slots_;  // tagged node addresses; 0 is empty
  std::size_t unique_used_ = 0;
  bool unique_released_ = false;  // see Release_unique_table
  bool integrated_ = false;       // a node was entered by Map_integrate
  // The table again after Release_unique_table: every node of the blocks
  // but the terminal and the variables' own nodes.
  void unique_rebuild();
  static std::size_t identity_hash(long var_id, int else_link, const bdd_node* t,
                                   const bdd_node* e) {
    return hash_words(reinterpret_cast<std::uintptr_t>(t),
                      reinterpret_cast<std::uintptr_t>(e) + (else_link < 0 ? 1u : 0u),
                      static_cast<std::uint64_t>(var_id));
  }
  // Null when absent, with `free_slot` the slot it would take and `hash`
  // its identity_hash, which unique_place is then given.
  bdd_node* unique_lookup(long var_id, int else_link, bdd_node* t, bdd_node* e,
                         std::size_t& free_slot, std::size_t& hash) const;
  void unique_insert(bdd_node* node);
  void unique_place(std::size_t slot, bdd_node* node, std::size_t hash);
  void unique_grow();

  // Operation caches (lossy, direct mapped).
  bdd_table<cache_entry> cache_;
  bool cache_enabled_ = true;
  // Lookups and hits since the cache was last reviewed.
  mutable std::size_t cache_lookups_ = 0;
  mutable std::size_t cache_hits_ = 0;
  // 64 MB of entries at most per manager; lossy beyond that.
  static constexpr std::size_t max_cache_entries = std::size_t(1) << 21;
  // Called before every operation; the test is inline, the review is not.
  void cache_fit() {
    if (cache_.empty() || cache_lookups_ >= cache_.size()) cache_review();
  }
  // Grows the cache to its share of the node store (one entry per two
  // nodes) when it earns its room, then starts a new count.
  //
  // A large cache only pays when results are asked for again. On circuits
  // (one small cover at a time, then translations) and on the n-queens
  // construction fewer than 1 lookup in 20 hits, and a cache grown with the
  // store loses time to memory misses and costs tens of megabytes. So the
  // cache is reviewed after as many lookups as it has entries, and grows
  // only when a quarter of them hit.
  void cache_review();
  // The operations sharing the cache, one definition for all of them: each
  // puts its code in the key's third word (composition in its low bits,
  // beside the variable), so that no entry answers for another operation.
  enum cache_op : std::uintptr_t { op_and = 1, op_compose = 2, op_restrict = 3 };
  static std::size_t cache_hash(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c) {
    return hash_words(a, b, c);
  }
  bool cache_find(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                  std::uintptr_t& result) const {
    return cache_find_at(cache_hash(a, b, c), a, b, c, result);
  }
  void cache_store(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t result) {
    cache_store_at(cache_hash(a, b, c), a, b, c, result);
  }
  // The same where the caller keeps the key's cache_hash for its store: the
  // cache keeps its size while an operation runs.
  bool cache_find_at(std::size_t hash, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                     std::uintptr_t& result) const;
  void cache_store_at(std::size_t hash, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                      std::uintptr_t result);

  // Deferred literal comparisons; null while comparisons are built literally.
  std::unique_ptr<bdd_comparison_ledger> ledger_;

  // Walks over a diagram set `visited` on the nodes they reach and list
  // them here, then clear the flags in one pass (`end_walk`).
  std::vector<bdd_node*> walk_seen_;
  // True the first time a walk reaches `n`, which it then flags and lists.
  bool first_visit(bdd_node* n) {
    if (n->visited) return false;
    n->visited = 1;
    walk_seen_.push_back(n);
    return true;
  }
  void end_walk();
  // The numbers the numbering walk gave (Bdd_incremental_id); a node not in
  // the map has number 0. Only error reports number nodes, so the number is
  // kept here rather than in every node.
  std::unordered_map<const bdd_node*, int> node_numbers_;
  // Whether `n` lies in this manager's store (an address test over the
  // blocks; for checks of arguments, not for inner loops).
  bool in_store(const bdd_node* n) const;

  void grow_variable_arrays(int new_capacity);
  int next_capacity() const {
    return static_cast<int>(std::min<long>(2L * capacity, max_vars));
  }
  [[noreturn]] static void variable_limit_met(long long count);
  [[noreturn]] void node_numbers_run_out(long long count) const;
  std::vector<std::unique_ptr<std::string[]>> retired_names_;  // see `names`
  // Makes `names` an array again (of empty names) after Release_names.
  void restore_names();
  int index_of_node(const bdd_node* n) const;
  // Whether `n`, a node of this store, is a variable's own node: the
  // positive literal, both children the terminal and the else edge negated.
  bool is_variable_node(const bdd_node* n) const {
    return n->then_node == one_node && n->else_node == one_node && n->else_link == -1;
  }
  // `cached`: whether results are looked up in and stored into the cache.
  bdd_node* and_rec(int a, bdd_node* x, int b, bdd_node* y, int& link, bool is_or, bool cached);
  // and_rec for operands known not to end the recursion at once.
  bdd_node* and_split(int a, bdd_node* x, int b, bdd_node* y, int& link, bool is_or,
                      bool cached);
  void report_bad_index(const char* op, int a, bdd_node* x, int b, bdd_node* y, int rl,
                        bdd_node* r);
  bdd compose_rec(const bdd& f, int x_index, const bdd& g);
  std::vector<int> scratch_literals_;  // all 2 between restrictions
  // Sets the literals of the cube (c_link, c) in scratch_literals_, listing
  // in `touched` the indexes set; returns the largest (-1 for a constant).
  int load_cube_literals(int c_link, const bdd_node* c, std::vector<int>& touched);
  // Puts back the 2s that load_cube_literals replaced.
  void clear_cube_literals(const std::vector<int>& touched);
  // The results of one restriction walk, by node (or by edge: any non-zero
  // word): kept by the manager from walk to walk and emptied in one step,
  // since a walk is often tiny and there can be millions of them (a cover
  // of a function with many paths restricts it once per literal of each
  // path).
  class restriction_memo {
   public:
    void start();                                 // forget every entry
    std::uintptr_t find(std::uintptr_t key) const;  // 0: none
    void insert(std::uintptr_t key, std::uintptr_t value);

   private:
    struct slot {
      std::uintptr_t key;
      std::uintptr_t value;
      std::uint32_t walk;  // the walk that stored it; older entries are empty
    };
    std::vector<slot> slots_;
    std::size_t used_ = 0;
    std::uint32_t walk_ = 0;
    static std::size_t home(std::uintptr_t key, std::size_t mask);
  };
  restriction_memo restriction_memo_;
  bdd_node* cube_reduce_rec(bdd_node* f, const int* literals, int last, int& out_link,
                            restriction_memo& memo);
  bdd_node* cube_reduce_walk(bdd_node* f, const int* literals, int last, int& out_link);
  void collect_support(bdd_node* f, std::vector<int>& ids);
  // Whether the cube `c` implies `f` (f restricted to c is the constant
  // one), found without building the restriction.
  bool cube_implies(const bdd& c, const bdd& f);
  // Reused by every support walk, so that one costs no allocation.
  std::vector<bdd_node*> support_todo_;
  std::vector<int> support_ids_;
  // Per variable id: the support walk that noted it last (`support_epoch_`).
  std::vector<std::uint32_t> support_var_stamp_;
  std::uint32_t support_epoch_ = 0;
  // The storage of the BLIF printer's stack (bdd_text.cpp), kept from call
  // to call (a network calls it once per equation), so that a call
  // allocates nothing once it has its size. A call borrows it as a local of
  // its own and gives it back when it returns. A frame of the stack is a
  // node whose children are being written: stage 0 before the then child, 1
  // before the else child, 2 when its own block is due.
  struct blif_frame {
    bdd_node* node;
    int stage;
  };
  std::vector<blif_frame> blif_stack_;
};

// ---------------------------------------------------------------------------
// Ternary implicant tree (bdd_sop.cpp): below each inner node, the trees of
// the then cofactor, the else cofactor and their conjunction (the part that
// holds whatever the top variable). Owns its subtrees; shares nothing.
class Tdd {
 public:
  bddpp_manager* manager;
  bdd label;       // leaf: the constant; inner node: the top variable's literal
  Tdd* then_tdd;
  Tdd* else_tdd;
  Tdd* both_tdd;

  Tdd(bddpp_manager* manager, bdd f);
  ~Tdd();
  Tdd(const Tdd&) = delete;
  Tdd& operator=(const Tdd&) = delete;

  void Bdd_prime_implicants(std::list<bdd>& primes);
  void Bdd_implicants_loc(const bdd& cube, std::list<bdd>& found);
};

#endif
