// The texts of equations and networks, the orders by date, and the BLIF
// output of a network.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "network_fixture.h"
#include "output_capture.h"

namespace {

std::string address(const void* p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

template <class T>
std::string text(const T& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

// The prefix is only a request: the network changes it when a signal name already has that form,
// so asking for node may print node0_3.
std::string blif(Bddexpressionwood* w, const std::string& prefix = "node") {
  std::ostringstream os;
  w->Put_blif(os, prefix);
  return os.str();
}

// ---------------------------------------------------------------------------
// Equation text

TEST(EquationText, RightMemberIsWrittenAsASumOfProducts) {
  small_net n({"a", "b", "c", "y"});
  Bddexpression* y = n.eq("y", n.OR(n.AND(n.v("a"), n.NOT(n.v("b"))), n.v("c")));
  y->setUserType(1);
  EXPECT_EQ("(" + address(y) + ") <y> [type:1]y = a * !b + c  weight: 1 usertype: 1", text(*y));
}

TEST(EquationText, EveryShapeOfEquation) {
  small_net n({"a", "y"});
  Bddexpression* y = n.eq("y", n.m->Bdd_one());
  const std::string head = "(" + address(y) + ") <y> [type:0]";
  EXPECT_EQ(head + "y = 1  weight: 1 usertype: 0", text(*y));
  // Assigning the field directly bypasses setBddExp, so the recorded dependencies stay as they
  // were; only the equation's text is compared from here on.
  y->bdd_exp = n.m->Bdd_zero();
  EXPECT_EQ(head + "y = 0  weight: 1 usertype: 0", text(*y));
  y->bdd_exp = n.v("a");
  y->abstraction = 1;
  y->exp_def = "f";
  // A function that is present is still written when the abstraction flag is set, and the warning
  // follows its cover without a space, hence "awarning".
  EXPECT_EQ(head + "y = awarning ABSTRACTION by f()!  weight: 1 usertype: 0", text(*y));
  y->bdd_exp = bdd();
  EXPECT_EQ(head + "y = f()  weight: 1 usertype: 0", text(*y));
  y->abstraction = 0;
  y->bdd_var = bdd();
  EXPECT_EQ(head + "- = --  weight: 1 usertype: 0", text(*y));

  // Detached: the constructor marks it abstract with an empty definition.
  Bddexpression detached("d", nullptr, n.v("y"), n.v("a"), 0, 0);
  // Without a network the text stops after the right member, with no weight or usertype, and the
  // left side is a dash although a variable was passed in.
  EXPECT_EQ("(" + address(&detached) + ") <d> [type:0]- = ()", text(detached));
  detached.abstraction = 0;
  EXPECT_EQ("(" + address(&detached) + ") <d> [type:0]", text(detached));

  // A network without a manager.
  Bddexpressionwood bare(nullptr);
  // The optional lets the equation be built in place while standard error is captured, and still
  // be used after that inner scope has ended.
  std::optional<Bddexpression> made;
  {
    stderr_capture quiet;
    made.emplace("o", &bare, n.v("y"), n.v("a"), 0, 0);
  }
  Bddexpression& orphan = *made;
  EXPECT_EQ("(" + address(&orphan) + ") <o> [type:0]- = --  weight: 1 usertype: 0", text(orphan));
  orphan.abstraction = 3;
  orphan.exp_def = "g";
  EXPECT_EQ("(" + address(&orphan) + ") <o> [type:0]- = g()  weight: 1 usertype: 0", text(orphan));
}

// ---------------------------------------------------------------------------
// Dates, statistics and dump

TEST(NetworkDates, OrdersFollowTheDatesThenTheIndexes) {
  small_net n({"a", "y", "z", "x", "v"});
  n.eq("y", n.v("a"), 1, 0);
  n.eq("z", n.v("a"), 0, 1);
  n.eq("x", n.v("a"), 0, 0);
  n.eq("v", n.v("a"), -1, -1);  // dated outside the levels: in no order
  // The level number is the highest date in use, not a count: dates 0 and 1 give 1.
  EXPECT_EQ(1, n.w->nb_level);
  EXPECT_EQ((std::list<int>{2, 3, 1}), n.w->earliest_sort());
  // The latest order runs from the highest late date down: z at level 1 comes first, then y and x
  // at level 0 by index. The earliest order runs upward, so z and x come before y.
  EXPECT_EQ((std::list<int>{2, 1, 3}), n.w->latest_sort());

  std::ostringstream os;
  n.w->stat(os);
  EXPECT_EQ(
      "wood Bddexpression statistics:\n"
      "  - adress: " + address(n.w) + "\n"
      "  - bbd variables number of the bdd manager: 5\n"
      "  - variables number used : 5\n"
      "  - arrays's length  : 8\n"
      "  - expression ids set {1,2,3,4}\n"
      "  - nb levels 1\n"
      "      level: 0\n"
      "        early date: 2 3 \n"
      "        late date: 1 3 \n"
      "      level: 1\n"
      "        early date: 1 \n"
      "        late date: 2 \n"
      "\n"
      "   earliest date sorting:\n"
      "2 3 1 \n"
      "\n"
      "   latest date sorting:\n"
      "2 1 3 \n"
      "\n",
      os.str());
}

TEST(NetworkDates, EmptyNetworkStillHasLevelZero) {
  small_net n({});
  // The manager now counts one variable and the network none, which brings the mismatch line into
  // the statistics; the rest is still written.
  n.m->New_var_last("late");  // declared behind the network's back
  EXPECT_TRUE(n.w->earliest_sort().empty());
  EXPECT_TRUE(n.w->latest_sort().empty());
  std::ostringstream os;
  n.w->stat(os);
  EXPECT_EQ(
      "wood Bddexpression statistics:\n"
      "  - adress: " + address(n.w) + "\n"
      "  - bbd variables number of the bdd manager: 1\n"
      "  - variables number used : 0\n"
      "INTERNAL ERROR: bdd variables number doesn't corresponding !!!\n"
      "  - arrays's length  : 1\n"
      "  - expression ids set {}\n"
      "  - nb levels 0\n"
      "      level: 0\n"
      "        early date: \n"
      "        late date: \n"
      "\n"
      "   earliest date sorting:\n"
      "\n"
      "\n"
      "   latest date sorting:\n"
      "\n"
      "\n",
      os.str());
}

TEST(NetworkDump, StatisticsThenOneLinePerVariable) {
  small_net n({"a", "b", "y"});
  Bddexpression* y = n.eq("y", n.AND(n.v("a"), n.v("b")));
  std::ostringstream stat;
  n.w->stat(stat);
  EXPECT_EQ(stat.str() +
                "Equations list:\n"
                "0: a = - dates (0,0)  to vars {2}\n"
                "1: b = - dates (0,0)  to vars {2}\n"
                "2: (" + address(y) + ") <y> [type:0]y = a * b  weight: 1 usertype: 0 dates (0,0) "
                "from vars {0,1}  to vars {}\n",
            text(*n.w));
}

// ---------------------------------------------------------------------------
// BLIF output

TEST(NetworkBlif, NodesThenTheBufferOfEachEquation) {
  small_net n({"a", "b"});
  bdd f = n.AND(n.v("a"), n.v("b"));  // node 4 over b's node 3
  // Declaring y and z after building f leaves node 4 to f. Declared first, they would take nodes 4
  // and 5 and every number expected below would shift.
  n.w->New_var_last("y");
  n.w->New_var_last("z");
  n.eq("y", f);
  n.eq("z", n.v("a"));
  // Each inner block selects on its variable: "11-" passes the then input when a is 1, and "0-0"
  // passes the complement of the else input when a is 0. Here the else input is node_1, constant
  // 1, so a = 0 gives 0 and node_4 is a AND b. A plain variable such as z's needs no node at all.
  EXPECT_EQ(
      ".names b node_3\n1 1\n\n"
      ".names node_1\n1\n\n"
      ".names a node_3 node_1 node_4\n11- 1\n0-0 1\n\n"
      ".names node_4 y\n1 1\n\n"
      ".names a z\n1 1\n\n",
      blif(n.w));
}

// Negation adds no node: the buffer reads the same node with "0 1" instead of "1 1". That is why
// constant 0 reads node_1, and why the repeated NOT(b AND c) finds node_7 again and adds just a
// buffer for z.
TEST(NetworkBlif, ShapesOfRightMembers) {
  // Variables a, b, c, y, z get nodes 2 to 6; functions built afterwards
  // number from 7.
  const struct {
    const char* name;
    // These are builders, not finished diagrams, because each case gets its own manager and node
    // numbers follow the order of construction: y is built and entered before z.
    std::function<bdd(small_net&)> y, z;
    const char* expected;
  } cases[] = {
      {"constants share the terminal block",
       [](small_net& n) { return n.m->Bdd_one(); },
       [](small_net& n) { return n.m->Bdd_zero(); },
       ".names node_1\n1\n\n.names node_1 y\n1 1\n\n"
       ".names node_1 z\n0 1\n\n"},
      {"negated variable uses the literal and an inverter",
       [](small_net& n) { return n.NOT(n.v("a")); },
       [](small_net& n) { return n.v("a"); },
       ".names a node_2\n1 1\n\n.names node_2 y\n0 1\n\n"
       ".names a z\n1 1\n\n"},
      {"shared sub-diagram is written under the first equation",
       [](small_net& n) { return n.AND(n.v("b"), n.v("c")); },
       [](small_net& n) { return n.AND(n.v("a"), n.AND(n.v("b"), n.v("c"))); },
       ".names c node_4\n1 1\n\n.names node_1\n1\n\n"
       ".names b node_4 node_1 node_7\n11- 1\n0-0 1\n\n"
       ".names node_7 y\n1 1\n\n"
       ".names a node_7 node_1 node_8\n11- 1\n0-0 1\n\n"
       ".names node_8 z\n1 1\n\n"},
      {"equal right members write the root once",
       [](small_net& n) { return n.NOT(n.AND(n.v("b"), n.v("c"))); },
       [](small_net& n) { return n.NOT(n.AND(n.v("b"), n.v("c"))); },
       ".names c node_4\n1 1\n\n.names node_1\n1\n\n"
       ".names b node_4 node_1 node_7\n11- 1\n0-0 1\n\n"
       ".names node_7 y\n0 1\n\n"
       ".names node_7 z\n0 1\n\n"},
  };
  for (const auto& c : cases) {
    small_net n({"a", "b", "c", "y", "z"});
    n.eq("y", c.y(n));
    n.eq("z", c.z(n));
    EXPECT_EQ(c.expected, blif(n.w)) << c.name;
  }
}

TEST(NetworkBlif, MarksAreClearedOnceForTheWholeNetwork) {
  small_net n({"a", "b", "y"});
  bdd f = n.OR(n.v("a"), n.v("b"));
  n.eq("y", f);
  const std::string once = blif(n.w);
  EXPECT_NE(std::string::npos, once.find(".names b node_3\n"));
  // Printing again (marks left set by the first print) writes everything
  // again; a network without equations writes nothing.
  EXPECT_EQ(once, blif(n.w));
  small_net empty({"a"});
  EXPECT_EQ("", blif(empty.w));

  // One equation alone writes no separating empty line.
  std::ostringstream os;
  // The network's own print clears the marks, but here a single equation is printed directly.
  // Marks left by the earlier prints would suppress its node blocks.
  n.w->manager->Bdd_global_clear_marks();
  n.w->Exp_table()[2]->put_blif(os, "node");
  EXPECT_EQ(once.substr(0, once.size() - 1), os.str());
}

// A name collides when it is the prefix, an underscore and a number without leading zeros, so
// node_07 and node_x3 do not count. The number need not be one that is printed: node_12 rules out
// node, node0_1 rules out node0, and node1 is the first one free.
TEST(NetworkBlif, NodeSignalsAvoidTheCircuitsOwnNames) {
  const struct {
    std::vector<std::string> extra;
    const char* prefix;
  } cases[] = {
      {{}, "node"},
      {{"node_07", "node_", "node_x3", "nodes_3", "node"}, "node"},
      {{"node_3"}, "node0"},
      {{"node_12", "node0_1", "node2_4"}, "node1"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = {"a", "b", "y"};
    // The extra names go last so that b keeps node 3 in each case.
    names.insert(names.end(), c.extra.begin(), c.extra.end());
    small_net n(names);
    n.eq("y", n.NOT(n.v("b")));
    const std::string p = c.prefix;
    EXPECT_EQ(p, n.w->blif_node_prefix("node"));
    EXPECT_EQ(".names b " + p + "_3\n1 1\n\n.names " + p + "_3 y\n0 1\n\n", blif(n.w))
        << c.prefix;
  }
}

}  // namespace
