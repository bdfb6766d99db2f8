// Each input is read once, through the descriptor the program opened: a
// FIFO fed once, a machine piped in through /dev/stdin and a file replaced
// during the run are read as the file was when it was opened, read ahead
// or in turn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "run_process.h"
#include "scoped_temp_dir.h"

namespace {

const std::string data = std::string(FSMFUSE_SOURCE_DIR) + "/tests/data/";
const std::string first_text = read_file(data + "iscas89/s27.blif");
const std::string second_text = read_file(data + "mcnc_fsm/lion.blif");

struct run_files {
  process_result result;
  std::string output, log;
};

run_files files_of(const scoped_temp_dir& dir, process_result result) {
  return {result, read_file(dir.file("first_second.blif")),
          read_file(dir.file("first_second.log"))};
}

// The run on two plain files, to compare with.
run_files plain_run(bool one_processor) {
  const scoped_temp_dir dir;
  write_file(dir.file("first.blif"), first_text);
  write_file(dir.file("second.blif"), second_text);
  process_options options;
  options.cwd = dir.path();
  options.one_processor = one_processor;
  return files_of(dir, run_process(FSMFUSE_BINARY, {"first", "second"}, options));
}

void feed(const std::string& fifo, const std::string& text) {
  const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the program to open it
  ASSERT_GE(fd, 0);
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    ASSERT_GT(n, 0);
    at += static_cast<std::size_t>(n);
  }
  close(fd);
}

void expect_same(const run_files& got, const run_files& want) {
  EXPECT_EQ(got.result.status, want.result.status) << got.result.err;
  EXPECT_EQ(got.result.out, want.result.out);
  EXPECT_EQ(got.result.err, want.result.err);
  EXPECT_EQ(got.output, want.output);
  EXPECT_EQ(got.log, want.log);
}

TEST(ReadOnce, FifoFedOnce) {
  for (bool one_processor : {false, true})
    for (const char* fifo : {"first.blif", "second.blif"}) {
      SCOPED_TRACE(std::string(fifo) + (one_processor ? ", in turn" : ", read ahead"));
      const run_files want = plain_run(one_processor);
      ASSERT_EQ(want.result.status, 0) << want.result.err;
      const scoped_temp_dir dir;
      const bool first = std::string(fifo) == "first.blif";
      write_file(dir.file(first ? "second.blif" : "first.blif"), first ? second_text : first_text);
      ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0600), 0);
      process_options options;
      options.cwd = dir.path();
      options.one_processor = one_processor;
      options.timeout_seconds = 60;
      const started_process child = start_process(FSMFUSE_BINARY, {"first", "second"}, options);
      feed(dir.file(fifo), first ? first_text : second_text);
      expect_same(files_of(dir, wait_process(child)), want);
    }
}

TEST(ReadOnce, MachinePipedThroughStandardInput) {
  const run_files want = plain_run(false);
  const scoped_temp_dir dir;
  write_file(dir.file("machine.blif"), first_text);
  write_file(dir.file("second.blif"), second_text);
  ASSERT_EQ(symlink("/dev/stdin", dir.file("first.blif").c_str()), 0);
  process_options options;
  options.cwd = dir.path();
  const process_result result = run_process(
      "/bin/sh", {"-c", std::string("cat machine.blif | ") + FSMFUSE_BINARY + " first second"},
      options);
  expect_same(files_of(dir, result), want);
}

// The first file is replaced by another machine once the program has opened
// it (it then waits for the second, a FIFO): what it reads is what it opened.
TEST(ReadOnce, FileReplacedDuringTheRun) {
  for (bool one_processor : {false, true}) {
    SCOPED_TRACE(one_processor ? "in turn" : "read ahead");
    const run_files want = plain_run(one_processor);
    const scoped_temp_dir dir;
    write_file(dir.file("first.blif"), first_text);
    ASSERT_EQ(mkfifo(dir.file("second.blif").c_str(), 0600), 0);
    process_options options;
    options.cwd = dir.path();
    options.one_processor = one_processor;
    options.timeout_seconds = 60;
    const started_process child = start_process(FSMFUSE_BINARY, {"first", "second"}, options);
    const int fd = open(dir.file("second.blif").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    write_file(dir.file("other.blif"), read_file(data + "iscas89/s344.blif"));
    ASSERT_EQ(rename(dir.file("other.blif").c_str(), dir.file("first.blif").c_str()), 0);
    ASSERT_EQ(write(fd, second_text.data(), second_text.size()),
              static_cast<ssize_t>(second_text.size()));
    close(fd);
    expect_same(files_of(dir, wait_process(child)), want);
  }
}

}  // namespace
