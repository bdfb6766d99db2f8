// Random diagrams checked against truth tables, canonical handles, and the
// guarantee that the operation caches never change which nodes are created
// or their ids.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "bdd_test_support.h"

namespace {

using table = std::vector<bool>;

table table_op(const table& f, const table& g, bool (*op)(bool, bool)) {
  table r(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) r[i] = op(f[i], g[i]);
  return r;
}

// One random step on a pool of functions; what was done goes to `log` so
// two managers can replay the same sequence.
// Variables v0, v1, ... v(n-1) of `m`, in that order.
std::vector<bdd> declare_vars(bddpp_manager& m, int n) {
  std::vector<bdd> vars;
  for (int i = 0; i < n; ++i) vars.push_back(m.New_var_last("v" + std::to_string(i)));
  return vars;
}

struct random_steps {
  bddpp_manager& m;
  int vars;
  std::vector<bdd> pool;
  std::vector<table> tables;

  random_steps(bddpp_manager& manager, int n) : m(manager), vars(n) {
    for (int i = 0; i < n; ++i) {
      pool.push_back(m.New_var_last("x" + std::to_string(i)));
      tables.push_back(truth_table(pool.back(), n));
    }
  }

  const bdd& pick(std::mt19937& rng, std::size_t& k) {
    k = rng() % pool.size();
    return pool[k];
  }

