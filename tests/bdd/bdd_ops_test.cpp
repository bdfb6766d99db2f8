// Boolean operations: exact node ids of the building order, composites,
// predicates, composition and the fatal diagnostics.
#include <gtest/gtest.h>

#include "bdd_fixture.h"
#include "bdd_test_support.h"
#include "output_capture.h"

namespace {

using BddOps = abc_manager_test;

// Fixes the node layout: zero has no node of its own but is the one node reached over a link of
// -1. So a AND b is "a ? b : NOT one", and a OR b is "a ? one : b".
TEST_F(BddOps, AndThenOrCreateTheDocumentedNodes) {
  bdd ab = m.Bdd_and(a, b);
  ASSERT_EQ(ab.node()->node_id, 5);  // a=2, b=3, c=4
  EXPECT_EQ(ab.link_type(), 1);
  EXPECT_EQ(ab.node()->var_id, 0);
  EXPECT_EQ(ab.node()->then_node, b.node());
  EXPECT_EQ(ab.node()->else_node, m.one_node);
  EXPECT_EQ(ab.node()->else_link, -1);

  bdd a_or_b = m.Bdd_or(a, b);
  EXPECT_EQ(a_or_b.node()->node_id, 6);
  EXPECT_EQ(a_or_b.link_type(), 1);
  EXPECT_EQ(a_or_b.node()->then_node, m.one_node);
  EXPECT_EQ(a_or_b.node()->else_node, b.node());
  EXPECT_EQ(a_or_b.node()->else_link, 1);

  // Swapped operands must find node 5 again, so the next free id stays 7 after two new nodes.
  EXPECT_EQ(m.Bdd_and(b, a), ab);
  EXPECT_EQ(m.next_node_id, 7);
}

TEST_F(BddOps, ComplementaryOperandsGiveConstantsWithoutNodes) {
  bdd f = m.Bdd_xor(a, m.Bdd_and(b, c));
  // Read after f is built, so only nodes made by the complementary operations would count.
  long long before = m.next_node_id;
  EXPECT_EQ(m.Bdd_and(f, m.Bdd_not(f)), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_or(f, m.Bdd_not(f)), m.Bdd_one());
  EXPECT_EQ(m.Bdd_xor(f, f), m.Bdd_zero());
  EXPECT_EQ(m.next_node_id, before + 0);
}

TEST_F(BddOps, CompositesFollowTheirDefinitions) {
  bdd f = m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), c);
  EXPECT_EQ(m.Bdd_ite(f, m.Bdd_one(), m.Bdd_zero()), f);
  // The integer form takes a sign and a variable index, with index -1 standing for the constant
  // one. So (1, -1) selects b, (-1, -1) selects c, and (1, 0) tests a.
  EXPECT_EQ(m.Bdd_ite(1, -1, b, c), b);
  EXPECT_EQ(m.Bdd_ite(-1, -1, b, c), c);
  EXPECT_EQ(m.Bdd_ite(1, 0, b, c), m.Bdd_ite(a, b, c));
  EXPECT_EQ(m.Bdd_ite(-1, 0, b, c), m.Bdd_ite(m.Bdd_not(a), b, c));
  EXPECT_EQ(m.Bdd_xnor(a, b), m.Bdd_not(m.Bdd_xor(a, b)));
  EXPECT_EQ(m.Bdd_equiv(f, f), 1);
  EXPECT_EQ(m.Bdd_equiv(f, a), 0);
  EXPECT_EQ(m.Bdd_imply(m.Bdd_zero(), f), 1);
  EXPECT_EQ(m.Bdd_imply(m.Bdd_and(a, c), f), 1);
  // With a = 0 and c = 1, f holds but a does not. The exclusion check below fails at a = 1, b = 0,
  // where both hold.
  EXPECT_EQ(m.Bdd_imply(f, a), 0);
  EXPECT_EQ(m.Bdds_excl(a, m.Bdd_not(a)), 1);
  EXPECT_EQ(m.Bdds_excl(a, f), 0);
}

