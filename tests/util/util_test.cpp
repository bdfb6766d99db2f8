#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "Stringpp.h"
#include "atomic_file.h"
#include "run_process.h"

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
  std::string dir = make_temp_dir();
  std::string path = dir + "/out.blif";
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
  auto listing = run_process("/bin/ls", {dir});
  EXPECT_EQ("out.blif\n", listing.out);
}

TEST(AtomicOutputFile, UnwritableDirectoryIsReported) {
  atomic_output_file file("/nonexistent-dir/out.blif");
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file.error().empty());
  EXPECT_FALSE(file.commit());
}
