// The node store: handles, variables, node ids, signatures, reference counts,
// cofactors, classification, marks, numbering and the structure listing.
#include <type_traits>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "bdd_test_support.h"
#include "output_capture.h"

namespace {

TEST(BddStore, FreshManagerNumbersTerminalThenVariablesInCreationOrder) {
  bddpp_manager m;
  EXPECT_EQ(m.nb_vars, 0);
  EXPECT_EQ(m.capacity, 16);
  EXPECT_EQ(m.next_node_id, 2);
  EXPECT_EQ(m.Bdd_one().node(), m.Bdd_zero().node());
  EXPECT_EQ(m.Bdd_one().link_type(), 1);
  EXPECT_EQ(m.Bdd_zero().link_type(), -1);
  EXPECT_EQ(m.one_node->node_id, 1);
  EXPECT_EQ(m.one_node->var_id, -1);
  EXPECT_EQ(m.one_node->signature(), -1);

  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  EXPECT_EQ(a.node()->node_id, 2);
  EXPECT_EQ(b.node()->node_id, 3);
  EXPECT_EQ(m.Bdd_if_id(a), 0);
  EXPECT_EQ(m.Bdd_if_index(b), 1);
  EXPECT_EQ(a.link_type(), 1);
  EXPECT_EQ(a.node()->then_node, m.one_node);
  EXPECT_EQ(a.node()->else_node, m.one_node);
  EXPECT_EQ(a.node()->else_link, -1);
  // A variable's own node: v * 2^41 + 2^21 + 2.
  EXPECT_EQ(a.node()->signature(), (0LL << 41) + (1LL << 21) + 2);
  EXPECT_EQ(b.node()->signature(), (1LL << 41) + (1LL << 21) + 2);

  bdd again = m.New_var_last("a");
  EXPECT_EQ(again, a);
  EXPECT_EQ(m.nb_vars, 2);
  EXPECT_EQ(m.next_node_id, 4);
}

TEST(BddStore, VariableArraysGrowPast16And32KeepingEarlierVariables) {
  bddpp_manager m;
  std::vector<bdd> vars = make_vars(m, 40, "v");
  EXPECT_EQ(m.capacity, 64);
  for (int i = 0; i < 40; ++i) {
    std::string name = "v" + std::to_string(i);
    EXPECT_EQ(m.Bdd_var_by_id(i), vars[i]);
    EXPECT_EQ(m.Bdd_var_by_index(i), vars[i]);
    EXPECT_EQ(m.Bdd_var_by_name(name), vars[i]);
    EXPECT_EQ(m.Index_var_by_name(name), i);
    EXPECT_EQ(m.Name_var_by_bdd(vars[i]), name);
    EXPECT_EQ(m.Name_var_by_index(i), name);
    EXPECT_EQ(vars[i].node()->node_id, i + 2);
  }
  // Capacity steps: 16 -> 32 at the 17th variable, 32 -> 64 at the 33rd.
  bddpp_manager n;
  make_vars(n, 16);
  EXPECT_EQ(n.capacity, 16);
  // The arrays grow before the name is looked up, so even a known name
  // given to a full manager doubles them.
  n.New_var_last("x0");
  EXPECT_EQ(n.capacity, 32);
  EXPECT_EQ(n.nb_vars, 16);
  n.New_var_last("x16");
  EXPECT_EQ(n.capacity, 32);
}

TEST(BddStore, ReservedVariablesKeepIdsNamesAndLookups) {
  // A reservation sizes the arrays and the name table at once; declaring
  // past it, or reserving less than is there, still works as before.
  for (long reserve : {0L, 10L, 40L, 1000L}) {
    SCOPED_TRACE(reserve);
    bddpp_manager m;
    make_vars(m, 5, "v");
    m.Reserve_vars(reserve);
    EXPECT_GE(m.capacity, std::max<long>(16, reserve));
    std::vector<bdd> more;
    for (int i = 5; i < 60; ++i) more.push_back(m.New_var_last("v" + std::to_string(i)));
    EXPECT_EQ(m.nb_vars, 60);
    for (int i = 0; i < 60; ++i) {
      const std::string name = "v" + std::to_string(i);
      EXPECT_EQ(m.Index_var_by_name(name), i);
      EXPECT_EQ(m.Name_var_by_index(i), name);
      EXPECT_EQ(m.Bdd_var_by_index(i).node()->node_id, i + 2);
    }
    EXPECT_EQ(m.New_var_last("v7"), m.Bdd_var_by_index(7));
    EXPECT_EQ(m.nb_vars, 60);
  }
}

// Given a string to take over, the manager takes it only when it declares a
// variable; a name it knows already is left with the caller.
TEST(BddStore, DeclaringFromAMovedStringTakesItOnlyForANewVariable) {
  bddpp_manager m;
  std::string first = "a_name_longer_than_any_short_string_buffer";
  bdd a = m.New_var_last(std::move(first));
  EXPECT_EQ("a_name_longer_than_any_short_string_buffer", m.Name_var_by_index(0));
  std::string again = "a_name_longer_than_any_short_string_buffer";
  EXPECT_EQ(a, m.New_var_last(std::move(again)));
  EXPECT_EQ("a_name_longer_than_any_short_string_buffer", again);
  EXPECT_EQ(1, m.nb_vars);
  EXPECT_EQ(0, m.Index_var_by_name("a_name_longer_than_any_short_string_buffer"));
}

// Names declared distinct are found by name once a lookup comes, mixed
// with names declared the ordinary way before and after them, past a
// reservation and past a growth of the variable arrays.
TEST(BddStore, DistinctNamesAreFoundByNameWhenALookupComes) {
  bddpp_manager m;
  m.Reserve_vars(20);
  m.New_var_last("first");
  for (int i = 0; i < 40; ++i) {
    bdd v = m.New_distinct_var_last("d" + std::to_string(i));
    EXPECT_EQ(m.Bdd_if_index(v), i + 1);
  }
  EXPECT_EQ(m.nb_vars, 41);
  EXPECT_EQ(m.Index_var_by_name("d0"), 1);
  EXPECT_EQ(m.Index_var_by_name("d39"), 40);
  EXPECT_EQ(m.Index_var_by_name("first"), 0);
  EXPECT_EQ(m.Index_var_by_name("d40"), -1);
  // A known name declared again is the variable it names; more distinct
  // names after a lookup are found as well.
  EXPECT_EQ(m.New_var_last("d7"), m.Bdd_var_by_index(8));
  m.New_distinct_var_last("late");
  EXPECT_EQ(m.New_var_last("late"), m.Bdd_var_by_index(41));
  EXPECT_EQ(m.Bdd_var_by_name("late"), m.Bdd_var_by_index(41));
  EXPECT_EQ(m.nb_vars, 42);
}

TEST(BddStore, LookupsOutOfRangeReportAndAnswerNeutralValues) {
  bddpp_manager m;
  make_vars(m, 2);
  bddpp_manager other;
  bdd foreign = other.New_var_last("z");
  struct row {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  bdd result;
  long number = 0;
  std::vector<row> rows = {
      {"var by index -1 is one", [&] { result = m.Bdd_var_by_index(-1); }, ""},
      {"var by index past end", [&] { result = m.Bdd_var_by_index(2); },
       "calling bddpp_manager::Bdd_var_by_index() with index= 2 :out of range!\n"},
      {"var by id -1", [&] { result = m.Bdd_var_by_id(-1); },
       "calling bddpp_manager::Bdd_var_by_id() with id= -1 :out of range!\n"},
      {"var by unknown name", [&] { result = m.Bdd_var_by_name("nope"); }, ""},
      {"if of a constant", [&] { result = m.Bdd_if(m.Bdd_one()); },
       "\ncalling bddpp_manager::Bdd_if() with bdd index= -1 :out of range!\n"},
      {"if id of a foreign handle", [&] { number = m.Bdd_if_id(foreign); },
       "Error in bddpp_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!\n"},
      {"if index of a null handle", [&] { number = m.Bdd_if_index(bdd()); },
       "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n"},
      {"index of unknown name", [&] { number = m.Index_var_by_name("nope"); }, ""},
  };
  std::vector<bdd> results;
  std::vector<long> numbers;
  for (const row& r : rows) {
    stderr_capture err;
    r.call();
    EXPECT_EQ(err.text(), r.message) << r.what;
    results.push_back(result);
    numbers.push_back(number);
  }
  EXPECT_EQ(results[0], m.Bdd_one());
  EXPECT_EQ(results[1], bdd());
  EXPECT_EQ(results[2], m.Bdd_zero());
  EXPECT_EQ(results[3], m.Bdd_zero());
  EXPECT_EQ(results[4], m.Bdd_zero());
  EXPECT_EQ(numbers[5], -3);
  EXPECT_EQ(numbers[6], -3);
  EXPECT_EQ(numbers[7], -1);
}

// Released names read empty everywhere; the variables, the functions over
// them and the numbering go on, and a variable declared afterwards is named
// and found by name again.
TEST(BddStore, ReleasedNamesReadEmptyAndLaterVariablesAreNamed) {
  bddpp_manager m;
  m.Reserve_vars(40);
  for (int i = 0; i < 40; ++i) m.New_distinct_var_last("long_variable_name_" + std::to_string(i));
  const bdd f = m.Bdd_and(m.Bdd_var_by_index(3), m.Bdd_not(m.Bdd_var_by_index(7)));
  ASSERT_EQ(3, m.Index_var_by_name("long_variable_name_3"));
  m.Release_names();
  EXPECT_EQ(nullptr, m.names);
  EXPECT_EQ("", m.Name_var_by_index(3));
  EXPECT_EQ("", m.Name_var_by_bdd(m.Bdd_var_by_index(3)));
  EXPECT_EQ("<>&!<>", m.Print_product_to_String_pref_suff("&", "!", "", f, "<", ">"));
  const long long next = m.next_node_id;
  const bdd g = m.Bdd_or(f, m.Bdd_var_by_index(39));
  EXPECT_LT(next, m.next_node_id);
  EXPECT_EQ(f, m.Bdd_and(g, f));

  const bdd late = m.New_var_last("late");
  EXPECT_EQ(40, m.Index_var_by_bdd(late));
  EXPECT_EQ("late", m.Name_var_by_index(40));
  EXPECT_EQ(40, m.Index_var_by_name("late"));
  EXPECT_EQ(-1, m.Index_var_by_name("long_variable_name_3"));
  for (int i = 0; i < 40; ++i) m.New_distinct_var_last("more_" + std::to_string(i));  // grows
  EXPECT_EQ("late", m.Name_var_by_index(40));
  EXPECT_EQ("more_39", m.Name_var_by_index(80));
}

// A released unique table is built again at the next node: existing
// functions are found again, and new nodes are numbered as in a manager
// that kept its table all along.
TEST(BddStore, ReleasedUniqueTableFindsEveryNodeAgain) {
  auto build = [](bddpp_manager& m, bool release) {
    for (int i = 0; i < 12; ++i) m.New_var_last("v" + std::to_string(i));
    auto v = [&](int i) { return m.Bdd_var_by_index(i); };
    bdd f = m.Bdd_one();
    for (int i = 0; i + 1 < 12; i += 2) f = m.Bdd_and(f, m.Bdd_or(v(i), m.Bdd_not(v(i + 1))));
    const bdd g = m.Bdd_xor(f, m.Bdd_and(v(0), v(11)));
    const long long before = m.next_node_id;
    if (release) m.Release_unique_table();
    // Found again: nothing new.
    bdd f_again = m.Bdd_one();
    for (int i = 0; i + 1 < 12; i += 2) f_again = m.Bdd_and(f_again, m.Bdd_or(v(i), m.Bdd_not(v(i + 1))));
    EXPECT_EQ(f, f_again);
    EXPECT_EQ(g, m.Bdd_xor(f, m.Bdd_and(v(0), v(11))));
    EXPECT_EQ(before, m.next_node_id);
    // New nodes, then a second release and more.
    bdd h = m.Bdd_or(g, m.Bdd_and(v(3), v(5)));
    if (release) m.Release_unique_table();
    h = m.Bdd_and(h, m.Bdd_xor(v(2), v(9)));
    return std::make_pair(static_cast<long long>(h.node()->node_id), m.next_node_id);
  };
  bddpp_manager kept, released;
  EXPECT_EQ(build(kept, false), build(released, true));

  // A node entered from outside keeps the table where it is.
  bddpp_manager m;
  m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  bdd_node outside(nullptr, 99, 0, 0, 1, b.node(), m.one_node);
  m.Map_integrate(&outside);
  m.Release_unique_table();
  int link = 1;
  EXPECT_EQ(&outside, m.Find_or_create_bdd_node(0, 1, 1, b.node(), m.one_node, link));
}

TEST(BddStore, ConstantsAndLiteralsAnswerTheRootQueries) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd na = m.Bdd_not(a);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_one()), -1);
  EXPECT_EQ(m.Bdd_if_id(m.Bdd_zero()), -1);
  EXPECT_EQ(m.Index_var_by_bdd(a), 0);
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_one()), "1");
  EXPECT_EQ(m.Name_var_by_bdd(m.Bdd_zero()), "0");
  EXPECT_EQ(m.Bdd_then(na), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_else(na), m.Bdd_one());
  EXPECT_EQ(m.Bdd_then(m.Bdd_zero()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_else(m.Bdd_zero()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_if(na), a);

  EXPECT_EQ(m.Bdd_is_var(a), 1);
  EXPECT_EQ(m.Bdd_is_var(na), 0);
  EXPECT_EQ(m.Bdd_is_negvar(na), 1);
  EXPECT_EQ(m.Bdd_is_var(bdd()), 0);
  EXPECT_EQ(m.Bdd_is_var(m.Bdd_one()), 0);
  bddpp_manager other;
  EXPECT_EQ(m.Bdd_is_var(other.New_var_last("a")), 0);  // not a variable of m
  bdd b = m.New_var_last("b");
  EXPECT_EQ(m.Bdd_is_var(m.Bdd_and(a, b)), 0);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_one(), 7), 1);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 7), 0);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero(), 0), 1);
  EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_zero()), 1);
  EXPECT_EQ(m.Bdd_is_tautology(a), 0);
  EXPECT_EQ(m.Bdd_is_one_tautologic(m.Bdd_one()), 1);
  EXPECT_EQ(m.Bdd_is_zero_tautologic(m.Bdd_one()), 0);
  EXPECT_NE(a, na);
}

