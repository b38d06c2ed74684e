// A private installation of the built DEPAK.DLL for one test: copied into a
// fresh folder (with the stand-in engine as depak-engine.so, and ovak, when
// asked), loaded into the test process as a fresh instance, with the
// settings and runtime folders pointed into that folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "archiver/depak_entry_points.h"
#include "tests/support/temp_dir.h"

enum class WithEngine { kStandIn, kNone };

// Copies DEPAK.DLL, its worker, ovak and, for kStandIn, the stand-in engine
// as depak-engine.so into folder.
void InstallDepak(const std::string &folder, WithEngine engine);

struct DepakLibrary {
  void *handle = nullptr;
  DePakProc dePak = nullptr;
  DePakCheckArchiveProc checkArchive = nullptr;
  DePakConfigDialogProc configDialog = nullptr;
  DePakSetCursorModeProc setCursorMode = nullptr;
  DePakGetCursorModeProc getCursorMode = nullptr;
  DePakSetBackGroundModeProc setBackGroundMode = nullptr;
  DePakGetBackGroundModeProc getBackGroundMode = nullptr;
  DePakSetCursorIntervalProc setCursorInterval = nullptr;
  DePakGetCursorIntervalProc getCursorInterval = nullptr;
  DePakGetRunningProc getRunning = nullptr;
};

// Sets a variable for the life of the object, then puts back the old value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string &name, const std::string &value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

 private:
  std::string name_;
  bool hadValue_;
  std::string oldValue_;
};

class DepakLibraryTest : public testing::Test {
 protected:
  explicit DepakLibraryTest(WithEngine engine = WithEngine::kStandIn);
  void SetUp() override;
  void TearDown() override;

  // DePak with a full work buffer; the text it left, its result in lastResult.
  std::string RunDePak(const std::string &commandLine);
  // Writes the whole settings file ARCHIVER.INI.
  void WriteSettings(const std::string &content);
  std::string ReadSettings();

  WithEngine engine_;
  ScopedTempDir folder_;
  std::string configFolder_;   // XDG_CONFIG_HOME
  std::string runtimeFolder_;  // XDG_RUNTIME_DIR, mode 0700
  ScopedEnvironment configVariable_;
  ScopedEnvironment runtimeVariable_;
  DepakLibrary library_;
  int16_t lastResult_ = -1;
};