  // Applies one random operation and returns its result and expected table.
  std::pair<bdd, table> step(std::mt19937& rng) {
    std::size_t i, j, k;
    const bdd& f = pick(rng, i);
    const bdd& g = pick(rng, j);
    const bdd& h = pick(rng, k);
    const table &tf = tables[i], &tg = tables[j], &th = tables[k];
    int v = static_cast<int>(rng() % vars);
    bdd x = m.Bdd_var_by_index(v);
    table r(tf.size());
    bdd out;
    switch (rng() % 10) {
      case 0:
        out = m.Bdd_and(f, g);
        r = table_op(tf, tg, [](bool p, bool q) { return p && q; });
        break;
      case 1:
        out = m.Bdd_or(f, m.Bdd_not(g));
        r = table_op(tf, tg, [](bool p, bool q) { return p || !q; });
        break;
      case 2:
        out = m.Bdd_xor(f, g);
        r = table_op(tf, tg, [](bool p, bool q) { return p != q; });
        break;
      case 3:
        out = m.Bdd_ite(f, g, h);
        for (std::size_t a = 0; a < r.size(); ++a) r[a] = tf[a] ? tg[a] : th[a];
        break;
      case 4:
        out = m.Bdd_compose(f, x, g);
        for (std::size_t a = 0; a < r.size(); ++a) {
          std::size_t b = tg[a] ? (a | (std::size_t(1) << v)) : (a & ~(std::size_t(1) << v));
          r[a] = tf[b];
        }
        break;
      case 5: {
        bdd lit = rng() % 2 ? x : m.Bdd_not(x);
        out = m.Bdd_exist(f, lit);
        for (std::size_t a = 0; a < r.size(); ++a)
          r[a] = tf[a | (std::size_t(1) << v)] || tf[a & ~(std::size_t(1) << v)];
        break;
      }
      case 6:
      case 7: {
        // A random cube over up to three variables.
        bdd cube = m.Bdd_one();
        std::vector<int> lit(vars, 2);
        for (int n = 0; n < 3; ++n) {
          int w = static_cast<int>(rng() % vars);
          lit[w] = rng() % 2;
        }
        cube = m.Literals_to_bdd(lit.data());
        out = m.Bdd_cube_reduce(f, cube);
        for (std::size_t a = 0; a < r.size(); ++a) {
          std::size_t b = a;
          for (int w = 0; w < vars; ++w) {
            if (lit[w] == 1) b |= std::size_t(1) << w;
            if (lit[w] == 0) b &= ~(std::size_t(1) << w);
          }
          r[a] = tf[b];
        }
        break;
      }
      case 8:
        out = m.Bdd_not(m.Bdd_xnor(f, g));
        r = table_op(tf, tg, [](bool p, bool q) { return p != q; });
        break;
      default:
        out = m.Bdd_and(m.Bdd_not(f), m.Bdd_not(g));
        r = table_op(tf, tg, [](bool p, bool q) { return !p && !q; });
        break;
    }
    pool.push_back(out);
    tables.push_back(r);
    return {out, r};
  }
};

TEST(BddProperty, RandomOperationsMatchTruthTablesAndStayCanonical) {
  for (int vars : {8, 10}) {
    bddpp_manager m;
    random_steps run(m, vars);
    std::mt19937 rng(1234 + vars);
    std::map<table, bdd> seen;
    for (int s = 0; s < 400; ++s) {
      auto [f, expected] = run.step(rng);
      ASSERT_EQ(truth_table(f, vars), expected) << "step " << s;
      auto [it, fresh] = seen.emplace(expected, f);
      if (!fresh) {
        ASSERT_EQ(it->second, f) << "two handles for one function at step " << s;
      }
      // Supports and cube tests agree with the table.
      std::set<int> support;
      for (int w = 0; w < vars; ++w) {
        for (std::size_t a = 0; a < expected.size(); ++a) {
          if (expected[a] != expected[a ^ (std::size_t(1) << w)]) {
            support.insert(w);
            break;
          }
        }
        ASSERT_EQ(m.Bdd_depends_on(f, m.Bdd_var_by_index(w)), support.count(w) ? 1 : 0);
      }
      ASSERT_EQ(m.set_of_index_depend_on(f), support);
      bdd sat = m.Bdd_satisfy(f);
      if (!m.Bdd_is_zero_tautologic(f)) {
        ASSERT_EQ(m.Bdd_is_cube(sat), 1);
        ASSERT_EQ(m.Bdd_imply(sat, f), 1);
      }
    }
  }
}

TEST(BddProperty, CachesNeverChangeNodeIds) {
  bddpp_manager cached, plain;
  plain.Set_computed_tables(false);
  ASSERT_FALSE(plain.Computed_tables_enabled());
  random_steps with(cached, 9), without(plain, 9);
  std::mt19937 rng_with(77), rng_without(77);
  for (int s = 0; s < 300; ++s) {
    bdd f = with.step(rng_with).first;
    bdd g = without.step(rng_without).first;
    ASSERT_EQ(f.node()->node_id, g.node()->node_id) << "step " << s;
    ASSERT_EQ(f.link_type(), g.link_type()) << "step " << s;
    ASSERT_EQ(cached.next_node_id, plain.next_node_id) << "step " << s;
    // Care restriction and quantification too, on the same operands.
    bdd r1 = cached.Bdd_reduce(f, with.pool[s % with.pool.size()]);
    bdd r2 = plain.Bdd_reduce(g, without.pool[s % without.pool.size()]);
    ASSERT_EQ(r1.node()->node_id, r2.node()->node_id) << "step " << s;
    ASSERT_EQ(cached.next_node_id, plain.next_node_id) << "step " << s;
    // Giving the cache back now and then changes nothing either.
    if (s % 50 == 49) cached.Release_operation_cache();
  }
}

// Restriction walks share one memo that grows with a large walk and is
// given back when the walks after it are small: large and small walks in
// turn find the same nodes, made in the same order, as the plain walk.
TEST(BddProperty, RestrictionsLargeAndSmallInTurnMatchThePlainWalk) {
  bddpp_manager cached, plain;
  plain.Set_computed_tables(false);
  const int n = 2000;
  const std::vector<bdd> vc = declare_vars(cached, n), vp = declare_vars(plain, n);
  // v0 + v1 + ...: a chain of one node per variable, which the plain walk
  // (no memo) also visits once per node.
  bdd fc = cached.Bdd_zero(), fp = plain.Bdd_zero();
  for (int i = n - 1; i >= 0; --i) {
    fc = cached.Bdd_or(vc[i], fc);
    fp = plain.Bdd_or(vp[i], fp);
  }
  const bdd small_c = cached.Bdd_and(vc[0], cached.Bdd_not(vc[1]));
  const bdd small_p = plain.Bdd_and(vp[0], plain.Bdd_not(vp[1]));
  for (int round = 0; round < 3; ++round) {
    const int cut = n - 1 - round;
    bdd big_c = cached.Bdd_cube_reduce(fc, cached.Bdd_not(vc[cut]));
    bdd big_p = plain.Bdd_cube_reduce(fp, plain.Bdd_not(vp[cut]));
    ASSERT_EQ(big_c.node()->node_id, big_p.node()->node_id) << "round " << round;
    for (int k = 0; k < 40; ++k) {
      bdd r_c = cached.Bdd_cube_reduce(small_c, k % 2 ? vc[1] : cached.Bdd_not(vc[0]));
      bdd r_p = plain.Bdd_cube_reduce(small_p, k % 2 ? vp[1] : plain.Bdd_not(vp[0]));
      ASSERT_EQ(r_c.node()->node_id, r_p.node()->node_id) << "round " << round << " k " << k;
    }
    ASSERT_EQ(cached.next_node_id, plain.next_node_id) << "round " << round;
  }
}

// The cache grows only once its results are asked for again; growing
// changes no node id either.
TEST(BddProperty, CacheGrowsOnlyWhenItsResultsAreAskedForAgain) {
  bddpp_manager cached, plain;
  plain.Set_computed_tables(false);
  const std::size_t first_size = cached.Operation_cache_entries();
  // A ladder of fresh conjunctions of two-literal clauses, built from the
  // bottom: thousands of nodes and cache lookups, no result asked for twice.
  // (A lone literal over a function below it never reaches the cache.)
  const int n = 3000;
  const std::vector<bdd> vc = declare_vars(cached, n), vp = declare_vars(plain, n);
  bdd fc = cached.Bdd_one(), fp = plain.Bdd_one();
  for (int i = n - 1; i > 0; --i) {
    fc = cached.Bdd_and(cached.Bdd_or(vc[i - 1], vc[i]), fc);
    fp = plain.Bdd_and(plain.Bdd_or(vp[i - 1], vp[i]), fp);
  }
  EXPECT_EQ(cached.Operation_cache_entries(), first_size);
  // One operation asked again and again: the cache now pays.
  const bdd gc = cached.Bdd_or(vc[0], vc[2]), gp = plain.Bdd_or(vp[0], vp[2]);
  for (int round = 0; round < 3000; ++round) {
    bdd a = cached.Bdd_and(gc, fc);
    bdd b = plain.Bdd_and(gp, fp);
    ASSERT_EQ(a.node()->node_id, b.node()->node_id) << "round " << round;
  }
  EXPECT_GT(cached.Operation_cache_entries(), first_size);
  EXPECT_EQ(cached.next_node_id, plain.next_node_id);
}

// The conjunction and disjunction exactly as their recursions are defined,
// with no cache and no sharing of the two: a reference for creation order.
bdd_node* reference_op(bddpp_manager& m, bool is_or, int a, bdd_node* x, int b, bdd_node* y,
                       int& link) {
  bdd_node* one = m.one_node;
  int absorbing = is_or ? 1 : -1;  // one for OR, zero for AND
  if (x == one) {
    if (a == -absorbing) {
      link = b;
      return y;
    }
    link = absorbing;
    return one;
  }
  if (y == one) {
    if (b == -absorbing) {
      link = a;
      return x;
    }
    link = absorbing;
    return one;
  }
  if (x == y) {
    link = a == b ? a : absorbing;
    return a == b ? x : one;
  }
  int ix = m.index_of_id[x->var_id], iy = m.index_of_id[y->var_id];
  int tl = 1, el = 1, split;
  bdd_node *t, *e;
  if (ix < iy) {
    split = ix;
    t = reference_op(m, is_or, a, x->then_node, b, y, tl);
    e = reference_op(m, is_or, a * x->else_link, x->else_node, b, y, el);
  } else if (ix == iy) {
    split = ix;
    t = reference_op(m, is_or, a, x->then_node, b, y->then_node, tl);
    e = reference_op(m, is_or, a * x->else_link, x->else_node, b * y->else_link, y->else_node, el);
  } else {
    split = iy;
    t = reference_op(m, is_or, b, y->then_node, a, x, tl);
    e = reference_op(m, is_or, b * y->else_link, y->else_node, a, x, el);
  }
  if (t == e && tl == el) {
    link = tl;
    return t;
  }
  link = 1;
  return m.Find_or_create_bdd_node(split, tl, el, t, e, link);
}

TEST(BddProperty, AndOrCreateNodesInTheOrderOfTheirPlainRecursions) {
  bddpp_manager fast, reference;
  std::vector<bdd> fv = make_vars(fast, 8), rv = make_vars(reference, 8);
  std::mt19937 rng(5);
  for (int s = 0; s < 1500; ++s) {
    std::size_t i = rng() % fv.size(), j = rng() % fv.size();
    bool is_or = rng() % 2;
    int sa = rng() % 2 ? 1 : -1, sb = rng() % 2 ? 1 : -1;
    bdd f(&fast, sa * fv[i].link_type(), fv[i].node()), g(&fast, sb * fv[j].link_type(), fv[j].node());
    bdd r = is_or ? fast.Bdd_or(f, g) : fast.Bdd_and(f, g);
    int link = 1;
    bdd_node* n = reference_op(reference, is_or, sa * rv[i].link_type(), rv[i].node(),
                               sb * rv[j].link_type(), rv[j].node(), link);
    ASSERT_EQ(r.node()->node_id, n->node_id) << "step " << s;
    ASSERT_EQ(r.link_type(), link) << "step " << s;
    ASSERT_EQ(fast.next_node_id, reference.next_node_id) << "step " << s;
    fv.push_back(r);
    rv.push_back(bdd(&reference, link, n));
  }
}

}  // namespace