TEST(BddStore, NameOfAForeignHandleEndsTheRun) {
  bddpp_manager m;
  m.New_var_last("a");
  bddpp_manager other;
  bdd foreign = other.New_var_last("z");
  EXPECT_EXIT(m.Name_var_by_bdd(foreign), testing::ExitedWithCode(1),
              "error in bddpp_manager::Name_var_by_bdd\\(\\)\nbdd defined by: .*, is not "
              "correct \\.\\.\\.\n\\(typebdd = -3\\)");
}

TEST(BddStore, NodesCountTheirParentsAndHandlesNothing) {
  static_assert(std::is_trivially_copyable<bdd>::value, "a handle is a plain value");
  bddpp_manager m;
  EXPECT_EQ(m.one_node->ref_count, 1);
  bdd_node* a_node = m.New_node_var_last("a");
  m.New_var_last("b");
  EXPECT_EQ(a_node->ref_count, 0);
  EXPECT_EQ(m.one_node->ref_count, 1);  // own nodes do not count the terminal
  {
    bdd h1(&m, 1, a_node);
    bdd h2 = h1;
    h2 = m.Bdd_one();
    EXPECT_EQ(a_node->ref_count, 0);
    EXPECT_EQ(h1.node(), a_node);
    EXPECT_EQ(h2, m.Bdd_one());
  }
  EXPECT_EQ(a_node->ref_count, 0);
  bdd a = m.Bdd_var_by_id(0), b = m.Bdd_var_by_id(1);
  int terminal_before = m.one_node->ref_count;
  int b_before = b.node()->ref_count;
  bdd ab = m.Bdd_and(a, b);  // new node: b's own node and the terminal gain a parent
  EXPECT_EQ(b.node()->ref_count, b_before + 1);
  EXPECT_EQ(m.one_node->ref_count, terminal_before + 1);
  EXPECT_EQ(ab.node()->ref_count, 0);
  bdd again = m.Bdd_and(b, a);  // found again: nobody gains a parent
  EXPECT_EQ(again, ab);
  EXPECT_EQ(b.node()->ref_count, b_before + 1);
  EXPECT_EQ(ab.node()->ref_count, 0);
}

