// Supports, cubes and literal arrays, satisfying cubes, restriction,
// quantification and their diagnostics.
#include <gtest/gtest.h>

#include "bdd_fixture.h"
#include "bdd_test_support.h"
#include "output_capture.h"

namespace {

// Checks what a manager answers about small functions of a, b and c, which have indexes 0, 1 and
// 2. Functions are compared by handle, which works because one manager keeps a single node and
// link for equal functions. Literal arrays tie the cube tests together: one entry per variable
// index, 1 for the plain variable, 0 for its negation, 2 for absent. Misuse is checked in two
// ways: calls that warn and return have their stderr text captured, while calls that end the
// process run as death tests.
struct BddQueries : abc_manager_test {
  std::vector<int> literals(const bdd& f) {
    // -7 is no literal code, so an entry the call fails to write shows up in the comparison.
    std::vector<int> l(m.nb_vars, -7);
    m.Bdd_to_literals(f, l.data());
    return l;
  }
};

// Paths to one are the products of the plain cover: a OR c has two, the
// parity of n variables 2^(n-1), counted without walking them one by one.
TEST_F(BddQueries, PathsToOneAreCountedUpToALimit) {
  // The limit is strict. Zero has no path and does not exceed 0; one has a single empty path, so
  // it exceeds 0 but not 1.
  EXPECT_FALSE(m.Bdd_one_paths_exceed(m.Bdd_zero(), 0));
  EXPECT_TRUE(m.Bdd_one_paths_exceed(m.Bdd_one(), 0));
  EXPECT_FALSE(m.Bdd_one_paths_exceed(m.Bdd_one(), 1));
  EXPECT_TRUE(m.Bdd_one_paths_exceed(Or(a, c), 1));
  EXPECT_FALSE(m.Bdd_one_paths_exceed(Or(a, c), 2));
  EXPECT_FALSE(m.Bdd_one_paths_exceed(Not(Or(a, c)), 1));
  bdd parity = m.Bdd_zero();
  for (int i = 0; i < 70; ++i) parity = m.Bdd_xor(parity, m.New_var_last("p" + std::to_string(i)));
  // A count that wrapped at 64 bits would reach 0 here and answer false. The limit is one below
  // the largest value, so a count held at the maximum still exceeds it.
  EXPECT_TRUE(m.Bdd_one_paths_exceed(parity, ~0ULL - 1));  // 2^69 paths: saturates
  bdd small = m.Bdd_xor(m.Bdd_xor(a, b), c);
  EXPECT_TRUE(m.Bdd_one_paths_exceed(small, 3));
  EXPECT_FALSE(m.Bdd_one_paths_exceed(small, 4));
}

TEST_F(BddQueries, SupportsAreTheVariablesTested) {
  EXPECT_EQ(m.set_of_index_depend_on(And(a, c)), (std::set<int>{0, 2}));
  EXPECT_EQ(m.set_of_id_depend_on(m.Bdd_xor(b, Or(a, c))), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(m.set_of_id_depend_on(m.Bdd_zero()), std::set<int>{});
  EXPECT_EQ(m.exists_common_variables(And(a, b), c), 0);
  EXPECT_EQ(m.exists_common_variables(And(a, b), Or(b, c)), 1);
  EXPECT_EQ(m.Bdd_depends_on(And(a, b), a), 1);
  EXPECT_EQ(m.Bdd_depends_on(And(a, b), b), 1);
  EXPECT_EQ(m.Bdd_depends_on(b, a), 0);
  EXPECT_EQ(m.Bdd_depends_on(Or(a, c), b), 0);
  EXPECT_EQ(m.Bdd_depends_on(m.Bdd_one(), a), 0);
  // A walk that stops at the first node of its variable leaves no node
  // flagged as seen: the next walks over the same nodes see them all.
  bdd f = And(a, Or(b, c));
  EXPECT_EQ(m.Bdd_depends_on(f, b), 1);
  EXPECT_EQ(m.set_of_index_depend_on(f), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(m.Bdd_depends_on(f, c), 1);

  // The 9s show that absent variables are written as 0, not just skipped. The second call reuses
  // the array for the same reason.
  std::vector<int> present(3, 9);
  m.Present_variables(m.Bdd_one(), present.data());
  EXPECT_EQ(present, (std::vector<int>{0, 0, 0}));
  m.Present_variables(Or(Not(a), c), present.data());
  EXPECT_EQ(present, (std::vector<int>{1, 0, 1}));
}

TEST_F(BddQueries, SupportQueriesRejectForeignHandles) {
  bddpp_manager other;
  bdd z = other.New_var_last("z");
  stderr_capture err;
  EXPECT_EQ(m.set_of_id_depend_on(z), std::set<int>{});
  EXPECT_EQ(m.Bdd_depends_on(z, a), 0);
  EXPECT_EQ(m.Bdd_depends_on(a, bdd()), 0);
  EXPECT_EQ(err.text(),
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n"
            "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
            "initialized!\n"
            "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
            "initialized!\n");
}

TEST_F(BddQueries, CubesAndTheirLiteralArrays) {
  struct row {
    bdd f;
    int is_cube;
  };
  std::vector<row> rows = {{m.Bdd_zero(), 1},       {m.Bdd_one(), 1},
                           {a, 1},                  {Not(a), 1},
                           {And(a, Not(b)), 1},     {And(Not(a), And(b, Not(c))), 1},
                           {Or(a, b), 0},           {Not(And(a, b)), 0},
                           {m.Bdd_xor(a, c), 0}};
  for (const row& r : rows) EXPECT_EQ(m.Bdd_is_cube(r.f), r.is_cube) << m.Bdd_if_index(r.f);

  EXPECT_EQ(literals(And(a, Not(b))), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(literals(And(Not(a), c)), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(literals(Not(c)), (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(literals(m.Bdd_zero()), (std::vector<int>{2, 2, 2}));
  for (const row& r : rows) {
    // Constants cannot make the round trip: zero gives all 2s, which read back as one, and asking
    // for the literals of one ends the process.
    if (!r.is_cube || m.Bdd_is_tautology(r.f)) continue;
    std::vector<int> l = literals(r.f);
    EXPECT_EQ(m.Literals_to_bdd(l.data()), r.f);
  }
  std::vector<int> none{2, 2, 2};
  EXPECT_EQ(m.Literals_to_bdd(none.data()), m.Bdd_one());

  {
    stderr_capture err;
    std::vector<int> l(3, 5);
    m.Bdd_node_to_literals(1, nullptr, l.data());
    EXPECT_EQ(l, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(err.text(),
              "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n");
  }
  EXPECT_EXIT(literals(m.Bdd_one()), testing::ExitedWithCode(1),
              "ERROR in  bddpp_manager::Bdd_node_to_literals\\(\\) :\n"
              "constant 1 is not a literal \\.\\.\\.\n");
}

TEST_F(BddQueries, SatisfyingCubeIsTheFirstPathThenSideFirst) {
  EXPECT_EQ(m.Bdd_satisfy(Or(a, b)), a);
  EXPECT_EQ(m.Bdd_satisfy(And(Not(a), b)), And(Not(a), b));
  // With a true the function is NOT c. The then side of c leads to zero, so the path falls back to
  // the else side and gives a AND NOT c.
  EXPECT_EQ(m.Bdd_satisfy(Or(And(Not(a), b), And(a, Not(c)))), And(a, Not(c)));
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_one()), m.Bdd_one());
  // Nothing satisfies zero: the answer stays zero rather than the empty cube.
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_zero()), m.Bdd_zero());

  std::vector<int> l(3, 2);
  EXPECT_EQ(m.Bdd_OneSat(m.one_node, -1, l.data()), 0);
  EXPECT_EQ(m.Bdd_OneSat(m.one_node, 1, l.data()), 1);
  bdd f = Or(And(Not(a), b), c);
  EXPECT_EQ(m.Bdd_OneSat(f.node(), f.link_type(), l.data()), 1);
  // Taking a true leaves just c to satisfy, so b is not on the path and its entry reads 2.
  EXPECT_EQ(l, (std::vector<int>{1, 2, 1}));
  EXPECT_EXIT(m.Bdd_OneSat(nullptr, 1, l.data()), testing::ExitedWithCode(1),
              "ERROR: call bddpp_manager::Bdd_OneSat\\(\\) with null reference\n");
}

TEST_F(BddQueries, RestrictionByCubesAndLiteralArrays) {
  EXPECT_EQ(m.Bdd_cube_reduce(And(a, b), a), b);
  EXPECT_EQ(m.Bdd_cube_reduce(And(a, b), Not(a)), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_cube_reduce(And(a, b), m.Bdd_one()), And(a, b));
  // Zero restricts nothing, just like one: its literal array is also all 2s.
  EXPECT_EQ(m.Bdd_cube_reduce(And(a, b), m.Bdd_zero()), And(a, b));
  EXPECT_EQ(m.Bdd_cube_reduce(m.Bdd_zero(), a), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_cube_reduce(Not(m.Bdd_xor(a, c)), And(b, Not(c))), Not(a));

  // Both restricted cofactors at a's node are c: no node is made for a.
  bdd f = And(c, Or(b, Not(a)));
  // Read after f is built, so that only nodes made by the restriction could move it.
  long long before = m.next_node_id;
  EXPECT_EQ(m.Bdd_cube_reduce(f, b), c);
  EXPECT_EQ(m.next_node_id, before);

  std::vector<int> l{2, 0, 2};
  int out = 0;
  bdd g = Or(And(a, b), c);
  // The link -1 asks for the complement of g, whose own link is 1. With b false g is c, so the
  // result is NOT c, returned as a node plus the link in out.
  bdd_node* r = m.Bdd_cube_reduce(-1, g.node(), l.data(), out);
  EXPECT_EQ(bdd(&m, out, r), Not(c));

  EXPECT_EXIT(m.Bdd_cube_reduce(bdd(), a), testing::ExitedWithCode(1),
              "Error in Bdd_cube_reduce\\(\\): bdd has a Null pointer!\n");
  EXPECT_EXIT(m.Bdd_cube_reduce(a, bdd()), testing::ExitedWithCode(1),
              "Error in Bdd_cube_reduce\\(\\): assertion has a Null pointer!\n");
}

TEST_F(BddQueries, QuantificationAndCareRestriction) {
  EXPECT_EQ(m.Bdd_exist(And(a, b), a), b);
  // Only the variable of the cube counts, not its sign.
  EXPECT_EQ(m.Bdd_exist(And(a, b), Not(a)), b);
  EXPECT_EQ(m.Bdd_exist(b, a), b);
  bdd f = m.Bdd_xor(a, And(b, c));
  // Or(a, b) is not a cube, and f comes back unchanged.
  EXPECT_EQ(m.Bdd_exist(f, Or(a, b)), f);
  // The cofactors of f by a are NOT (b AND c) and b AND c, whose OR is one. For c below they are a
  // XOR b and a, whose OR is a OR b.
  EXPECT_EQ(m.Bdd_exist(f, a), m.Bdd_one());
  EXPECT_EQ(m.Bdd_exist(f, c), Or(a, b));

  EXPECT_EQ(m.Bdd_reduce(And(a, b), c), And(a, b));
  EXPECT_EQ(m.Bdd_reduce(f, And(a, Not(c))), m.Bdd_cube_reduce(f, And(a, Not(c))));
  // A care function that is not a cube: the conjunction of the restrictions
  // by the disjoint cubes a and NOT a AND b.
  bdd care = Or(a, b);
  bdd g = Or(And(a, c), And(b, Not(c)));
  // With a true, g is c OR (b AND NOT c), that is b OR c; with a false and b true it is NOT c.
  EXPECT_EQ(m.Bdd_reduce(g, care),
            And(m.Bdd_cube_reduce(g, a), m.Bdd_cube_reduce(g, And(Not(a), b))));
  EXPECT_EQ(m.Bdd_reduce(g, care), And(b, Not(c)));  // (b OR c) AND NOT c
}

}  // namespace
