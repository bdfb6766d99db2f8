// The stages of a composition one by one: the plan, the naming, the record
// of where each translated equation comes from, and the parts' conditions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "b_automaton.h"
#include "composition_fixtures.h"
#include "composition_stages.h"

namespace {

using wire_list = std::vector<std::pair<int, int>>;
using name_list = std::vector<std::string>;

// The connectors merge makes for the feedback pair: the second's y drives
// the first's input y, the first's x the second's input x.
const b_automaton_connector feedback_wires[] = {{1, 0, 0, 1}, {0, 0, 1, 0}};
const std::string prefixes[2] = {"inst0", "inst1"};

}  // namespace

// Every variable of both parts lands where the composite's blocks put it:
// the wired inputs and outputs as wire locals, before the parts' locals.
TEST(CompositionPlan, MapsEveryPartVariableAndEveryWire) {
  fixture_pair pair = make_feedback_pair();
  const b_automaton* parts[2] = {pair.first, pair.second};
  const composition_plan plan = plan_composition(2, parts, prefixes, 2, feedback_wires);
  // first: q d a y x t; second: r e x y z.
  EXPECT_EQ((std::vector<int>{0, 2, 4, 6, 8, 10}), plan.maps[0]);
  EXPECT_EQ((std::vector<int>{1, 3, 7, 9, 5}), plan.maps[1]);
  EXPECT_EQ((wire_list{{6, 9}, {7, 8}}), plan.wires);
  EXPECT_EQ(4u, plan.names.nb_wire_locals);
  EXPECT_EQ((name_list{"inst0_y", "inst1_x", "inst0_x", "inst1_y", "inst0_t"}),
            plan.names.locals);
  pair.release();
}

// A wire end finds its local by name, and of equal names the last counts:
// under one prefix for both parts, the second's wired input t and the
// first's local t are both "p_t", and the input reads the local.
TEST(CompositionPlan, AWireEndReadsTheLastLocalOfItsName) {
  model_builder b0({}, {}, {"a"}, {"x"}, {"t"});
  b0.define("t", b0.var("a"));
  b0.define("x", b0.m->Bdd_not(b0.var("t")));
  b_automaton* first = b0.build({});
  model_builder b1({}, {}, {"t"}, {"z"}, {});
  b1.define("z", b1.var("t"));
  b_automaton* second = b1.build({});
  const b_automaton* parts[2] = {first, second};
  const std::string same_prefix[2] = {"p", "p"};
  const b_automaton_connector wire[] = {{0, 0, 1, 0}};  // the first's x drives the second's t
  const composition_plan plan = plan_composition(2, parts, same_prefix, 1, wire);
  // Inputs a (0), outputs z (1), then the locals from 2 on.
  EXPECT_EQ((name_list{"p_t", "p_x", "p_t"}), plan.names.locals);
  EXPECT_EQ((std::vector<int>{0, 3, 4}), plan.maps[0]);  // a x | t
  EXPECT_EQ((std::vector<int>{4, 1}), plan.maps[1]);     // t | z
  EXPECT_EQ((wire_list{{4, 3}}), plan.wires);
  delete first;
  delete second;
}

// Connectors to a part or a signal that does not exist wire nothing; the
// signals they name stay the composite's interface.
TEST(CompositionPlan, ConnectorsToNothingAreLeftOut) {
  fixture_pair pair = make_feedback_pair();
  const b_automaton* parts[2] = {pair.first, pair.second};
  const b_automaton_connector wires[] = {
      {0, 1, 1, 0},   // the first has one output
      {2, 0, 0, 1},   // there is no third part
      {1, 0, 0, -1},  // no input
      {-1, 0, 1, 0},  // no part
      {1, 0, 0, 1},   // the second's y drives the first's y
  };
  const composition_plan plan = plan_composition(2, parts, prefixes, 5, wires);
  EXPECT_EQ((wire_list{{8, 9}}), plan.wires);
  EXPECT_EQ((name_list{"a", "x"}), plan.names.inputs);
  EXPECT_EQ((name_list{"x", "z"}), plan.names.outputs);
  EXPECT_EQ((name_list{"inst0_y", "inst1_y", "inst0_t"}), plan.names.locals);
  const composition_plan unwired = plan_composition(2, parts, prefixes, 4, wires);
  EXPECT_TRUE(unwired.wires.empty());
  EXPECT_EQ((name_list{"a", "y", "x"}), unwired.names.inputs);
  EXPECT_EQ((name_list{"x", "y", "z"}), unwired.names.outputs);
  pair.release();
}

