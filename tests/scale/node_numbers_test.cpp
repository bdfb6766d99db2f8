// Node numbers near the top of their range: they reach the output as
// decimal signal names, so every number a manager gives must be kept whole,
// and the first one it cannot give must stop the run with the limit named.
// The managers start numbering just below the limit (next_node_id is the
// counter itself), which is the state a run would reach after 2^63 nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "bddpp.h"

namespace {

constexpr long long top = bdd_node::max_node_id;  // 2^63 - 1, never given

TEST(NodeNumbers, NumbersBelowTheLimitAreKeptAndWrittenWhole) {
  bddpp_manager m;
  bdd a = m.New_var_last("a"), b = m.New_var_last("b"), c = m.New_var_last("c");
  Bddexpressionwood wood(&m);
  wood.shared_manager = 1;
  bdd y = wood.New_var_last("y");
  m.next_node_id = top - 4;
  bdd ab = m.Bdd_and(a, b);
  bdd bc = m.Bdd_or(b, c);
  bdd abc = m.Bdd_and(ab, c);  // and b AND c below it
  EXPECT_EQ(ab.node()->node_id, top - 4);
  EXPECT_EQ(bc.node()->node_id, top - 3);
  EXPECT_EQ(abc.node()->then_node->node_id, top - 2);
  EXPECT_EQ(abc.node()->node_id, top - 1);  // 2^63 - 2, the last number given
  EXPECT_EQ(m.next_node_id, top);
  // The fields beside the number are untouched by it.
  EXPECT_EQ(ab.node()->var_id, 0);
  EXPECT_EQ(ab.node()->else_link, -1);
  EXPECT_EQ(bc.node()->else_link, 1);
  // Found again, not numbered again.
  EXPECT_EQ(m.Bdd_and(a, b).node(), ab.node());
  EXPECT_EQ(m.next_node_id, top);

  // The network writes the numbers as they are.
  new Bddexpression(&wood, y, abc, 0, 0);
  std::ostringstream text;
  wood.Put_blif(text, "node");
  EXPECT_EQ(text.str(),
            ".names c node_4\n1 1\n\n"
            ".names node_1\n1\n\n"
            ".names b node_4 node_1 node_9223372036854775805\n11- 1\n0-0 1\n\n"
            ".names a node_9223372036854775805 node_1 node_9223372036854775806\n11- 1\n0-0 1\n\n"
            ".names node_9223372036854775806 y\n1 1\n\n");
}

TEST(NodeNumbers, TheNodePastTheLimitStopsTheRunWithTheLimit) {
  EXPECT_EXIT(
      {
        bddpp_manager m;
        bdd a = m.New_var_last("a");
        bdd b = m.New_var_last("b");
        m.next_node_id = top - 1;
        m.Bdd_and(a, b);  // 2^63 - 2: given
        m.Bdd_or(a, b);
      },
      testing::ExitedWithCode(1),
      "too many BDD nodes: 1 more after node number 9223372036854775806, where node numbers "
      "stop at 9223372036854775806 \\(2\\^63 - 2\\)");
  // A variable's own node is numbered from the same counter.
  EXPECT_EXIT(
      {
        bddpp_manager m;
        m.next_node_id = top;
        m.New_var_last("a");
      },
      testing::ExitedWithCode(1), "too many BDD nodes: 1 more after node number");
}

// Deferred comparisons number whole batches at once: the batch that still
// fits is numbered to its last number, and its nodes, built on demand, take
// exactly the numbers that building them at once gives.
TEST(NodeNumbers, ComparisonBatchesAtTheLimit) {
  const int n = 4;
  bddpp_manager literal, deferred;
  for (bddpp_manager* m : {&literal, &deferred})
    for (int v = 0; v < n; ++v) m->New_var_last("v" + std::to_string(v));
  deferred.Defer_literal_comparisons();
  // Equations for v0 .. v3 compare each new variable with all earlier
  // ones: 3 * (0 + 1 + 2 + 3) = 18 nodes, the last of them 2^63 - 2.
  const long long first = top - 18;
  literal.next_node_id = deferred.next_node_id = first;
  for (int v = 0; v < n; ++v) {
    for (int u = 0; u < v; ++u)
      literal.Bdd_equiv(literal.Bdd_var_by_index(u), literal.Bdd_var_by_index(v));
    deferred.Record_comparison_batch(v);
    deferred.Record_definition(v);
    ASSERT_EQ(literal.next_node_id, deferred.next_node_id) << "variable " << v;
  }
  EXPECT_EQ(deferred.next_node_id, top);
  std::vector<long long> ids;
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      if (u == v) continue;
      bdd x = literal.Bdd_xor(literal.Bdd_var_by_index(u), literal.Bdd_var_by_index(v));
      bdd y = deferred.Bdd_xor(deferred.Bdd_var_by_index(u), deferred.Bdd_var_by_index(v));
      ASSERT_EQ(x.node()->node_id, y.node()->node_id) << u << " " << v;
      ids.push_back(y.node()->node_id);
    }
  EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), top - 1);
  EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), first + 2);  // v0 ? v1 : NOT v1

  // One more equation whose batch does not fit.
  EXPECT_EXIT(
      {
        bddpp_manager m;
        for (int v = 0; v < 3; ++v) m.New_var_last("v" + std::to_string(v));
        m.Defer_literal_comparisons();
        m.Record_comparison_batch(0);
        m.Record_definition(0);
        m.Record_comparison_batch(1);
        m.Record_definition(1);
        m.next_node_id = top - 5;  // room for 5 numbers; the batch of v2 needs 6
        m.Record_comparison_batch(2);
      },
      testing::ExitedWithCode(1),
      "too many BDD nodes: 6 more after node number 9223372036854775801, where node numbers "
      "stop at");
}

// The variable field is narrower than an int: its range is the manager's
// limit, met before any array of that size is made.
TEST(NodeNumbers, VariableIdsToTheirLimit) {
  bdd_node top_var(nullptr, 7, bdd_node::max_var_id, 0, -1, nullptr, nullptr);
  EXPECT_EQ(top_var.var_id, (1 << 27) - 1);
  EXPECT_EQ(top_var.else_link, -1);
  EXPECT_EQ(top_var.node_id, 7);
  bdd_node terminal(nullptr, top - 1, -1, 1, 1, nullptr, nullptr);
  EXPECT_EQ(terminal.var_id, -1);
  EXPECT_EQ(terminal.node_id, top - 1);
  EXPECT_EQ(terminal.else_link, 1);
  EXPECT_EQ(terminal.ref_count, 1);

  EXPECT_EXIT(bdd_node(nullptr, 7, bdd_node::max_var_id + 1, 0, -1, nullptr, nullptr),
              testing::ExitedWithCode(1),
              "INTERNAL ERROR: variable id 134217728 out of the node's range");
  EXPECT_EXIT(
      {
        bddpp_manager m;
        m.Reserve_vars(bddpp_manager::max_vars + 1);
      },
      testing::ExitedWithCode(1),
      "too many signals: 134217729 in one machine, where at most 134217728 \\(2\\^27\\) can be "
      "numbered");
}

}  // namespace
