#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <list>
#include <string>
#include <vector>

#include "Stringpp.h"
#include "atomic_file.h"
#include "big_stack.h"
#include "diagnostics.h"
#include "fatal.h"
#include "open_addressing.h"
#include "optional_text.h"

#include <iostream>
#include <stdexcept>
#include <thread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include "run_process.h"
#include "scoped_temp_dir.h"

TEST(Stoa, CopiesBytesAndTerminates) {
  std::string text("a%b\0c", 5);
  char* copy = Stoa(text);
  EXPECT_EQ(0, std::memcmp(copy, text.data(), 5));
  EXPECT_EQ('\0', copy[5]);
  delete[] copy;
}

TEST(ItemWhere, OneBasedFirstMatchOrZero) {
  std::vector<std::string> names = {"a", "b", "a"};
  EXPECT_EQ(1, item_where(names, std::string("a")));
  EXPECT_EQ(2, item_where(names, std::string("b")));
  EXPECT_EQ(0, item_where(names, std::string("c")));
  EXPECT_EQ(0, item_where(std::list<int>{}, 3));
}

TEST(AtomicOutputFile, AppearsOnlyOnCommit) {
  const scoped_temp_dir dir;
  std::string path = dir.file("out.blif");
  write_file(path, "old");
  {
    atomic_output_file file(path);
    ASSERT_TRUE(file.is_open());
    file.stream() << "new";
    EXPECT_EQ("old", read_file(path));
    ASSERT_TRUE(file.commit());
  }
  EXPECT_EQ("new", read_file(path));
  {
    atomic_output_file file(path);
    file.stream() << "abandoned";
  }  // destroyed without commit: the earlier file stays
  EXPECT_EQ("new", read_file(path));
  auto listing = run_process("/bin/ls", {dir.path()});
  EXPECT_EQ("out.blif\n", listing.out);
}

TEST(AtomicOutputFile, UnwritableDirectoryIsReported) {
  atomic_output_file file("/nonexistent-dir/out.blif");
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.error().empty());
  EXPECT_FALSE(file.commit());
}

namespace {
int depth_sum(int n) { return n == 0 ? 0 : 1 + depth_sum(n - 1); }
}  // namespace

TEST(BigStack, DeepRecursionCompletes) {
  // Far deeper than the default 8 MB stack allows for this frame size.
  int (*volatile recurse)(int) = depth_sum;
  EXPECT_EQ(2000000, run_on_big_stack([&] { return recurse(2000000); }));
}

