// A fresh folder for one test, removed afterwards unless the test failed.
#pragma once

#include <string>

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir &) = delete;
  ScopedTempDir &operator=(const ScopedTempDir &) = delete;

  const std::string &path() const { return path_; }
  // path() joined with a relative name.
  std::string Join(const std::string &name) const;

 private:
  std::string path_;
};

// Whole-file helpers for fixtures; ReadFile returns false when the file is absent.
bool ReadFile(const std::string &path, std::string *content);
void WriteFile(const std::string &path, const std::string &content);
bool FileExists(const std::string &path);
