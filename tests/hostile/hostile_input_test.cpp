// Hostile inputs: every run ends with a clear message and a defined exit
// status, never a crash or a hang, and a failed run leaves no output file.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"

namespace {

auto first_file(std::string text) {
  return [text](const scoped_temp_dir& dir) { write_file(dir.file("a.blif"), text); };
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string binary_garbage() {
  std::string text;
  unsigned state = 12345;
  for (int i = 0; i < 8192; ++i) {
    state = state * 1103515245u + 12345u;
    text.push_back(static_cast<char>(state >> 16));
  }
  return text;
}

const char* const parse_error = "parsing error in file a.blif";

class HostileInput : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, EndsCleanly) { run_hostile_case(GetParam()); }

const hostile_case cases[] = {
    {"empty_file", first_file(""), 1, "unexpected $end, expecting TOKEN_model", false},
    {"only_comments", first_file("# one\n# two .model m\n\n#.end\n"), 1, parse_error, false},
    {"binary_garbage", first_file(binary_garbage()), 1, parse_error, false},
    {"only_nul_bytes", first_file(std::string(4096, '\0')), 1, parse_error, false},
    {"nul_inside_a_name",
     first_file(std::string(".model m\n.inputs a\0b\n.outputs y\n.names a\0b y\n1 1\n.end\n", 52)),
     1, parse_error, false},
    {"name_of_one_megabyte",
     first_file(".model m\n.inputs " + std::string(1 << 20, 'n') + "\n.outputs y\n.names " +
                std::string(1 << 20, 'n') + " y\n1 1\n.end\n"),
     0, "parsing terminated ...", true},
    {"hundred_thousand_empty_lines_in_a_cover",
     first_file(".model m\n.inputs a b\n.outputs y\n.names a b y\n11 1" + std::string(100000, '\n') +
                "00 1\n\n\n.end\n"),
     0, "parsing terminated ...", true},
    {"cover_row_longer_than_its_names",
     first_file(".model m\n.inputs a\n.outputs y\n.names a y\n" + std::string(1000000, '1') +
                "\n.end\n"),
     1, "error in blif definition about y variable", false},
    {"deeply_continued_input_line",
     first_file(".model m\n.inputs a \\\n" + repeat(" b \\\n", 100000) +
                " c\n.outputs y\n.names a c y\n11 1\n.end\n"),
     0, "parsing terminated ...", true},
    {"continuation_at_end_of_file", first_file(".model m\n.inputs a \\"), 1, parse_error, false},
    {"truncated_after_names", first_file(".model m\n.inputs a\n.outputs y\n.names a y\n1"), 1,
     parse_error, false},
    // A loop inside one machine is the designer's to break: the merge passes
    // it through as read, without hanging on it.
    {"combinational_cycle_in_one_machine",
     first_file(".model m\n.inputs a\n.outputs y\n.names a q p\n11 1\n.names p q\n1 1\n"
                ".names p y\n1 1\n.end\n"),
     0, "parsing terminated ...", true},
    // x drives z in b and z drives x in a: the loop exists only once wired.
    {"combinational_cycle_closed_by_the_wires",
     first_file(".model a\n.inputs z\n.outputs x\n.names z x\n1 1\n.end\n"), 0,
     "parsing terminated ...", true},
    {"second_file_broken",
     [](const scoped_temp_dir& dir) {
       write_file(dir.file("a.blif"), ".model a\n.inputs z\n.outputs x\n.names z x\n1 1\n.end\n");
       write_file(dir.file("b.blif"), "\x7f" "ELF\x02\x01\x01");
     },
     1, "parsing error in file b.blif", false},
    {"inputs_and_outputs_not_disjoint",
     first_file(".model m\n.inputs a\n.outputs a\n.end\n"), 1,
     "preparsing of blif file failed ! aborting ...", false},
    {"input_is_a_directory", [](const scoped_temp_dir& dir) { mkdir(dir.file("a.blif").c_str(), 0755); },
     1, "cannot open input file a.blif", false},
    {"input_is_a_symlink_loop",
     [](const scoped_temp_dir& dir) { (void)symlink("a.blif", dir.file("a.blif").c_str()); }, 1,
     "cannot open input file a.blif", false},
    {"input_missing", [](const scoped_temp_dir&) {}, 1, "cannot open input file a.blif", false},
};

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

// A directory where the output must go cannot be replaced by the file; the
// directory and what it holds stay as they were.
TEST(HostileOutput, OutputNameTakenByADirectory) {
  const scoped_temp_dir dir;
  write_file(dir.file("a.blif"), ".model a\n.inputs z\n.outputs x\n.names z x\n1 1\n.end\n");
  write_file(dir.file("b.blif"), small_machine());
  mkdir(dir.file("a_b.blif").c_str(), 0755);
  write_file(dir.file("a_b.blif/keep"), "kept");
  process_options options;
  options.cwd = dir.path();
  process_result r = run_process(FSMFUSE_BINARY, {"a", "b"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write output file a_b.blif"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir.file("a_b.blif/keep")), "kept");
  EXPECT_TRUE(leftover_temporaries(dir.path()).empty());
}

// File names are used as typed: blanks, "%", quotes and bytes above 127
// reach the file system and the messages unchanged.
TEST(HostileNames, OddCharactersInFileNames) {
  const std::string machine = ".model m\n.inputs z\n.outputs x\n.names z x\n1 1\n.end\n";
  for (std::string name : {"a b", "100%s%n", "it's \"q\"", "\xc3\xa9t\xc3\xa9", "\xff\xfe"}) {
    SCOPED_TRACE(name);
    const scoped_temp_dir dir;
    write_file(dir.file(name + ".blif"), machine);
    write_file(dir.file("b.blif"), small_machine());
    process_options options;
    options.cwd = dir.path();
    process_result ok = run_process(FSMFUSE_BINARY, {name, "b"}, options);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("parsing of " + name + ".blif and b.blif"), std::string::npos);
    EXPECT_NE(read_file(dir.file(name + "_b.blif")).find(".model " + name + "_b\n"),
              std::string::npos);

    write_file(dir.file(name + ".blif"), ".model\n");
    process_result bad = run_process(FSMFUSE_BINARY, {name, "b"}, options);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("parsing error in file " + name + ".blif\n"), std::string::npos);
    EXPECT_TRUE(leftover_temporaries(dir.path()).empty());
  }
}

// Permission bits do not stop root, so these two only say something for
// other users; the symlink loop and the directory above cover root.
TEST(HostilePermissions, UnreadableInput) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: mode 000 does not stop reading";
  run_hostile_case({"unreadable_input",
                    [](const scoped_temp_dir& dir) {
                      write_file(dir.file("a.blif"), small_machine());
                      chmod(dir.file("a.blif").c_str(), 0);
                    },
                    1, "cannot open input file a.blif", false});
}

TEST(HostilePermissions, OutputInReadOnlyDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only directory is still writable";
  const scoped_temp_dir dir;
  mkdir(dir.file("ro").c_str(), 0755);
  write_file(dir.file("ro/a.blif"), ".model a\n.inputs z\n.outputs x\n.names z x\n1 1\n.end\n");
  write_file(dir.file("b.blif"), small_machine());
  chmod(dir.file("ro").c_str(), 0555);
  process_options options;
  options.cwd = dir.path();
  process_result r = run_process(FSMFUSE_BINARY, {"ro/a", "b"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write output file ro/a_b.blif"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("ro/a_b.blif")));
}

}  // namespace