TEST(BddStore, FindOrCreateAppliesTheReductionRulesAndTheOrderCheck) {
  bddpp_manager m;
  std::vector<bdd> x = make_vars(m, 3);
  bdd_node* one = m.one_node;
  int link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(1, -1, -1, one, one, link), one);
  EXPECT_EQ(link, -1);  // both sides zero: the constant zero
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(1, 1, -1, one, one, link), x[1].node());
  EXPECT_EQ(link, 1);
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(-1, 1, 1, one, one, link), one);
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(-2, 1, 1, one, one, link), nullptr);

  link = 1;
  bdd_node* n = m.Find_or_create_bdd_node(0, -1, 1, x[1].node(), x[2].node(), link);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(link, -1);
  EXPECT_EQ(n->node_id, 5);
  EXPECT_EQ(n->else_link, -1);
  EXPECT_EQ(n->signature(), (0LL << 41) | (3LL << 21) | (4LL << 1) | 0);
  link = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, -1, x[1].node(), x[2].node(), link), n);
  EXPECT_EQ(m.next_node_id, 6);

  {
    stderr_capture err;
    link = 1;
    EXPECT_EQ(m.Find_or_create_bdd_node(1, 1, 1, x[1].node(), x[2].node(), link), nullptr);
    EXPECT_EQ(err.text(),
              "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
              "  index 1 is not less than  its then node index (1)\n");
  }
  {
    stderr_capture err;
    link = 1;
    EXPECT_EQ(m.Find_or_create_bdd_node(2, 1, 1, one, x[1].node(), link), nullptr);
    EXPECT_EQ(err.text(),
              "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n"
              "  index 2 is not less than  its else node index (1)\n");
  }
}

