// What the seam's contract tests (*_test.cc here) make in their folder, on
// Linux and, cross-built, under Wine: files, links and things that are not
// files, made the way each system makes them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "depak/engine/system/seam_test_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "depak/engine/system/windows/wide_text.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

inline std::filesystem::path PathOf(const std::string &utf8) {
  return std::filesystem::u8path(utf8);
}

// The UTF-8 name of name in folder, as the engine gives names to the system.
inline std::string NameIn(const SeamTestFolder &folder, const std::string &name) {
  return folder.At(name).u8string();
}

inline void WriteTestFile(const std::string &path, const std::string &content) {
  std::ofstream(PathOf(path), std::ios::binary) << content;
}

inline std::string ReadTestFile(const std::string &path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A symbolic link at path to target; false where the system cannot make one here
// (Wine answers success and makes nothing).
inline bool MakeTestLink(const std::string &target, const std::string &path, bool toFolder) {
#ifdef _WIN32
  std::wstring wideTarget, widePath;
  WideFromUtf8(target.c_str(), &wideTarget);
  WideFromUtf8(path.c_str(), &widePath);
  for (wchar_t &c : wideTarget)
    if (c == L'/') c = L'\\';
  DWORD flags = (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged creation
  CreateSymbolicLinkW(widePath.c_str(), wideTarget.c_str(), flags);
  DWORD attributes = GetFileAttributesW(widePath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  (void)toFolder;
  return symlink(target.c_str(), path.c_str()) == 0;
#endif
}

// A FIFO (Windows: a named pipe with no writer yet) in folder, there while this lives.
class TestPipe {
 public:
  explicit TestPipe(const SeamTestFolder &folder) {
#ifdef _WIN32
    (void)folder;
    path_ = "\\\\.\\pipe\\depak-system-test-" + std::to_string(GetCurrentProcessId());
    std::wstring wide;
    WideFromUtf8(path_.c_str(), &wide);
    server_ = CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                               PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    made_ = server_ != INVALID_HANDLE_VALUE;
#else
    path_ = NameIn(folder, "fifo");
    made_ = mkfifo(path_.c_str(), 0600) == 0;
#endif
  }
  ~TestPipe() {
#ifdef _WIN32
    if (made_) CloseHandle(server_);
#endif
  }
  TestPipe(const TestPipe &) = delete;
  TestPipe &operator=(const TestPipe &) = delete;

  bool made() const { return made_; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
#ifdef _WIN32
  HANDLE server_ = INVALID_HANDLE_VALUE;
#endif
};

// A device that every system has, which reading would never end or never start.
inline std::string TestDevicePath() {
#ifdef _WIN32
  return "NUL";
#else
  return "/dev/zero";
#endif
}
