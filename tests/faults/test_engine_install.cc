/*
 * Gives each test an installation of its own to run faults in. SetUp lays out the folders, copies
 * the built files and writes the settings and inputs before it runs the installed ovak to make
 * arc.zip, whose bytes it keeps in archive_ for later comparison. A fault travels from Ovak
 * through Options into the child's environment, and RetCode and Report then read what that run
 * stored.
 */
#include "tests/faults/test_engine_install.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/ini_text.h"

namespace {

// ASSERT_FALSE returns from this function alone, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void CopyBuilt(const std::string &name, const std::string &destination) {
  std::error_code error;
  std::filesystem::copy_file(BuildPath(name), destination, error);
  ASSERT_FALSE(error) << "cannot copy " << name << ": " << error.message();
}

}  // namespace

void TestEngineTest::SetUp() {
  std::string bin = dir_.Join("bin");
  ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
  ASSERT_EQ(0, mkdir(work_.c_str(), 0755));
  ASSERT_EQ(0, mkdir(dir_.Join("config").c_str(), 0700));
  for (const char *name : {"ovak", "DEPAK.DLL", "depak-worker"})
    ASSERT_NO_FATAL_FAILURE(CopyBuilt(name, bin + "/" + name));
  ASSERT_NO_FATAL_FAILURE(CopyBuilt("depak-test-engine.so", bin + "/depak-engine.so"));
  WriteFile(dir_.Join("config/ARCHIVER.INI"),
            "[DEPAK]\nMemoryLimitMB=" + std::to_string(kTestMemoryLimitMb) +
                "\nWatchdogSeconds=" + std::to_string(kTestWatchdogSeconds) + "\n");
  WriteFile(work_ + "/one.txt", "one\n");
  WriteFile(work_ + "/two.txt", "two\n");
  // Runs with no fault, so DEPAK_TEST_FAULT is not added to the environment and the add must
  // succeed.
  ASSERT_EQ(0, Ovak("", {"fDePak", "work.txt", "a", "arc.zip", "one.txt"}).exitStatus);
  ASSERT_TRUE(ReadFile(work_ + "/arc.zip", &archive_));
}

ProcessOptions TestEngineTest::Options(const std::string &fault) {
  ProcessOptions options;
  options.workingDirectory = work_;
  options.environment = {"XDG_CONFIG_HOME=" + dir_.Join("config"), "TZ=UTC"};
  if (!fault.empty()) options.environment.push_back("DEPAK_TEST_FAULT=" + fault);
  return options;
}

ProcessResult TestEngineTest::Ovak(const std::string &fault, std::vector<std::string> args) {
  args.insert(args.begin(), dir_.Join("bin/ovak"));
  return RunProcess(args, Options(fault));
}

std::string TestEngineTest::RetCode() {
  std::string settings;
  ReadFile(dir_.Join("config/ARCHIVER.INI"), &settings);
  return IniValue(settings, "HESTRAL", "RetCode").value_or("(none)");
}

std::string TestEngineTest::Report() {
  std::string report;
  ReadFile(work_ + "/work.txt", &report);
  return report;
}