TEST(BigStack, ExceptionsReachTheCaller) {
  EXPECT_THROW(run_on_big_stack([]() -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
}

// Work started beside the caller: its result and its exception come back at
// join, and a thread dropped unjoined is waited for.
TEST(BigStack, ThreadRunsBesideTheCaller) {
  big_stack_thread t;
  int (*volatile recurse)(int) = depth_sum;
  ASSERT_TRUE(t.start([&] { return recurse(1000000); }));
  EXPECT_TRUE(t.joinable());
  EXPECT_FALSE(t.start([] { return 0; }));  // one piece of work at a time
  EXPECT_EQ(1000000, t.join());
  EXPECT_FALSE(t.joinable());
  ASSERT_TRUE(t.start([]() -> int { throw std::runtime_error("x"); }));
  EXPECT_THROW(t.join(), std::runtime_error);
  bool ran = false;
  {
    big_stack_thread dropped;
    ASSERT_TRUE(dropped.start([&] {
      ran = true;
      return 0;
    }));
  }
  EXPECT_TRUE(ran);
}

// A thread that holds its messages back, and turns fatal errors into
// exceptions, does so alone and only while it holds them; the messages are
// kept in order.
TEST(HeldDiagnostics, OnlyTheHoldingThreadIsHeldBack) {
  std::string held_text;
  int status = -1;
  run_on_big_stack([&] {
    held_diagnostics held;
    fatal_exit_throws throws;
    EXPECT_NE(&std::cerr, &diagnostics());
    diagnostics() << "one " << 2 << '\n';
    std::thread([] { EXPECT_EQ(&std::cerr, &diagnostics()); }).join();
    try {
      diagnostics() << "three" << std::endl;
      fatal_exit(7);
    } catch (const fatal_exit_exception& e) {
      status = e.status;
    }
    held_text = held.text();
    return 0;
  });
  EXPECT_EQ(7, status);
  EXPECT_EQ("one 2\nthree\n", held_text);
  EXPECT_EQ(&std::cerr, &diagnostics());
  // Outside the scope fatal_exit ends the process again.
  EXPECT_EXIT(fatal_exit(3), testing::ExitedWithCode(3), "");
}

// Dropped messages go nowhere and say so; a scope that holds messages inside
// one keeps them, and leaving each scope gives the outer one back.
TEST(HeldDiagnostics, DroppedMessagesNestWithHeldOnes) {
  EXPECT_FALSE(diagnostics_dropped());
  {
    held_diagnostics outer;
    diagnostics() << "kept ";
    {
      dropped_diagnostics dropped;
      EXPECT_TRUE(diagnostics_dropped());
      diagnostics() << "gone";
      {
        held_diagnostics inner;
        EXPECT_FALSE(diagnostics_dropped());
        diagnostics() << "inner";
        EXPECT_EQ("inner", inner.text());
      }
      EXPECT_TRUE(diagnostics_dropped());
    }
    EXPECT_FALSE(diagnostics_dropped());
    diagnostics() << "again";
    EXPECT_EQ("kept again", outer.text());
  }
  EXPECT_EQ(&std::cerr, &diagnostics());
}

// The name tables' hash reads names in words of fixed size, the last one
// overlapping: every byte of every length must still count, and the low bits
// (the tables' home slots) must spread names that differ in a few digits.
TEST(NameHash, EveryByteCountsAndCircuitNamesSpread) {
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string name(length, 'a');
    for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>('a' + i % 26);
    const std::uint32_t h = name_hash(name);
    for (std::size_t i = 0; i < length; ++i) {
      std::string other = name;
      other[i] = '_';
      EXPECT_NE(h, name_hash(other)) << "length " << length << ", byte " << i;
    }
    EXPECT_NE(h, name_hash(name.substr(0, length - 1))) << "length " << length;
  }
  const int count = 1 << 17;
  std::vector<char> used(count, 0);
  int homes = 0;
  for (int i = 0; i < count; ++i) {
    char& slot = used[name_hash("new_n" + std::to_string(i) + "_") & (count - 1)];
    homes += slot == 0;
    slot = 1;
  }
  // Random homes would fill 1 - 1/e of the slots (63%).
  EXPECT_GT(homes, count * 6 / 10);
}

// A run ended by SIGTERM (a script's timeout, Ctrl-C) leaves no temporary
// file beside the output.
TEST(AtomicOutputFile, SignalRemovesTheTemporaryFile) {
  const scoped_temp_dir dir;
  pid_t pid = fork();
  if (pid == 0) {
    atomic_output_file file(dir.file("out.blif"));
    file.stream() << "partial";
    file.stream().flush();
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ("", run_process("/bin/ls", {"-A", dir.path()}).out);
}

TEST(OptionalText, ReadsLikeAStringAndHoldsNothingWhenEmpty) {
  optional_text t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ("", t.str());
  t = "f";
  EXPECT_FALSE(t.empty());
  EXPECT_EQ("f", static_cast<const std::string&>(t));
  optional_text copy = t;
  t = std::string();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ("f", copy.str());
  optional_text moved = std::move(copy);
  std::ostringstream os;
  os << moved << "|" << t;
  EXPECT_EQ("f|", os.str());
  EXPECT_TRUE(moved == optional_text("f"));
  EXPECT_EQ(sizeof(void*), sizeof(optional_text));
}

TEST(OptionalText, BorrowsOrOwnsAndCopiesAccordingly) {
  std::string kept = "a name longer than a short string";
  optional_text borrowed = optional_text::borrow(kept);
  EXPECT_TRUE(borrowed.is_borrowed());
  EXPECT_EQ(&kept, &borrowed.str());
  optional_text copy = borrowed;
  EXPECT_EQ(&kept, &copy.str());

  optional_text owned = std::string("own");
  EXPECT_FALSE(owned.is_borrowed());
  optional_text owned_copy = owned;
  EXPECT_NE(&owned.str(), &owned_copy.str());
  owned = borrowed;  // the owned string goes (the leak checker sees it)
  EXPECT_EQ(kept, owned.str());
  EXPECT_EQ("own", owned_copy.str());

  optional_text moved = std::move(owned_copy);
  std::ostringstream os;
  os << moved << "|" << optional_text();
  EXPECT_EQ("own|", os.str());
  EXPECT_TRUE(optional_text().empty());
  EXPECT_TRUE(optional_text(std::string()).empty());
  EXPECT_TRUE(moved == optional_text("own"));
  EXPECT_EQ(sizeof(void*), sizeof(optional_text));
}