TEST(CompositeNames, InternalNamesThatClashAreRenamed) {
  struct row {
    const char* what;
    composite_names given;
    composite_names expected;
    bool distinct;
  };
  // Blocks: states, next states, inputs, outputs, locals; wire locals.
  const row rows[] = {
      {"distinct names stay",
       {{"p_q"}, {"p_d"}, {"a"}, {"z"}, {"p_y", "p_t", "p_u"}, 1},
       {{"p_q"}, {"p_d"}, {"a"}, {"z"}, {"p_y", "p_t", "p_u"}, 1},
       true},
      {"parts' locals out of order, yet distinct",
       {{}, {}, {"a"}, {"z"}, {"q_t", "p_t"}, 0},
       {{}, {}, {"a"}, {"z"}, {"q_t", "p_t"}, 0},
       true},
      {"a local named like an input",
       {{}, {}, {"a", "p_t"}, {}, {"p_t", "p_u"}, 0},
       {{}, {}, {"a", "p_t"}, {}, {"p_t@1", "p_u"}, 0},
       true},
      {"a state named like an output, past a name already taken",
       {{"p_q"}, {"p_q@1"}, {}, {"p_q"}, {}, 0},
       {{"p_q@2"}, {"p_q@1"}, {}, {"p_q"}, {}, 0},
       true},
      {"a next state named like its state",
       {{"p_q"}, {"p_q"}, {}, {}, {}, 0},
       {{"p_q"}, {"p_q@1"}, {}, {}, {}, 0},
       true},
      {"a part's local named like a wire local",
       {{}, {}, {}, {}, {"p_y", "p_y"}, 1},
       {{}, {}, {}, {}, {"p_y", "p_y@1"}, 1},
       true},
      {"an input and an output of one name stay one signal",
       {{}, {}, {"x"}, {"x"}, {}, 0},
       {{}, {}, {"x"}, {"x"}, {}, 0},
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    composite_names names = r.given;
    EXPECT_EQ(r.distinct, give_distinct_names(names));
    EXPECT_EQ(r.expected.states, names.states);
    EXPECT_EQ(r.expected.next_states, names.next_states);
    EXPECT_EQ(r.expected.inputs, names.inputs);
    EXPECT_EQ(r.expected.outputs, names.outputs);
    EXPECT_EQ(r.expected.locals, names.locals);
  }
}

// Each translated equation records its part, a wire's copy its wire, an
// output both parts drive both; whichever way the search for an existing
// equation runs.
TEST(CompositionEquations, EachRecordsWhereItComesFrom) {
  constexpr int none = b_automaton::from_no_part, wire = b_automaton::from_wire,
                both = b_automaton::from_several_parts;
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred comparisons" : "comparisons built");
    bddpp_manager::Set_deferred_comparisons_default(deferred);
    fixture_pair pair = make_feedback_pair();
    b_automaton* wired = merge(pair.first, pair.second);
    // q r d e a z, the wire locals y x x y, then t.
    EXPECT_EQ((std::vector<int>{none, none, 0, 1, none, 1, wire, wire, 0, 1, 0}),
              wired->equation_sources);
    delete wired;
    // Side by side, unwired: both parts drive the output y.
    b_automaton* parts[2] = {pair.second, pair.second};
    b_automaton twice(2, parts, prefixes, 0, nullptr);
    // inst0_r inst1_r, their next states, x, then y z.
    EXPECT_EQ((std::vector<int>{none, none, 0, 1, none, both, both}), twice.equation_sources);
    pair.release();
  }
  bddpp_manager::Set_deferred_comparisons_default(true);
}

// The composite's condition is the conjunction of those parts have; a part
// without one leaves the others' as they are.
TEST(CompositionConditions, OnlyThePartsThatHaveOneCount) {
  for (int having = 0; having < 4; ++having) {
    SCOPED_TRACE(having);
    model_builder p0({"q"}, {"d"}, {}, {}, {});
    model_builder p1({"r"}, {"e"}, {}, {}, {});
    b_automaton* a0 = p0.build({0}, bdd(), having & 1 ? p0.var("q") : bdd());
    b_automaton* a1 = p1.build({0}, bdd(), having & 2 ? p1.m->Bdd_not(p1.var("r")) : bdd());
    b_automaton* parts[2] = {a0, a1};
    b_automaton composite(2, parts, prefixes, 0, nullptr);
    bddpp_manager* m = composite.manager_associe();
    const bdd q = m->Bdd_var_by_name("inst0_q"), not_r = m->Bdd_not(m->Bdd_var_by_name("inst1_r"));
    const bdd expected[] = {bdd(), q, not_r, m->Bdd_and(q, not_r)};
    EXPECT_EQ(expected[having], composite.invariant);
    EXPECT_EQ(nullptr, composite.assertion.node());
    delete a0;
    delete a1;
  }
}
