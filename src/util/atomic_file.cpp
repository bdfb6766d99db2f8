#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files not yet committed. Fatal errors end the process through
// exit() from deep inside the engines; the atexit hook removes these files so
// that no half-written output is left behind.
std::set<std::string>& pending_files() {
  static std::set<std::string>* files = new std::set<std::string>;
  return *files;
}

void remove_pending_files() {
  for (const std::string& path : pending_files()) std::remove(path.c_str());
  pending_files().clear();
}

void register_pending(const std::string& path) {
  static std::once_flag hook;
  std::call_once(hook, [] { std::atexit(remove_pending_files); });
  pending_files().insert(path);
}

}  // namespace

atomic_output_file::atomic_output_file(const std::string& final_path)
    : final_path_(final_path) {
  std::string pattern = final_path + ".tmpXXXXXX";
  std::string buffer = pattern;
  int fd = mkstemp(&buffer[0]);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  // mkstemp makes the file private; give it the permissions an ordinary
  // create would have given under the current umask.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  temp_path_ = buffer;
  register_pending(temp_path_);
  pending_ = true;
  stream_.open(temp_path_, std::ios::out | std::ios::trunc);
  if (!stream_.is_open()) {
    error_ = std::strerror(errno);
    discard();
  }
}

atomic_output_file::~atomic_output_file() { discard(); }

bool atomic_output_file::commit() {
  if (!pending_) return false;
  stream_.flush();
  bool ok = static_cast<bool>(stream_);
  stream_.close();
  ok = ok && !stream_.fail();
  if (!ok) {
    error_ = errno ? std::strerror(errno) : "write error";
    discard();
    return false;
  }
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    error_ = std::strerror(errno);
    discard();
    return false;
  }
  pending_files().erase(temp_path_);
  pending_ = false;
  return true;
}

void atomic_output_file::discard() {
  if (stream_.is_open()) stream_.close();
  if (pending_) {
    std::remove(temp_path_.c_str());
    pending_files().erase(temp_path_);
    pending_ = false;
  }
}