TEST(BddStore, StreamOperatorWritesManagerLinkNodeAndSignature) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  std::ostringstream text, expected;
  text << a;
  expected << "adr manager= " << static_cast<const void*>(&m) << ", link type =1, adr node= "
           << static_cast<const void*>(a.node()) << ", node signature: " << ((1LL << 21) + 2);
  EXPECT_EQ(text.str(), expected.str());
  std::ostringstream null_text;
  null_text << bdd();
  EXPECT_EQ(null_text.str(), "adr manager= 0, link type =0, adr node= 0, ");
}

TEST(BddStore, NumberingGivesDistinctNodesPreorderNumbers) {
  bddpp_manager m;
  std::vector<bdd> x = make_vars(m, 2);
  bdd f = m.Bdd_and(x[0], x[1]);
  m.Bdd_clear_marks(f.node());
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 0), 3);
  EXPECT_EQ(m.Node_number(f.node()), 0);
  EXPECT_EQ(m.Node_number(x[1].node()), 1);
  EXPECT_EQ(m.Node_number(m.one_node), 2);
  EXPECT_EQ(f.node()->mark, 1);
  // Already marked: numbering stops there.
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 10), 10);
  m.Bdd_global_clear_marks();
  EXPECT_EQ(f.node()->mark + x[1].node()->mark + m.one_node->mark, 0);

  stderr_capture err;
  EXPECT_EQ(m.Bdd_incremental_id(nullptr, 4), 4);
  EXPECT_EQ(err.text(), "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!\n");
}

