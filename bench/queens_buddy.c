/* The n-queens constraint with BuDDy's C interface, step for step as in
   bdd_vs_buddy_bench.cpp. Kept in C: BuDDy's C++ header declares a class
   named like this package's handle. */
#include <bdd.h>

static BDD keep(BDD old, BDD fresh) {
  bdd_addref(fresh);
  bdd_delref(old);
  return fresh;
}

int buddy_queens(int n) {
  bdd_init(1000000, 100000);
  bdd_setvarnum(n * n);
  bdd_gbc_hook(0);
  BDD all = bdd_addref(bddtrue);
  for (int r = 0; r < n; ++r) {
    BDD row = bdd_addref(bddfalse);
    for (int c = 0; c < n; ++c) row = keep(row, bdd_or(row, bdd_ithvar(r * n + c)));
    all = keep(all, bdd_and(all, row));
    bdd_delref(row);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      BDD free_squares = bdd_addref(bddtrue);
      for (int r2 = 0; r2 < n; ++r2)
        for (int c2 = 0; c2 < n; ++c2) {
          if (r2 == r && c2 == c) continue;
          if (r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c)
            free_squares = keep(free_squares, bdd_and(free_squares, bdd_nithvar(r2 * n + c2)));
        }
      BDD taken = bdd_addref(bdd_or(bdd_nithvar(r * n + c), free_squares));
      all = keep(all, bdd_and(all, taken));
      bdd_delref(taken);
      bdd_delref(free_squares);
    }
  int nodes = bdd_nodecount(all);
  bdd_delref(all);
  bdd_done();
  return nodes;
}
