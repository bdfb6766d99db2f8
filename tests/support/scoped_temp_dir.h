// A fresh directory for one test, removed with everything in it when the
// test is done with it.
#ifndef FSMFUSE_TESTS_SCOPED_TEMP_DIR_H
#define FSMFUSE_TESTS_SCOPED_TEMP_DIR_H

#include <string>

class scoped_temp_dir {
 public:
  // An empty directory under $TMPDIR, or /tmp.
  scoped_temp_dir();
  // Removes the directory, read-only subdirectories included. A child
  // process forked from the test leaves it alone: only the process that
  // made it removes it.
  ~scoped_temp_dir();
  scoped_temp_dir(scoped_temp_dir&& other) noexcept;
  scoped_temp_dir& operator=(scoped_temp_dir&& other) noexcept;
  scoped_temp_dir(const scoped_temp_dir&) = delete;
  scoped_temp_dir& operator=(const scoped_temp_dir&) = delete;

  const std::string& path() const { return path_; }
  // `path()/name`.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Leaves the directory in place, for a look at what a failed test left.
  void keep() { keep_ = true; }

 private:
  void remove();

  std::string path_;
  int owner_ = 0;  // the process that made it
  bool keep_ = false;
};

#endif