TEST_F(BddOps, IteBuildsNotAndAndOrInThatOrder) {
  // p = a AND b is created first (node 5), q = NOT a AND c next (node 6),
  // the OR last (node 7).
  bdd r = m.Bdd_ite(a, b, c);
  // Checked before the products are requested again. Those requests must find existing nodes; a
  // product that had not been built would get id 8 or higher.
  EXPECT_EQ(m.next_node_id, 8);
  EXPECT_EQ(r.node()->node_id, 7);
  EXPECT_EQ(m.Bdd_and(a, b).node()->node_id, 5);
  EXPECT_EQ(m.Bdd_and(m.Bdd_not(a), c).node()->node_id, 6);
}

TEST_F(BddOps, XorBuildsBothProductsThenTheirOr) {
  bdd r = m.Bdd_xor(a, b);
  // a AND NOT b: node 5 (then child NOT b pushes the sign up), NOT a AND b: 6, OR: 7.
  EXPECT_EQ(m.Bdd_and(a, m.Bdd_not(b)).node()->node_id, 5);
  // The two products differ in sign handling. For a AND NOT b, the links -1 to b and -1 to one are
  // both flipped, so node 5 is "a ? b : one" behind a negative handle.
  EXPECT_EQ(m.Bdd_and(m.Bdd_not(a), b).node()->node_id, 6);
  EXPECT_EQ(r.node()->node_id, 7);
  EXPECT_EQ(m.next_node_id, 8);
}

TEST_F(BddOps, ComposeReplacesAVariableByAFunction) {
  bdd f = m.Bdd_or(m.Bdd_and(a, b), c);
  EXPECT_EQ(m.Bdd_compose(f, a, a), f);
  EXPECT_EQ(m.Bdd_compose(f, b, m.Bdd_not(c)), m.Bdd_or(m.Bdd_and(a, m.Bdd_not(c)), c));
  EXPECT_EQ(m.Bdd_compose(f, c, m.Bdd_one()), m.Bdd_one());
  bdd g = m.Bdd_and(b, c);
  // g does not depend on a, so the substitution must hand back the same handle.
  EXPECT_EQ(m.Bdd_compose(g, a, f), g);
  EXPECT_EQ(m.Bdd_compose_loc(m.Bdd_zero(), a, f), m.Bdd_zero());

  stderr_capture err;
  // A negated variable is refused just like the two-variable g: each call warns once and returns
  // zero.
  EXPECT_EQ(m.Bdd_compose(f, m.Bdd_not(a), g), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_compose(f, g, g), m.Bdd_zero());
  EXPECT_EQ(err.text(),
            "Warning in bddpp_manager::Bdd_compose(): second parametre is not a variable!\n"
            "Warning in bddpp_manager::Bdd_compose(): second parametre is not a variable!\n");
}

// Each call runs in a child process under EXPECT_EXIT, so the exit does not end the test program.
// The expected texts are regular expressions, hence the escaped parentheses.
TEST_F(BddOps, NullOperandsEndTheRun) {
  EXPECT_EXIT(m.Bdd_and(a, bdd()), testing::ExitedWithCode(1),
              "ERROR: call bddpp_manager::Bdd_and\\(\\) with null reference\nBdd_and\\(.*,.*\\)\n");
  EXPECT_EXIT(m.Bdd_or(bdd(), a), testing::ExitedWithCode(1),
              "ERROR: call bddpp_manager::Bdd_or\\(\\) with null reference\n");
  // The variables a, b and c have indexes 0 to 2, so 3 is out of range. The index error alone does
  // not stop the run; the null operand that then reaches Bdd_and does, which is why two messages
  // are expected.
  EXPECT_EXIT(m.Bdd_ite(1, 3, a, b), testing::ExitedWithCode(1),
              "ERROR: abnormal index in bddpp_manager::Bdd_ite\\(\\)\n"
              "ERROR: call bddpp_manager::Bdd_and\\(\\) with null reference\n");
}

}  // namespace
