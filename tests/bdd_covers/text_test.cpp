// Text output of functions: product and sum-of-products texts with the
// caller's operators, and the BLIF multiplexer blocks named after nodes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bdd_fixture.h"
#include "big_stack.h"
#include "run_process.h"
#include "scoped_temp_dir.h"
#include "text_sink.h"

namespace {

// --- Products and sums -----------------------------------------------------

TEST(ProductText, SeparatorsNamesAndOrder) {
  small_manager t({"a", "b", "c"});
  auto product = [&](const bdd& p, const char* and_sep, const char* not_prefix,
                     const char* not_suffix, const char* name_prefix = "",
                     const char* name_suffix = "") {
    return t.m.Print_product_to_String_pref_suff(and_sep, not_prefix, not_suffix, p, name_prefix,
                                                 name_suffix);
  };
  EXPECT_EQ(product(t.m.Bdd_zero(), " * ", "!", "", "<", ">"), "0");
  EXPECT_EQ(product(t.m.Bdd_one(), " * ", "!", "", "<", ">"), "1");
  EXPECT_EQ(product(t.neg(1), " * ", "", ""), "b");
  // Literals follow the variable order, whatever order built the cube.
  bdd cube = t.conj(t.conj(t.v[2], t.neg(0)), t.v[1]);
  EXPECT_EQ(product(cube, " * ", "!", ""), "!a * b * c");
  EXPECT_EQ(product(cube, "&", "~(", ")", "s.", "_q"), "~(s.a_q)&s.b_q&s.c_q");
  // A single negated literal: the cube ends on the variable's own node.
  EXPECT_EQ(product(t.conj(t.v[0], t.neg(2)), " ", "", "'"), "a c'");
}

TEST(SopText, EquationStyleAndZeroAtEveryLevel) {
  small_manager t({"a", "b", "c", "d"});
  bdd f = t.disj(t.conj(t.v[0], t.neg(1)), t.v[2]);
  EXPECT_EQ(t.m.Print_sop_to_String_pref_suff(" + ", " * ", "!", "", f, "", "", 1),
            "a * !b + c");
  EXPECT_EQ(t.m.Print_sop_to_String_pref_suff(" | ", "", "", "'", f, "[", "]", 0),
            "[a][b][c] | [a][b]' | [a]'[c]");
  for (int level = -1; level <= 3; ++level) {
    EXPECT_EQ(t.m.Print_sop_to_String_pref_suff(" + ", " * ", "!", "", t.m.Bdd_zero(), "", "",
                                                level),
              "0")
        << "level " << level;
  }
  std::ostringstream os;
  t.m.Print_sop(" + ", " * ", "!", "", os, f, 1);
  t.m.Print_sop(" + ", " * ", "!", "", os, t.m.Bdd_one(), 2);
  EXPECT_EQ(os.str(), "a * !b + c1");
}

// --- BLIF node blocks ------------------------------------------------------

std::string blif(bddpp_manager& m, const bdd& f, const std::string& in_prefix = "",
                 const std::string& in_suffix = "") {
  std::ostringstream os;
  m.Print_node_for_eval_BLIF(in_prefix, in_suffix, "node", os, f.node());
  return os.str();
}

TEST(BlifNodes, MultiplexerPerNodeChildrenFirst) {
  small_manager t({"a", "b"});  // own nodes 2 and 3
  bdd conj = t.conj(t.v[0], t.v[1]);  // node 4: else edge is complemented
  bdd disj = t.disj(t.v[0], t.v[1]);  // node 5: else edge is plain
  ASSERT_EQ(conj.node()->node_id, 4);
  ASSERT_EQ(disj.node()->node_id, 5);

  EXPECT_EQ(blif(t.m, conj),
            ".names b node_3\n1 1\n\n"
            ".names node_1\n1\n\n"
            ".names a node_3 node_1 node_4\n11- 1\n0-0 1\n\n");
  t.m.Bdd_global_clear_marks();
  EXPECT_EQ(blif(t.m, disj, "x.", "_0"),
            ".names node_1\n1\n\n"
            ".names x.b_0 node_3\n1 1\n\n"
            ".names x.a_0 node_1 node_3 node_5\n11- 1\n0-1 1\n\n");
}

// Marks are the caller's: blocks already written are skipped until the
// caller clears them, so shared nodes are written once per group.
TEST(BlifNodes, SharedNodesWrittenOncePerClearing) {
  small_manager t({"a", "b"});
  bdd conj = t.conj(t.v[0], t.v[1]);
  bdd disj = t.disj(t.v[0], t.v[1]);
  const std::string conj_text = blif(t.m, conj);
  EXPECT_EQ(blif(t.m, disj), ".names a node_1 node_3 node_5\n11- 1\n0-1 1\n\n");
  EXPECT_EQ(blif(t.m, conj), "");
  EXPECT_EQ(blif(t.m, t.m.Bdd_not(conj)), "");
  t.m.Bdd_global_clear_marks();
  EXPECT_EQ(blif(t.m, conj), conj_text);
}

TEST(BlifNodes, ConstantsLiteralAndNull) {
  small_manager t({"a", "b"});
  // Zero and one share the terminal; the complement is the caller's to write.
  EXPECT_EQ(blif(t.m, t.m.Bdd_zero()), ".names node_1\n1\n\n");
  t.m.Bdd_global_clear_marks();
  // A literal does not visit its children: no terminal block.
  EXPECT_EQ(blif(t.m, t.neg(1)), ".names b node_3\n1 1\n\n");
  std::ostringstream os;
  t.m.Print_node_for_eval_BLIF("", "", "node", os, nullptr);
  EXPECT_EQ(os.str(), "");
}

// A stream buffer that only counts what reaches it and how often it is
// synchronised, like a console's.
struct counting_buffer : std::stringbuf {
  int syncs = 0;
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

bdd parity_chain(bddpp_manager& m, int n) {
  for (int i = 0; i < n; ++i) m.New_var_last("x" + std::to_string(i));
  bdd parity = m.Bdd_var_by_index(n - 1);
  for (int i = n - 2; i >= 0; --i) parity = m.Bdd_xor(m.Bdd_var_by_index(i), parity);
  return parity;
}

// The printer buffers large pieces itself; whatever the stream, the bytes
// are the same, and a stream that is not a file is flushed before the call
// returns.
TEST(BlifNodes, SameBytesThroughFileAndOtherStreams) {
  bddpp_manager m;
  bdd f = parity_chain(m, 3000);  // well over one internal piece of text
  const std::string expected = blif(m, f);
  ASSERT_GT(expected.size(), std::size_t(100000));

  m.Bdd_global_clear_marks();
  counting_buffer console;
  std::ostream console_stream(&console);
  m.Print_node_for_eval_BLIF("", "", "node", console_stream, f.node());
  EXPECT_EQ(console.str(), expected);
  EXPECT_GE(console.syncs, 1);

  m.Bdd_global_clear_marks();
  const scoped_temp_dir dir;
  {
    std::ofstream file(dir.file("nodes.blif"));
    m.Print_node_for_eval_BLIF("", "", "node", file, f.node());
  }
  EXPECT_EQ(read_file(dir.file("nodes.blif")), expected);
}

// A parity chain of 200,000 variables is one node per level, each node's two
// children being the next level's node: the walk goes 200,000 deep. The
// printer keeps its own stack, so it runs here on the ordinary thread stack.
TEST(BlifNodes, DeepDiagramPrintsOnTheOrdinaryStack) {
  const int n = 200000;
  bddpp_manager m;
  bdd parity;
  run_on_big_stack([&] {
    parity = parity_chain(m, n);
    return 0;
  });
  const std::string text = blif(m, parity);
  std::size_t blocks = 0;
  for (std::size_t at = text.find(".names "); at != std::string::npos;
       at = text.find(".names ", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, std::size_t(n));
  const bdd_node* last = m.Bdd_var_by_index(n - 1).node();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            ".names x199999 node_" + std::to_string(last->node_id));
  const std::string root = "node_" + std::to_string(parity.node()->node_id) + "\n";
  const std::string tail = text.substr(text.rfind(".names "));
  EXPECT_EQ(tail.substr(0, 10), ".names x0 ");
  EXPECT_NE(tail.find(root), std::string::npos);
}

// The writers' sink: whatever the sizes of the pieces (numbers at both ends
// of their range, names longer than its whole buffer), the stream gets the
// bytes in order, and a flush in between hands over what is gathered.
TEST(TextSink, PiecesOfEverySizeInOrder) {
  std::ostringstream os, expected;
  {
    text_sink out(os, 64);  // the smallest buffer it keeps
    const std::string long_name(300, 'n');
    for (int round = 0; round < 50; ++round) {
      out.put(".names ");
      expected << ".names ";
      out.put_number(round % 3 == 0 ? 9223372036854775807LL : -9223372036854775807LL - 1);
      expected << (round % 3 == 0 ? "9223372036854775807" : "-9223372036854775808");
      out.put(' ');
      expected << ' ';
      if (round % 7 == 0) {
        out.put(long_name);
        expected << long_name;
      }
      out.reserve(2 * text_sink::max_digits + 2);
      out.put_number_unchecked(round);
      out.put_unchecked('_');
      out.put_number_unchecked(0);
      out.put_unchecked("\n");
      expected << round << "_0\n";
      if (round == 25) {
        out.flush();
        EXPECT_EQ(os.str(), expected.str());
      }
    }
  }  // the rest goes when the sink does
  EXPECT_EQ(os.str(), expected.str());
}

}  // namespace
