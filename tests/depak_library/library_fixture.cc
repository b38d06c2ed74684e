/*
 * Gives each test its own installation and calls the library through it. The constructor points
 * the XDG variables into the temporary folder, then SetUp creates those folders, copies the built
 * files and loads the library from the copy. RunDePak works through the function pointers filled
 * in by that load, and the settings helpers use the same configuration folder. TearDown unloads
 * the library before the members' destructors restore the environment.
 */
#include "tests/depak_library/library_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "tests/support/process.h"

namespace {

void CopyBuilt(const std::string &name, const std::string &destination) {
  std::error_code error;
  std::filesystem::copy_file(BuildPath(name), destination, error);
  ASSERT_FALSE(error) << "cannot copy " << BuildPath(name) << ": " << error.message();
}

template <typename Proc>
void Resolve(void *handle, const char *name, Proc *proc) {
  *proc = reinterpret_cast<Proc>(dlsym(handle, name));
  ASSERT_NE(*proc, nullptr) << "DEPAK.DLL lacks " << name;
}

void LoadDepak(const std::string &path, DepakLibrary *library) {
  library->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library->handle, nullptr) << dlerror();
  void *handle = library->handle;
  // These calls are not wrapped, so one missing symbol does not stop the others from being looked
  // up and reported. The wrapper in SetUp then ends the test.
  Resolve(handle, "DePak", &library->dePak);
  Resolve(handle, "DePakCheckArchive", &library->checkArchive);
  Resolve(handle, "DePakConfigDialog", &library->configDialog);
  Resolve(handle, "DePakSetCursorMode", &library->setCursorMode);
  Resolve(handle, "DePakGetCursorMode", &library->getCursorMode);
  Resolve(handle, "DePakSetBackGroundMode", &library->setBackGroundMode);
  Resolve(handle, "DePakGetBackGroundMode", &library->getBackGroundMode);
  Resolve(handle, "DePakSetCursorInterval", &library->setCursorInterval);
  Resolve(handle, "DePakGetCursorInterval", &library->getCursorInterval);
  Resolve(handle, "DePakGetRunning", &library->getRunning);
}

}  // namespace

void InstallDepak(const std::string &folder, WithEngine engine) {
  // A failed ASSERT returns only from the function that holds it, so each copy is wrapped to make
  // this function stop too.
  ASSERT_NO_FATAL_FAILURE(CopyBuilt("DEPAK.DLL", folder + "/DEPAK.DLL"));
  ASSERT_NO_FATAL_FAILURE(CopyBuilt("ovak", folder + "/ovak"));
  ASSERT_NO_FATAL_FAILURE(CopyBuilt("depak-worker", folder + "/depak-worker"));
  if (engine == WithEngine::kStandIn) {
    ASSERT_NO_FATAL_FAILURE(CopyBuilt("depak-fixture-engine.so", folder + "/depak-engine.so"));
  }
}

ScopedEnvironment::ScopedEnvironment(const std::string &name, const std::string &value)
    : name_(name) {
  const char *old = getenv(name.c_str());
  // Tells an unset variable from one set to an empty string, so that the destructor removes the
  // first and restores the second.
  hadValue_ = old != nullptr;
  // The text is copied because the setenv below may invalidate the pointer from getenv.
  if (old) oldValue_ = old;
  setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (hadValue_)
    setenv(name_.c_str(), oldValue_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

DepakLibraryTest::DepakLibraryTest(WithEngine engine)
    : engine_(engine),
      configFolder_(folder_.Join("config")),
      runtimeFolder_(folder_.Join("run")),
      configVariable_("XDG_CONFIG_HOME", configFolder_),
      runtimeVariable_("XDG_RUNTIME_DIR", runtimeFolder_) {}

void DepakLibraryTest::SetUp() {
  ASSERT_EQ(mkdir(configFolder_.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(runtimeFolder_.c_str(), 0700), 0);
  ASSERT_NO_FATAL_FAILURE(InstallDepak(folder_.path(), engine_));
  ASSERT_NO_FATAL_FAILURE(LoadDepak(folder_.Join("DEPAK.DLL"), &library_));
}

void DepakLibraryTest::TearDown() {
  // TearDown also runs after a failed SetUp, when the handle may still be null.
  if (library_.handle) dlclose(library_.handle);
}

std::string DepakLibraryTest::RunDePak(const std::string &commandLine) {
  std::vector<char> buffer(kWorkBufferSize, '\0');
  lastResult_ = library_.dePak(commandLine.c_str(), buffer.data(), kOutputLimit);
  // The returned string ends at the first NUL in the buffer.
  return buffer.data();
}

void DepakLibraryTest::WriteSettings(const std::string &content) {
  WriteFile(configFolder_ + "/ARCHIVER.INI", content);
}

std::string DepakLibraryTest::ReadSettings() {
  std::string content;
  ReadFile(configFolder_ + "/ARCHIVER.INI", &content);
  return content;
}