std::string listing(bddpp_manager& m, const bdd& f) {
  std::ostringstream os;
  m.Print_bdd_structure(os, f);
  return os.str();
}

TEST(BddStructureListing, ListsInnerNodesOnceAndLeavesEachTime) {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  EXPECT_EQ(listing(m, m.Bdd_and(a, b)),
            "if a (node: 0,index: 0)\n"
            "  b (node: 1,index: 1)\n"
            "else (not a)\n"
            "  not(\n"
            "      1 (node: 2,index: -1)\n"
            "     )\n");
  EXPECT_EQ(listing(m, m.Bdd_not(a)),
            "not(\n"
            "     a (node: 0,index: 0)\n"
            "   )\n");
  // An inner node reached from both sides is listed once, then referred to.
  bdd bc = m.Bdd_or(b, c);
  bdd f = m.Bdd_ite(a, bc, m.Bdd_not(bc));
  EXPECT_EQ(listing(m, f),
            "if a (node: 0,index: 0)\n"
            "  if b (node: 1,index: 1)\n"
            "    1 (node: 2,index: -1)\n"
            "  else (not b)\n"
            "    c (node: 3,index: 2)\n"
            "else (not a)\n"
            "  not(\n"
            "      already found node: 1\n"
            "     )\n");
  std::ostringstream os;
  m.Chars('*', 3, os);
  m.Chars('*', -2, os);
  EXPECT_EQ(os.str(), "***");
}

// Past the node budget a manager refuses new nodes as if the memory had run
// out, and keeps what it has; without a budget it goes on.
TEST(BddStore, NodeBudgetRefusesNodesPastItAndKeepsTheManagerUsable) {
  struct budget_reset {
    ~budget_reset() { bddpp_manager::Set_node_budget(0); }
  } reset;
  bddpp_manager m;
  std::vector<bdd> v = make_vars(m, 100);
  bddpp_manager::Set_node_budget(300);
  bdd f = m.Bdd_one();
  int built = 0;
  EXPECT_THROW(
      {
        for (int i = 0; i < 100; ++i, ++built) f = m.Bdd_xor(f, m.Bdd_and(v[i], v[(i + 1) % 100]));
      },
      bdd_node_budget_exceeded);
  EXPECT_EQ(m.Nb_nodes(), 300);
  EXPECT_GT(built, 0);
  bddpp_manager::Set_node_budget(0);
  const bdd g = m.Bdd_and(v[0], m.Bdd_not(v[1]));
  EXPECT_TRUE(m.Bdd_equiv(m.Bdd_and(g, v[1]), m.Bdd_zero()));
  EXPECT_GT(m.Nb_nodes(), 300);
}

}  // namespace
