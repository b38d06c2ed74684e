// A fresh folder for one seam test, open as a descriptor, removed with all it
// holds afterwards. Written with the standard library only, so that the same
// tests run on every system.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/folder_walk.h"

class SeamTestFolder {
 public:
  SeamTestFolder() {
    std::filesystem::path base = std::filesystem::absolute(std::filesystem::temp_directory_path());
#ifdef _WIN32
    // In its long form, so that the clean-up reaches below 260 characters too.
    base = L"\\\\?\\" + base.wstring();
#endif
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; path_.empty() && attempt < 100; ++attempt) {
      std::filesystem::path candidate =
          base / ("depak-seam-" + std::to_string(stamp) + "-" + std::to_string(attempt));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    EXPECT_FALSE(path_.empty()) << "no test folder under " << base.string();
    fd_.Reset(OpenFolderPath(path_.u8string()));
    EXPECT_GE(fd_.get(), 0) << "cannot open " << path_.string();
  }
  ~SeamTestFolder() {
    fd_.Close();
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  SeamTestFolder(const SeamTestFolder &) = delete;
  SeamTestFolder &operator=(const SeamTestFolder &) = delete;

  int fd() const { return fd_.get(); }
  const std::filesystem::path &path() const { return path_; }

  // The path of name (relative, '/' between parts), joined part by part: a
  // long Windows path takes no '/' for a separator.
  std::filesystem::path At(const std::string &name) const {
    std::filesystem::path joined = path_;
    for (size_t start = 0; start < name.size();) {
      size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      joined /= std::filesystem::u8path(name.substr(start, end - start));
      start = end + 1;
    }
    return joined;
  }

  // The content of the file at name, or "<missing>".
  std::string Read(const std::string &name) const {
    std::ifstream file(At(name), std::ios::binary);
    if (!file) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
  ScopedFd fd_;
};
