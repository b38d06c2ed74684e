/*
 * Gives a test its own folder under TMPDIR or /tmp, with helpers for files. If the folder cannot
 * be made, its path stays empty and the destructor removes nothing.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

ScopedTempDir::ScopedTempDir() {
  const char *base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, so the pattern must be
  // writable.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/ovak-test-XXXXXX";
  char *made = mkdtemp(&pattern[0]);
  if (made == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    return;
  }
  path_ = made;
}

ScopedTempDir::~ScopedTempDir() {
  if (path_.empty()) return;
  if (testing::Test::HasFailure()) {
    fprintf(stderr, "kept the test folder %s\n", path_.c_str());
    return;
  }
  // chattr'd or unwritable fixtures are the test's own to undo; this only removes.
  std::string command = "rm -rf '" + path_ + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path_.c_str());
}

std::string ScopedTempDir::Join(const std::string &name) const { return path_ + "/" + name; }

bool ReadFile(const std::string &path, std::string *content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *content = buffer.str();
  return true;
}

void WriteFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed ASSERT_TRUE returns from this function only; the calling test runs on, marked as
  // failed.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool FileExists(const std::string &path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}
