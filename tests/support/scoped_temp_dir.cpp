/*
 * Creates a uniquely named directory and deletes it with its contents when the owning object goes.
 * A non-empty path_ marks ownership: moving hands it over and clears the source, whose remove()
 * then does nothing.
 */
#include "scoped_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Lets the owner back into every directory under `root`, so that a test
// that made one read-only (or unreadable) does not keep it from going.
void open_up(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each directory is opened before the increment descends into it. Symbolic links are skipped, so
  // nothing outside the tree changes.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}
}  // namespace

scoped_temp_dir::scoped_temp_dir() : owner_(static_cast<int>(getpid())) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/fsmfuse-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scoped_temp_dir::~scoped_temp_dir() { remove(); }

scoped_temp_dir::scoped_temp_dir(scoped_temp_dir&& other) noexcept
    : path_(std::move(other.path_)), owner_(other.owner_), keep_(other.keep_) {
  other.path_.clear();
}

scoped_temp_dir& scoped_temp_dir::operator=(scoped_temp_dir&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    owner_ = other.owner_;
    keep_ = other.keep_;
    other.path_.clear();
  }
  return *this;
}

void scoped_temp_dir::remove() {
  // A forked child holds a copy of this object; the pid check stops its destructor from deleting
  // the parent's directory.
  if (path_.empty() || keep_ || owner_ != static_cast<int>(getpid())) return;
  std::error_code ec;
  // The error_code overload reports failure without throwing, as a destructor needs; one retry
  // follows once permissions are restored.
  if (fs::remove_all(path_, ec) == static_cast<std::uintmax_t>(-1) || ec) {
    open_up(path_);
    fs::remove_all(path_, ec);
  }
  path_.clear();
}
